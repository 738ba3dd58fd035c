import { describe, expect, it } from 'vitest';
import { clampInt, formatDuration, formatNumber, recommendedThreads, shortAddress } from '../src/pattern';
import { defaultThreadCount } from '../src/store/defaultThreadCount';

describe('formatNumber', () => {
  it.each<[number, number | undefined, string]>([
    [1234567, undefined, '1,234,567'],
    [1234.5678, 2, '1,234.57'],
    [744.7272, 1, '744.7'],
    [12.5, 3, '12.5'],
    [12, 2, '12'],
    [0.4, undefined, '0'],
    [Infinity, 2, '0'],
    [NaN, 0, '0'],
  ])('%s with %s digits', (x, d, expected) => {
    expect(formatNumber(x, d)).toBe(expected);
  });
});

describe('formatDuration', () => {
  it.each<[number, string]>([
    [3_725_000, '1h 2m 5s'],
    [59_999, '59s'],
    [60_000, '1m 0s'],
    [3_600_000, '1h 0m 0s'],
    [999, '0s'],
    [0, '0s'],
  ])('%s ms', (ms, expected) => {
    expect(formatDuration(ms)).toBe(expected);
  });
});

describe('shortAddress', () => {
  it('keeps 6 + "..." + 6 of a long address and leaves 14 characters alone', () => {
    const address = 'UQ' + 'A'.repeat(40) + 'BCDEFG';
    expect(shortAddress(address)).toBe('UQAAAA...BCDEFG');
    expect(shortAddress('ABCDEFGHIJKLMN')).toBe('ABCDEFGHIJKLMN');
    expect(shortAddress('ABCDEFGHIJKLMNO')).toBe('ABCDEF...JKLMNO');
  });
});

describe('clampInt', () => {
  it.each<[number, number, number, number]>([
    [4.6, 10, 100, 10],
    [150, 10, 100, 100],
    [55.5, 10, 100, 56],
    [NaN, 10, 100, 10],
    [Infinity, 1, 5, 1],
    [3.4, 1, 5, 3],
  ])('%s in %s..%s', (v, lo, hi, expected) => {
    expect(clampInt(v, lo, hi)).toBe(expected);
  });
});

describe('thread counts', () => {
  it.each<[number | undefined, number]>([
    [16, 14], [8, 6], [7, 6], [4, 3], [3, 2], [2, 2], [1, 1], [undefined, 3], [0, 3],
  ])('defaultThreadCount(%s) = %s', (n, expected) => {
    expect(defaultThreadCount(n)).toBe(expected);
  });

  it.each<[number, number, number]>([
    [16, 16, 14], [16, 4, 4], [4, 4, 3], [2, 2, 2], [1, 1, 1], [8, 0, 1],
  ])('recommendedThreads(%s, %s) = %s', (n, max, expected) => {
    expect(recommendedThreads(n, max)).toBe(expected);
  });
});

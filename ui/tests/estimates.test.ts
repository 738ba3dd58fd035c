import { describe, expect, it } from 'vitest';
import { combineEstimates, difficultyOf, estimateAttempts, estimatePanel, timeLabel } from '../src/estimates';
import type { SearchTarget } from '../src/pattern';
import type { BenchmarkRow, PatternMode } from '../src/records';

const stars = (n: number) => '*'.repeat(n);

function target(id: string, pattern: string, patternMode: PatternMode, caseSensitive = true): SearchTarget {
  return { id, poolIndex: 0, labelEn: '', labelRu: '', pattern, patternMode, caseSensitive, descriptionEn: '', descriptionRu: '' };
}

describe('estimateAttempts', () => {
  it.each<[string, PatternMode, boolean, number]>([
    ['LOL', 'SUFFIX', false, 32768],
    ['LOL', 'SUFFIX', true, 262144],
    ['LOL', 'PREFIX', true, 262144],
    ['123', 'SUFFIX', false, 262144],
    ['L*L', 'SUFFIX', true, 4096],
    ['[ab]', 'SUFFIX', true, 32],
    ['LOL', 'CONTAINS', false, 32768 / 44],
    ['A', 'CONTAINS', true, Math.max(1, 64 / 46)],
    ['A'.repeat(46), 'CONTAINS', true, 64 ** 46],
    ['*', 'CONTAINS', true, 1],
    ['UQ***LOL' + stars(40), 'MASK', true, 262144],
    ['uq***LOL' + stars(40), 'MASK', false, 32768],
    ['AQ***LOL' + stars(40), 'MASK', true, Infinity],
    ['UA***LOL' + stars(40), 'MASK', true, Infinity],
    ['**LOL', 'MASK', true, 262144],
    ['LOL\nLOL', 'SUFFIX', true, 131072],
    ['(LOL|LOL)', 'SUFFIX', true, 131072],
    ['(LOL|', 'SUFFIX', true, Infinity],
    ['a b', 'SUFFIX', true, Infinity],
    ['LOL\na b', 'SUFFIX', true, 262144],
  ])('%j as %s (case %s)', (pattern, mode, cs, expected) => {
    expect(estimateAttempts(pattern, mode, cs)).toBeCloseTo(expected, 6);
  });
});

describe('combineEstimates', () => {
  it('adds chances', () => {
    expect(combineEstimates([target('a', 'LOL', 'SUFFIX'), target('b', 'LOL', 'PREFIX')])).toBe(131072);
  });
  it('ignores parts that cannot match, and never goes below one attempt', () => {
    expect(combineEstimates([target('a', 'LOL', 'SUFFIX'), target('b', 'a b', 'SUFFIX')])).toBe(262144);
    expect(combineEstimates([target('a', '*', 'SUFFIX'), target('b', '*', 'PREFIX')])).toBe(1);
    expect(combineEstimates([])).toBe(Infinity);
  });
});

describe('difficultyOf', () => {
  it.each<[number, string, string]>([
    [Infinity, 'Invalid', 'Ошибка'],
    [NaN, 'Invalid', 'Ошибка'],
    [1, 'Easy', 'Легко'],
    [4096, 'Easy', 'Легко'],
    [4097, 'Medium', 'Средне'],
    [262144, 'Medium', 'Средне'],
    [262145, 'Hard', 'Сложно'],
    [16777216, 'Hard', 'Сложно'],
    [16777217, 'Extreme', 'Экстремально'],
  ])('%s', (e, en, ru) => {
    expect(difficultyOf(e, 'en').label).toBe(en);
    expect(difficultyOf(e, 'ru').label).toBe(ru);
  });

  it('tells an invalid mask in both languages', () => {
    const e = estimateAttempts('AQ' + stars(46), 'MASK', true);
    expect(difficultyOf(e, 'en').description).toMatch(/^The current pattern cannot be analyzed\./);
    expect(difficultyOf(e, 'ru').description).toMatch(/^Текущий паттерн нельзя проанализировать\./);
  });
});

describe('timeLabel', () => {
  const hour = 3_600_000;
  it.each<[number, string]>([
    [Infinity, 'Not enough data'],
    [NaN, 'Not enough data'],
    [721 * hour, 'weeks+'],
    [720 * hour, 'several days'],
    [73 * hour, 'several days'],
    [72 * hour, '1-3 days'],
    [25 * hour, '1-3 days'],
    [24 * hour, 'same day'],
    [7 * hour, 'same day'],
    [6 * hour, '1-6 hours'],
    [hour + 1000, '1-6 hours'],
    [hour, '1h 0m 0s'],
    [65_000, '1m 5s'],
    [-5, '0s'],
  ])('%s ms', (ms, expected) => {
    expect(timeLabel(ms)).toBe(expected);
  });
});

describe('estimatePanel', () => {
  const row = (attemptsPerSec: number): BenchmarkRow => ({
    threads: 1, batchSize: 1, rawAttempts: 0, basicAttempts: 0, fullAttempts: 0, rawPerSec: 0, attemptsPerSec, elapsedMs: 0,
  });
  const targets = [target('a', 'LOL', 'SUFFIX'), target('b', 'LOL', 'PREFIX')];

  it('uses the best of the live rate, the benchmark and 30 per second', () => {
    expect(estimatePanel(targets, new Set(), 10, []).rate).toBe(30);
    expect(estimatePanel(targets, new Set(), 10, [row(500), row(900)]).rate).toBe(900);
    expect(estimatePanel(targets, new Set(), 1200, [row(900)]).rate).toBe(1200);
  });

  it('counts only the targets not yet found', () => {
    const panel = estimatePanel(targets, new Set(['a']), 0, [row(262144)]);
    expect(panel.averageAttempts).toBe(262144);
    expect(panel.chance50).toBe(Math.ceil(262144 * Math.LN2));
    expect(panel.findAnyAverage).toBe('1s');
  });

  it('is zero once everything is found and infinite without targets', () => {
    const done = estimatePanel(targets, new Set(['a', 'b']), 0, []);
    expect([done.averageAttempts, done.chance50, done.findAnyAverage]).toEqual([0, 0, '0s']);
    const none = estimatePanel([], new Set(), 0, []);
    expect(none.averageAttempts).toBe(Infinity);
    expect(none.findAnyAverage).toBe('Not enough data');
  });
});

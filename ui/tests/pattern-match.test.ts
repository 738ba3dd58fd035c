import { describe, expect, it } from 'vitest';
import { addressMatchesPattern } from '../src/pattern';
import type { PatternMode } from '../src/records';

const address = 'UQ' + 'ab'.repeat(5) + 'LoL' + 'z'.repeat(30) + 'END';

describe('addressMatchesPattern', () => {
  it.each<[string, PatternMode, boolean, boolean]>([
    ['ab', 'PREFIX', true, true],
    ['AB', 'PREFIX', true, false],
    ['AB', 'PREFIX', false, true],
    ['UQab', 'PREFIX', true, false],
    ['END', 'SUFFIX', true, true],
    ['E*D', 'SUFFIX', true, true],
    ['EN', 'SUFFIX', true, false],
    ['LoL', 'CONTAINS', true, true],
    ['lol', 'CONTAINS', true, false],
    ['lol', 'CONTAINS', false, true],
    ['UQa', 'CONTAINS', true, false],
    ['UQab', 'MASK', true, true],
    ['U*[ab]', 'MASK', true, true],
    ['AQ', 'MASK', true, false],
    ['(xx|END)', 'SUFFIX', true, true],
    ['xx\nEND', 'SUFFIX', true, true],
    ['xx\nyy', 'SUFFIX', true, false],
    ['(EN', 'SUFFIX', true, false],
    ['', 'SUFFIX', true, false],
    [address, 'SUFFIX', true, true],
    ['z'.repeat(46), 'CONTAINS', true, false],
    ['*'.repeat(47), 'PREFIX', true, false],
  ])('%j as %s (case %s) -> %s', (pattern, mode, cs, expected) => {
    expect(addressMatchesPattern(address, pattern, mode, cs)).toBe(expected);
  });
});

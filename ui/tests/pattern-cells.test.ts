import { describe, expect, it } from 'vitest';
import {
  EMPTY_MASK, cellsFromMask, detectSearchFormats, fixedCellCount, leadingRun, maskFromCells, trailingRun,
} from '../src/pattern';

/** 48 cells with the given text laid in from position `at`. */
function cellsWith(text: string, at: number): string[] {
  const cells = cellsFromMask(EMPTY_MASK);
  [...text].forEach((c, i) => { cells[at + i] = c; });
  return cells;
}

describe('cells and masks', () => {
  it('pads, cuts and forces UQ', () => {
    const cells = cellsFromMask('xyAB');
    expect(cells).toHaveLength(48);
    expect(cells.slice(0, 5)).toEqual(['U', 'Q', 'A', 'B', '']);
    expect(cellsFromMask('UQ' + 'A'.repeat(60)).length).toBe(48);
  });

  it('turns stars and disallowed characters into empty cells', () => {
    expect(cellsFromMask('UQ*+[a').slice(2, 6)).toEqual(['', '', '', 'a']);
  });

  it('writes empty cells as stars', () => {
    expect(maskFromCells(cellsWith('LOL', 10))).toBe('UQ' + '*'.repeat(8) + 'LOL' + '*'.repeat(35));
    expect(maskFromCells([])).toBe(EMPTY_MASK);
  });

  it('round-trips a mask', () => {
    const mask = 'UQ' + 'Ab*'.repeat(15) + 'x';
    expect(maskFromCells(cellsFromMask(mask))).toBe(mask);
  });
});

describe('runs', () => {
  it.each<[string, number, string, string]>([
    ['LOL', 2, 'LOL', ''],
    ['LOL', 45, '', 'LOL'],
    ['LOL', 10, '', ''],
    ['A'.repeat(46), 2, 'A'.repeat(46), 'A'.repeat(46)],
  ])('%j at %i', (text, at, lead, trail) => {
    const cells = cellsWith(text, at);
    expect(leadingRun(cells)).toBe(lead);
    expect(trailingRun(cells)).toBe(trail);
  });
});

describe('detectSearchFormats', () => {
  const f = (mask: boolean, prefix: boolean, suffix: boolean) => ({ mask, prefix, suffix, contains: false });
  it.each<[string, string[], ReturnType<typeof f>]>([
    ['nothing typed', cellsFromMask(EMPTY_MASK), { mask: false, prefix: false, suffix: false, contains: false }],
    ['block after UQ', cellsWith('LOL', 2), f(false, true, false)],
    ['block at the end', cellsWith('LOL', 45), f(false, false, true)],
    ['block in the middle', cellsWith('LOL', 10), f(true, false, false)],
    ['two blocks', (() => { const c = cellsWith('AB', 2); c[47] = 'Z'; return c; })(), f(true, false, false)],
    ['all 46 cells', cellsWith('A'.repeat(46), 2), f(true, false, false)],
  ])('%s', (_name, cells, expected) => {
    expect(detectSearchFormats(cells)).toEqual(expected);
  });
});

describe('fixedCellCount', () => {
  it.each<[string, number]>([
    [EMPTY_MASK, 0],
    ['UQ***LOL' + '*'.repeat(40), 3],
    ['UQ[ab]c', 2],
    ['UQ', 0],
    ['UQ(a|b)', Infinity],
    ['UQ' + 'A'.repeat(47), Infinity],
  ])('%j -> %s', (mask, expected) => {
    expect(fixedCellCount(mask)).toBe(expected);
  });
});

import { describe, expect, it } from 'vitest';
import { highlightPositions, previewAddress, targetForFound } from '../src/estimates';
import type { SearchTarget } from '../src/pattern';
import type { PatternMode } from '../src/records';

const stars = (n: number) => '*'.repeat(n);
const A = (n: number) => 'A'.repeat(n);

describe('previewAddress', () => {
  it.each<[string, PatternMode, string]>([
    ['LOL', 'SUFFIX', 'UQ' + A(43) + 'LOL'],
    ['LOL', 'PREFIX', 'UQLOL' + A(43)],
    // Centred from position 22, one earlier than the mask's centring.
    ['LOL', 'CONTAINS', 'UQ' + A(20) + 'LOL' + A(23)],
    ['UQ***LOL' + stars(40), 'MASK', 'UQAAALOL' + A(40)],
    ['[xy]*z', 'SUFFIX', 'UQ' + A(43) + 'xAz'],
    ['a b', 'SUFFIX', 'UQ' + A(46)],
    ['LOL\nABC', 'SUFFIX', 'UQ' + A(46)],
    ['A'.repeat(47), 'CONTAINS', 'UQ' + A(46)],
  ])('%j as %s', (pattern, mode, expected) => {
    const preview = previewAddress(pattern, mode);
    expect(preview).toBe(expected);
    expect(preview).toHaveLength(48);
  });
});

describe('highlightPositions', () => {
  const address = 'UQ' + 'x'.repeat(10) + 'LOL' + 'y'.repeat(30) + 'ABC';
  const sorted = (s: Set<number>) => [...s].sort((a, b) => a - b);

  it.each<[string, PatternMode, number[]]>([
    ['ABC', 'SUFFIX', [45, 46, 47]],
    ['A*C', 'SUFFIX', [45, 47]],
    ['xx', 'PREFIX', [2, 3]],
    ['LOL', 'CONTAINS', [12, 13, 14]],
    ['L*L', 'CONTAINS', [12, 14]],
    ['lol', 'CONTAINS', []],
    ['ZZZ', 'CONTAINS', []],
    ['UQ***LOL' + stars(40), 'MASK', [5, 6, 7]],
    ['', 'SUFFIX', []],
    ['a b', 'SUFFIX', []],
  ])('%j as %s', (pattern, mode, expected) => {
    expect(sorted(highlightPositions(address, pattern, mode))).toEqual(expected);
  });

  it('highlights nothing when the pattern is longer than the address', () => {
    expect(highlightPositions('UQAB', 'ABCDEFG', 'SUFFIX').size).toBe(0);
  });
});

describe('targetForFound', () => {
  const t = (id: string, pattern: string, patternMode: PatternMode): SearchTarget => ({
    id, poolIndex: 0, labelEn: '', labelRu: '', pattern, patternMode, caseSensitive: true, descriptionEn: '', descriptionRu: '',
  });
  const endsAbc = 'UQ' + 'x'.repeat(43) + 'ABC';
  const targets = [t('p1', 'ZZZ', 'SUFFIX'), t('p1', 'ABC', 'SUFFIX'), t('p2', 'ABC', 'SUFFIX'), t('p3', 'xx', 'PREFIX')];

  it('prefers a fitting target of the record id, else the first of that id', () => {
    expect(targetForFound({ address: endsAbc, targetId: 'p1' }, targets)).toBe(targets[1]);
    expect(targetForFound({ address: 'UQ' + 'y'.repeat(46), targetId: 'p1' }, targets)).toBe(targets[0]);
  });

  it('takes a saved seed by its pattern and mode', () => {
    expect(targetForFound({ address: 'UQ' + 'y'.repeat(46), pattern: 'ABC', patternMode: 'SUFFIX' }, targets)).toBe(targets[1]);
  });

  it('falls back to the first target that fits, or nothing', () => {
    expect(targetForFound({ address: endsAbc, targetId: 'gone' }, targets)).toBe(targets[1]);
    expect(targetForFound({ address: endsAbc }, [targets[3]])).toBe(targets[3]);
    expect(targetForFound({ address: 'UQ' + 'y'.repeat(46) }, targets)).toBeNull();
  });
});

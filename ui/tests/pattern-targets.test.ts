import { describe, expect, it } from 'vitest';
import {
  EMPTY_MASK, buildMinerConfig, cellsFromMask, collectSearchTargets, countUsedSymbols, createPoolTarget,
  isActivePoolEntry, maskFromCells, poolEntryTargets, type PoolTarget, type SearchTarget,
} from '../src/pattern';
import type { PatternMode } from '../src/records';

const stars = (n: number) => '*'.repeat(n);

function maskWith(text: string, at: number): string {
  const cells = cellsFromMask(EMPTY_MASK);
  [...text].forEach((c, i) => { cells[at + i] = c; });
  return maskFromCells(cells);
}

function entry(input: string, extra: Partial<PoolTarget> = {}): PoolTarget {
  return createPoolTarget({ id: 'pool-x', input, ...extra });
}

const summary = (targets: SearchTarget[]) => targets.map((t) => [t.patternMode, t.pattern]);

describe('createPoolTarget', () => {
  it('counts every new entry, explicit ids included', () => {
    const first = createPoolTarget();
    createPoolTarget({ id: 'pool-1' });
    const third = createPoolTarget();
    const n = Number(first.id.slice('pool-'.length));
    expect(first.id).toMatch(/^pool-\d+$/);
    expect(third.id).toBe(`pool-${n + 2}`);
  });

  it('fills the defaults', () => {
    const e = createPoolTarget({ input: maskWith('LOL', 45) });
    expect(e.searchFormats).toEqual({ mask: false, prefix: false, suffix: true, contains: false });
    expect(e.caseSensitive).toBe(true);
    expect(e.visualSimilar).toBe(false);
    expect(e.containsManuallyEnabled).toBe(false);
    expect(createPoolTarget().input).toBe(EMPTY_MASK);
    expect(createPoolTarget({ searchFormats: { mask: false, prefix: false, suffix: false, contains: true } })
      .containsManuallyEnabled).toBe(true);
  });
});

describe('poolEntryTargets', () => {
  it.each<[string, PoolTarget, Array<[PatternMode, string]>]>([
    ['prefix block', entry(maskWith('LOL', 2)), [['PREFIX', 'LOL']]],
    ['suffix block', entry(maskWith('LOL', 45)), [['SUFFIX', 'LOL']]],
    ['middle block', entry(maskWith('LOL', 10)), [['MASK', 'UQ' + stars(8) + 'LOL' + stars(35)]]],
    ['empty input', entry(''), []],
    ['empty mask', entry(EMPTY_MASK), []],
    ['all cells', entry('UQ' + 'A'.repeat(46)), [['MASK', 'UQ' + 'A'.repeat(46)]]],
    [
      'visual mask',
      entry(maskWith('LOL', 5), { visualSimilar: true }),
      [['MASK', 'UQ***[ILil1][OQo0][ILil1]' + stars(40)]],
    ],
    ['visual suffix', entry(maskWith('LOL', 45), { visualSimilar: true }), [['SUFFIX', '[lL1Ii][oO0Q][lL1Ii]']]],
    [
      'every format by hand, in table order',
      entry(maskWith('AB', 2), { searchFormats: { mask: true, prefix: true, suffix: true, contains: true } }),
      [['MASK', 'UQAB' + stars(44)], ['PREFIX', 'AB'], ['CONTAINS', 'AB']],
    ],
    [
      'formats all off mean automatic',
      entry(maskWith('AB', 46), { searchFormats: { mask: false, prefix: false, suffix: false, contains: false } }),
      [['SUFFIX', 'AB']],
    ],
    [
      'contains joins every typed character',
      entry('UQAB' + stars(38) + 'C' + stars(6), {
        searchFormats: { mask: false, prefix: false, suffix: false, contains: true },
      }),
      [['CONTAINS', 'ABC']],
    ],
  ])('%s', (_name, e, expected) => {
    expect(summary(poolEntryTargets(e, 3))).toEqual(expected);
  });

  it('carries the entry id, pool index, case flag and both languages', () => {
    const [t] = poolEntryTargets(entry(maskWith('LOL', 45), { caseSensitive: false }), 2);
    expect(t).toEqual({
      id: 'pool-x',
      poolIndex: 2,
      labelEn: 'Ends With',
      labelRu: 'Заканчивается на',
      pattern: 'LOL',
      patternMode: 'SUFFIX',
      caseSensitive: false,
      descriptionEn: 'The address must end with this text.',
      descriptionRu: 'Адрес должен заканчиваться этим текстом.',
    });
  });
});

describe('collectSearchTargets', () => {
  it('concatenates in pool order and drops duplicate keys', () => {
    const a = entry(maskWith('LOL', 45));
    const b = { ...entry(maskWith('LOL', 45)), id: 'pool-y' };
    const c = { ...a };
    const d = { ...entry(maskWith('LOL', 45), { caseSensitive: false }) };
    const targets = collectSearchTargets([a, b, c, d]);
    expect(targets.map((t) => [t.id, t.poolIndex, t.caseSensitive])).toEqual([
      ['pool-x', 0, true],
      ['pool-y', 1, true],
      ['pool-x', 3, false],
    ]);
  });
});

describe('isActivePoolEntry', () => {
  it.each<[string, boolean]>([
    [EMPTY_MASK, false],
    ['', false],
    [maskWith('A', 30), true],
  ])('%j -> %s', (input, expected) => {
    expect(isActivePoolEntry(entry(input))).toBe(expected);
  });
});

describe('countUsedSymbols', () => {
  it.each<[string, PatternMode, number]>([
    ['LOL', 'SUFFIX', 3],
    ['[ab]*C', 'PREFIX', 3],
    ['UQ***LOL' + stars(40), 'MASK', 3],
    ['LO\nLOLA\nL', 'SUFFIX', 4],
    ['(AB|ABC)', 'SUFFIX', 3],
    ['(AB', 'SUFFIX', Infinity],
    ['a b', 'SUFFIX', Infinity],
  ])('%j as %s -> %s', (pattern, mode, expected) => {
    expect(countUsedSymbols(pattern, mode)).toBe(expected);
  });
});

describe('buildMinerConfig', () => {
  const form = { threads: 6, batchSize: 2048, powerPercent: 80 };
  const targets = poolEntryTargets(entry(maskWith('LOL', 45)), 0);

  it('sends a tail-only mask as a suffix', () => {
    const config = buildMinerConfig(form, { pattern: 'UQ' + stars(43) + 'LOL', mode: 'MASK', caseSensitive: true }, targets);
    expect(config).toEqual({
      pattern: 'LOL',
      patternMode: 'SUFFIX',
      caseSensitive: true,
      targets: [{ id: 'pool-x', pattern: 'LOL', patternMode: 'SUFFIX', caseSensitive: true }],
      threads: 6,
      batchSize: 2048,
      powerPercent: 80,
      emitIntervalMs: 500,
    });
    expect(Object.keys(config)).toEqual([
      'pattern', 'patternMode', 'caseSensitive', 'targets', 'threads', 'batchSize', 'powerPercent', 'emitIntervalMs',
    ]);
    expect(Object.keys(config.targets![0])).toEqual(['id', 'pattern', 'patternMode', 'caseSensitive']);
  });

  it.each<[string, PatternMode, string, PatternMode]>([
    ['UQ*A*' + stars(43), 'MASK', 'UQ*A*' + stars(43), 'MASK'],
    ['UQ' + stars(44) + '[ab]C', 'MASK', '[ab]C', 'SUFFIX'],
    ['UQ' + stars(46), 'MASK', 'UQ' + stars(46), 'MASK'],
    ['UQAB' + stars(44), 'MASK', 'UQAB' + stars(44), 'MASK'],
    ['UQ**LOL', 'PREFIX', 'UQ**LOL', 'PREFIX'],
  ])('%j as %s', (pattern, mode, sent, sentMode) => {
    const config = buildMinerConfig(form, { pattern, mode, caseSensitive: false }, []);
    expect([config.pattern, config.patternMode]).toEqual([sent, sentMode]);
    expect(config.targets).toEqual([]);
  });
});

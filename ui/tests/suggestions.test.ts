import { describe, expect, it } from 'vitest';
import { smartSuggestions } from '../src/estimates';

describe('smartSuggestions', () => {
  it('orders the variants of a case-sensitive suffix LOL by estimate and keeps five', () => {
    const result = smartSuggestions('LOL', 'SUFFIX', true, 'en');
    expect(result.map((s) => [s.title, s.pattern, s.mode])).toEqual([
      ['Contains anywhere', 'LOL', 'CONTAINS'],
      ['Shorter readable target', 'LO', 'SUFFIX'],
      ['Visual lookalikes', '[lL1Ii][oO0Q][lL1Ii]', 'SUFFIX'],
      ['Wildcard ending', 'LO*', 'SUFFIX'],
      ['Multiple acceptable variants', 'LOL\nlol\nLol\nlOl\nLOl\nloL\nLoL\nlOL', 'SUFFIX'],
    ]);
    expect(result.map((s) => s.estimatedAttempts)).toEqual([32768 / 44, 1024, expect.closeTo(2097.152, 6), 4096, 4096]);
    expect(result.map((s) => [s.caseSensitive, s.visualSimilar, s.multiple, s.searchMode])).toEqual([
      [false, false, false, 'BALANCED'],
      [false, false, false, 'BALANCED'],
      [false, true, false, 'AGGRESSIVE'],
      [true, false, false, 'BALANCED'],
      [false, false, true, 'LUCKY'],
    ]);
  });

  it('drops the prefix pool of LOL, which is sixth', () => {
    const all = smartSuggestions('LOL', 'SUFFIX', true, 'en');
    expect(all.find((s) => s.title === 'Prefix pool')).toBeUndefined();
  });

  it('keeps the prefix placement and offers the pool when it is cheap enough', () => {
    const result = smartSuggestions('UQAI', 'PREFIX', false, 'en');
    const byTitle = new Map(result.map((s) => [s.title, s]));
    expect(byTitle.get('Wildcard ending')).toMatchObject({ pattern: 'AI*', mode: 'PREFIX', caseSensitive: false });
    expect(byTitle.get('Contains anywhere')).toMatchObject({ pattern: 'AI', mode: 'CONTAINS' });
    expect(result.find((s) => s.title === 'Shorter readable target')).toBeUndefined();
  });

  it('builds the pool from the first two characters of each case variant, repeats kept', () => {
    const pool = smartSuggestions('abc', 'SUFFIX', true, 'en');
    const all = smartSuggestions('abcd', 'SUFFIX', true, 'en');
    expect(pool.length).toBe(5);
    expect(all.length).toBe(5);
    // Not among the five, so look at it through a one-letter text where the pool is cheap.
    const one = smartSuggestions('A', 'SUFFIX', true, 'en').find((s) => s.title === 'Prefix pool');
    expect(one).toMatchObject({ pattern: 'UQA*', mode: 'PREFIX' });
  });

  it('cleans the text first and gives nothing for an empty one', () => {
    expect(smartSuggestions('', 'SUFFIX', true, 'en')).toEqual([]);
    expect(smartSuggestions('UQ***', 'MASK', true, 'en')).toEqual([]);
    const fromMask = smartSuggestions('uq(AB|C)[x]* ABCDEFGHIJKLMNOP', 'MASK', true, 'en');
    expect(fromMask.find((s) => s.title === 'Contains anywhere')?.pattern).toBe('ABCx');
  });

  it('speaks Russian', () => {
    const titles = smartSuggestions('LOL', 'SUFFIX', true, 'ru').map((s) => s.title);
    expect(titles).toEqual([
      'Искать в любой позиции',
      'Короче и быстрее',
      'Визуально похожие символы',
      'Свободный последний символ',
      'Несколько допустимых вариантов',
    ]);
    expect(smartSuggestions('LOL', 'SUFFIX', true, 'ru')[0].description)
      .toBe('Считает успехом совпадение в любом месте после UQ, а не только в строгом начале или конце.');
  });

  it('skips repeated case variants of digits', () => {
    const multiple = smartSuggestions('12', 'SUFFIX', true, 'en').find((s) => s.multiple);
    expect(multiple?.pattern).toBe('12');
  });
});

import { describe, expect, it } from 'vitest';
import { EMPTY_MASK, expandVisualSimilar, normalizePattern, readableText, textToMask } from '../src/pattern';
import type { PatternMode } from '../src/records';

const stars = (n: number) => '*'.repeat(n);

describe('normalizePattern', () => {
  it.each<[string, PatternMode, string]>([
    ['L O L', 'SUFFIX', 'LOL'],
    ['[lL1Ii]', 'SUFFIX', '[lL1Ii]'],
    ['UQ(AI|AJ)', 'PREFIX', 'UQ(AI|AJ)'],
    // A whole 48-position mask is written out, classes in canonical order.
    ['UQ***[lL1Ii][oO0Q]' + stars(41), 'MASK', 'UQ***[ILil1][OQo0]' + stars(41)],
    ['UQ[AA]' + stars(45), 'MASK', 'UQA' + stars(45)],
    // Anything else is laid into cells, which also forces "UQ".
    ['UQLOL', 'MASK', 'UQLOL' + stars(43)],
    ['ABLOL', 'MASK', 'UQLOL' + stars(43)],
    ['[UV]Q' + stars(46), 'MASK', '[UV]Q' + stars(46)],
    ['AQ' + stars(46), 'MASK', 'UQ' + stars(46)],
    ['U*' + stars(46), 'MASK', 'UQ' + stars(46)],
    ['', 'MASK', EMPTY_MASK],
  ])('%j as %s', (text, mode, expected) => {
    expect(normalizePattern(text, mode)).toBe(expected);
  });
});

describe('textToMask', () => {
  it.each<[string, PatternMode, string]>([
    ['', 'MASK', EMPTY_MASK],
    ['+++', 'SUFFIX', EMPTY_MASK],
    ['LOL', 'MASK', 'UQLOL' + stars(43)],
    ['UQ***LOL', 'MASK', 'UQ***LOL' + stars(40)],
    ['uqLOL', 'MASK', 'UQuqLOL' + stars(41)],
    ['LOL', 'SUFFIX', 'UQ' + stars(43) + 'LOL'],
    ['uqLOL', 'SUFFIX', 'UQ' + stars(43) + 'LOL'],
    ['LOL', 'CONTAINS', 'UQ' + stars(21) + 'LOL' + stars(22)],
    ['LOLA', 'CONTAINS', 'UQ' + stars(21) + 'LOLA' + stars(21)],
    ['AI', 'PREFIX', 'UQAI' + stars(44)],
    ['UQAI', 'PREFIX', 'UQAI' + stars(44)],
    ['UQUQAI', 'PREFIX', 'UQAI' + stars(44)],
    ['A'.repeat(50), 'SUFFIX', 'UQ' + 'A'.repeat(46)],
  ])('%j as %s', (text, mode, expected) => {
    expect(textToMask(text, mode)).toBe(expected);
  });
});

describe('readableText', () => {
  it.each<[string, string]>([
    [EMPTY_MASK, ''],
    ['UQLOL' + stars(43), 'LOL'],
    ['UQ' + 'A'.repeat(46), 'A'.repeat(46)],
    ['UQ' + stars(43) + 'LOL', 'UQ' + stars(43) + 'LOL'],
    ['UQA*B' + stars(43), 'UQA*B' + stars(43)],
  ])('%j -> %j', (mask, expected) => {
    expect(readableText(mask)).toBe(expected);
  });
});

describe('expandVisualSimilar', () => {
  it.each<[string, PatternMode, string]>([
    ['LOL', 'SUFFIX', '[lL1Ii][oO0Q][lL1Ii]'],
    ['f9F', 'SUFFIX', 'f9F'],
    ['a_', 'PREFIX', '[aA4][_-]'],
    ['UQA', 'MASK', 'UQ[aA4]'],
    ['UQA', 'SUFFIX', '[uU][oO0Q][aA4]'],
    ['*[ab]A', 'MASK', '*[ab][aA4]'],
    ['(A|B)', 'SUFFIX', '([aA4]|[bB8])'],
    ['A[bc', 'SUFFIX', '[aA4][bc'],
    ['  q  ', 'SUFFIX', '[gG6q]'],
  ])('%j as %s', (text, mode, expected) => {
    expect(expandVisualSimilar(text, mode)).toBe(expected);
  });
});

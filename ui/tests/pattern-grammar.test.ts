import { describe, expect, it } from 'vitest';
import {
  cleanPatternText, expandPatternAlternatives, isValidPattern, parsePattern, splitPatternLines,
} from '../src/pattern';

describe('cleanPatternText', () => {
  it.each([
    ['LOL', 'LOL'],
    [' L O\tL\n', 'LOL'],
    ['UQ(AI|AJ)[ab]*', 'UQ(AI|AJ)[ab]*'],
    ['a+b=c/d?', 'abcd'],
    ['ÄbC_-9', 'bC_-9'],
  ])('%j -> %j', (input, expected) => {
    expect(cleanPatternText(input)).toBe(expected);
  });
});

describe('splitPatternLines', () => {
  it('trims, drops blank lines and accepts CRLF', () => {
    expect(splitPatternLines('  abc \r\n\r\n\n def\n   \nghi')).toEqual(['abc', 'def', 'ghi']);
  });
  it('keeps the first 128 of 200 lines', () => {
    const lines = Array.from({ length: 200 }, (_, i) => `L${i}`);
    const kept = splitPatternLines(lines.join('\n'));
    expect(kept).toHaveLength(128);
    expect(kept[127]).toBe('L127');
  });
});

describe('expandPatternAlternatives', () => {
  it.each<[string, string[] | null]>([
    ['LOL', ['LOL']],
    ['UQ(AI|AJ)X', ['UQAIX', 'UQAJX']],
    ['(A|)', ['A']],
    ['(|)', null],
    ['()', null],
    ['(A', null],
    ['x(a|b)y(c|d)', ['xayc', 'xayd', 'xbyc', 'xbyd']],
    ['(a||b)', ['a', 'b']],
    ['(a|b)(c', null],
    // A "(" inside an option is kept; the position parser rejects it later.
    ['(a(b|c)', ['a(b', 'c']],
    ['a)b', ['a)b']],
  ])('%j', (line, expected) => {
    expect(expandPatternAlternatives(line)).toEqual(expected);
  });

  it('does not limit the number of expansions', () => {
    expect(expandPatternAlternatives('(a|b)'.repeat(10))).toHaveLength(1024);
  });
});

describe('parsePattern', () => {
  const sets = (text: string, cs: boolean) => parsePattern(text, cs)?.map((p) => (p.any ? '*' : p.chars.join('')));

  it.each<[string, boolean, string[] | undefined]>([
    ['LOL', true, ['L', 'O', 'L']],
    ['LoL', false, ['Ll', 'oO', 'Ll']],
    ['a1_-', false, ['aA', '1', '_', '-']],
    ['*A*', true, ['*', 'A', '*']],
    ['[ab]c', true, ['ab', 'c']],
    ['[aA]', false, ['aA']],
    ['[a-c]', true, ['a-c']],
    ['  LOL  ', true, ['L', 'O', 'L']],
    ['', true, []],
    ['   ', true, []],
    ['[', true, undefined],
    ['[ab', true, undefined],
    ['[]', true, undefined],
    ['[a*]', true, undefined],
    ['[[a]', true, undefined],
    ['a b', true, undefined],
    ['a|b', true, undefined],
    ['(a)', true, undefined],
    ['é', true, undefined],
  ])('%j (case %s)', (text, cs, expected) => {
    expect(sets(text, cs)).toEqual(expected);
  });

  it('accepts 48 positions and refuses 49', () => {
    expect(parsePattern('A'.repeat(48), true)).toHaveLength(48);
    expect(parsePattern('A'.repeat(49), true)).toBeNull();
    expect(parsePattern('[ab]'.repeat(48), true)).toHaveLength(48);
  });
});

describe('isValidPattern', () => {
  it.each<[string, boolean, boolean]>([
    ['LOL', true, true],
    ['LOL\nABC', true, true],
    ['UQ(AI|AJ)', true, true],
    ['', true, false],
    ['  \n ', true, false],
    ['LOL\n(A', true, false],
    ['LOL\na b', true, false],
    ['(a(b|c))', true, false],
    ['A'.repeat(49), true, false],
  ])('%j -> %s', (pattern, cs, expected) => {
    expect(isValidPattern(pattern, 'SUFFIX', cs)).toBe(expected);
  });
});

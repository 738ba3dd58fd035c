// The interface's own reading of the pattern grammar. The native compiler stays the authority at
// search time; this reading drops empty alternatives, leaves nested groups to the position parser
// and accepts an empty expansion as zero positions.
import type { PatternMode } from '../records';
import { ADDRESS_LENGTH, isAllowedChar, isLetter, otherCase } from './alphabet';

export interface PatternPosition {
  any: boolean;
  /** Accepted characters in insertion order; empty when `any`. */
  chars: string[];
}

const PATTERN_SYNTAX = new Set(['[', ']', '(', ')', '*', '|']);
const MAX_PATTERN_LINES = 128;

export function cleanPatternText(text: string): string {
  let out = '';
  for (const c of text) {
    if (isAllowedChar(c) || PATTERN_SYNTAX.has(c)) out += c;
  }
  return out;
}

export function splitPatternLines(text: string): string[] {
  return text
    .split(/\r?\n/)
    .map((line) => line.trim())
    .filter((line) => line.length > 0)
    .slice(0, MAX_PATTERN_LINES);
}

/** The texts a line's alternative groups expand to, or null when a group is malformed. */
export function expandPatternAlternatives(line: string): string[] | null {
  const open = line.indexOf('(');
  if (open < 0) return [line];
  const close = line.indexOf(')', open + 1);
  if (close < 0) return null;
  const options = line
    .slice(open + 1, close)
    .split('|')
    .filter((option) => option.length > 0);
  if (options.length === 0) return null;
  const rest = expandPatternAlternatives(line.slice(close + 1));
  if (rest === null) return null;
  const before = line.slice(0, open);
  const result: string[] = [];
  for (const option of options) {
    for (const tail of rest) result.push(before + option + tail);
  }
  return result;
}

function addChar(set: string[], c: string, caseSensitive: boolean): void {
  if (!set.includes(c)) set.push(c);
  if (!caseSensitive && isLetter(c)) {
    const other = otherCase(c);
    if (!set.includes(other)) set.push(other);
  }
}

/** The positions of a pattern, or null when it is not valid. */
export function parsePattern(text: string, caseSensitive: boolean): PatternPosition[] | null {
  const t = text.trim();
  const positions: PatternPosition[] = [];
  let i = 0;
  while (i < t.length) {
    const c = t[i];
    if (c === '*') {
      positions.push({ any: true, chars: [] });
      i += 1;
    } else if (c === '[') {
      const close = t.indexOf(']', i + 1);
      if (close < 0 || close === i + 1) return null;
      const chars: string[] = [];
      for (const inner of t.slice(i + 1, close)) {
        if (!isAllowedChar(inner)) return null;
        addChar(chars, inner, caseSensitive);
      }
      positions.push({ any: false, chars });
      i = close + 1;
    } else if (isAllowedChar(c)) {
      const chars: string[] = [];
      addChar(chars, c, caseSensitive);
      positions.push({ any: false, chars });
      i += 1;
    } else {
      return null;
    }
    if (positions.length > ADDRESS_LENGTH) return null;
  }
  return positions;
}

/** Valid: at least one line, every line expands and every expansion parses. */
export function isValidPattern(pattern: string, _mode: PatternMode, caseSensitive: boolean): boolean {
  const lines = splitPatternLines(pattern);
  if (lines.length === 0) return false;
  return lines.every((line) => {
    const expansions = expandPatternAlternatives(line);
    return expansions !== null && expansions.every((e) => parsePattern(e, caseSensitive) !== null);
  });
}

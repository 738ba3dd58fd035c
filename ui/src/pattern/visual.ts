// Look-alike groups: with visual matching on, a typed character stands for its whole group.
import type { PatternMode } from '../records';
import { isAllowedChar } from './alphabet';

export const VISUAL_GROUPS: readonly string[] = [
  'oO0Q', 'lL1Ii', 'zZ2', 'eE3', 'aA4', 'sS5', 'gG6q', 'tT7', 'bB8',
  'cC', 'dD', 'hH', 'jJ', 'kK', 'mM', 'nN', 'pP', 'rR', 'uU', 'vV', 'wW', 'xX', 'yY',
  '_-',
];

const GROUP_OF = new Map<string, string>();
for (const group of VISUAL_GROUPS) for (const c of group) GROUP_OF.set(c, group);

export function expandVisualSimilar(text: string, mode: PatternMode): string {
  const t = text.trim();
  let out = '';
  let position = 0;
  let i = 0;
  while (i < t.length) {
    const c = t[i];
    if (c === '*') {
      out += c;
      position += 1;
      i += 1;
    } else if (c === '[') {
      const close = t.indexOf(']', i + 1);
      if (close < 0) {
        out += t.slice(i);
        break;
      }
      out += t.slice(i, close + 1);
      position += 1;
      i = close + 1;
    } else if (!isAllowedChar(c)) {
      out += c;
      i += 1;
    } else {
      const group = GROUP_OF.get(c);
      const keep = (mode === 'MASK' && position < 2) || group === undefined;
      out += keep ? c : '[' + group + ']';
      position += 1;
      i += 1;
    }
  }
  return out;
}

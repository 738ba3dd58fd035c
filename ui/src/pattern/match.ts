// Whether an address satisfies a target, placed as the native matcher places it.
import type { PatternMode } from '../records';
import { ADDRESS_LENGTH } from './alphabet';
import { expandPatternAlternatives, parsePattern, splitPatternLines, type PatternPosition } from './grammar';

function accepts(position: PatternPosition, c: string | undefined): boolean {
  return position.any || (c !== undefined && position.chars.includes(c));
}

function matchesAt(address: string, positions: PatternPosition[], start: number): boolean {
  return positions.every((p, k) => accepts(p, address[start + k]));
}

function expansionMatches(address: string, positions: PatternPosition[], mode: PatternMode): boolean {
  const n = positions.length;
  switch (mode) {
    case 'PREFIX':
      return n <= ADDRESS_LENGTH - 2 && matchesAt(address, positions, 2);
    case 'SUFFIX':
      return n <= ADDRESS_LENGTH && matchesAt(address, positions, ADDRESS_LENGTH - n);
    case 'MASK':
      return n <= ADDRESS_LENGTH && matchesAt(address, positions, 0);
    case 'CONTAINS':
      for (let start = 2; start <= ADDRESS_LENGTH - n; start += 1) {
        if (matchesAt(address, positions, start)) return true;
      }
      return false;
  }
}

/** True when any line and expansion of the pattern, read with its case rule, matches the address. */
export function addressMatchesPattern(address: string, pattern: string, mode: PatternMode, caseSensitive: boolean): boolean {
  if (address.length !== ADDRESS_LENGTH) return false;
  return splitPatternLines(pattern).some((line) =>
    (expandPatternAlternatives(line) ?? []).some((expansion) => {
      const positions = parsePattern(expansion, caseSensitive);
      return positions !== null && positions.length > 0 && expansionMatches(address, positions, mode);
    }),
  );
}

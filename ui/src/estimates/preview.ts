// Sample addresses, the characters a target fixed, and which target a find belongs to.
import type { FoundAddress, PatternMode } from '../records';
import { ADDRESS_LENGTH } from '../pattern/alphabet';
import { parsePattern, type PatternPosition } from '../pattern/grammar';
import { addressMatchesPattern } from '../pattern/match';
import type { SearchTarget } from '../pattern/targets';

export function previewAddress(pattern: string, mode: PatternMode): string {
  const address = ['U', 'Q', ...Array<string>(ADDRESS_LENGTH - 2).fill('A')];
  const positions = parsePattern(pattern, true);
  if (positions === null) return address.join('');
  const n = positions.length;
  const start =
    mode === 'SUFFIX' ? ADDRESS_LENGTH - n
    : mode === 'PREFIX' ? 2
    : mode === 'CONTAINS' ? Math.max(2, Math.floor((ADDRESS_LENGTH - n) / 2))
    : 0;
  positions.forEach((p, k) => {
    const at = start + k;
    if (at >= 0 && at < ADDRESS_LENGTH) address[at] = p.any ? 'A' : p.chars[0];
  });
  return address.join('');
}

function admits(position: PatternPosition, c: string | undefined): boolean {
  return position.any || (c !== undefined && position.chars.includes(c));
}

export function highlightPositions(address: string, pattern: string, mode: PatternMode): Set<number> {
  const result = new Set<number>();
  const positions = parsePattern(pattern, true);
  if (positions === null || positions.length === 0) return result;
  const n = positions.length;
  if (mode === 'MASK') {
    positions.forEach((p, i) => {
      if (i >= 2 && !p.any) result.add(i);
    });
    return result;
  }
  let start: number;
  if (mode === 'SUFFIX') {
    start = address.length - n;
  } else if (mode === 'PREFIX') {
    start = 2;
  } else {
    start = -1;
    for (let i = 2; i <= address.length - n; i += 1) {
      if (positions.every((p, k) => admits(p, address[i + k]))) {
        start = i;
        break;
      }
    }
  }
  if (start < 0) return result;
  positions.forEach((p, k) => {
    if (!p.any) result.add(start + k);
  });
  return result;
}

/** A found record, or a saved seed that carries its own pattern and mode. */
export type FoundLike = Pick<FoundAddress, 'address'> & {
  targetId?: string | null;
  pattern?: string;
  patternMode?: PatternMode;
};

export function targetForFound(found: FoundLike, targets: SearchTarget[]): SearchTarget | null {
  // A find belongs to a target that its address really satisfies. Highlights alone would let any
  // prefix, suffix or mask "fit" every address, since they do not compare it.
  const fits = (t: SearchTarget) =>
    highlightPositions(found.address, t.pattern, t.patternMode).size > 0 &&
    addressMatchesPattern(found.address, t.pattern, t.patternMode, t.caseSensitive);
  if (found.targetId) {
    const same = targets.filter((t) => t.id === found.targetId);
    if (same.length > 0) return same.find(fits) ?? same[0];
  }
  if (found.pattern !== undefined && found.patternMode !== undefined) {
    const saved = targets.find((t) => t.pattern === found.pattern && t.patternMode === found.patternMode);
    if (saved) return saved;
  }
  return targets.find(fits) ?? null;
}

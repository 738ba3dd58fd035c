// Geometry and alphabet of a non-bounceable mainnet user-friendly address.

export const ADDRESS_LENGTH = 48;
/** Positions 2..47 are free; 0 and 1 are always "U" and "Q". */
export const FREE_POSITIONS = 46;
export const ADDRESS_ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-';
export const EMPTY_MASK = 'UQ' + '*'.repeat(FREE_POSITIONS);

const CANONICAL_INDEX = new Map<string, number>([...ADDRESS_ALPHABET].map((c, i) => [c, i]));

export function isAllowedChar(c: string): boolean {
  return CANONICAL_INDEX.has(c);
}

export function canonicalIndex(c: string): number {
  return CANONICAL_INDEX.get(c) ?? Number.MAX_SAFE_INTEGER;
}

export function isLetter(c: string): boolean {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

export function otherCase(c: string): string {
  return c >= 'a' && c <= 'z' ? c.toUpperCase() : c.toLowerCase();
}

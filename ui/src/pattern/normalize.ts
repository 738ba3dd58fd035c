// Pattern texts as targets carry them, and masks made from typed text.
import type { PatternMode } from '../records';
import { ADDRESS_LENGTH, EMPTY_MASK, FREE_POSITIONS, canonicalIndex, isAllowedChar } from './alphabet';
import { cellsFromMask, maskFromCells } from './cells';
import { cleanPatternText, parsePattern, type PatternPosition } from './grammar';

function writePosition(position: PatternPosition): string {
  const chars = position.any ? [] : position.chars.filter(isAllowedChar);
  if (chars.length === 0) return '*';
  if (chars.length === 1) return chars[0];
  return '[' + [...chars].sort((a, b) => canonicalIndex(a) - canonicalIndex(b)).join('') + ']';
}

export function normalizePattern(text: string, mode: PatternMode): string {
  const cleaned = cleanPatternText(text);
  if (mode !== 'MASK') return cleaned;
  const positions = parsePattern(cleaned, true);
  if (
    positions !== null &&
    positions.length === ADDRESS_LENGTH &&
    !positions[0].any && positions[0].chars.includes('U') &&
    !positions[1].any && positions[1].chars.includes('Q')
  ) {
    return positions.map(writePosition).join('');
  }
  return maskFromCells(cellsFromMask(cleaned));
}

export function textToMask(text: string, mode: PatternMode): string {
  if (mode === 'MASK') {
    const cleaned = cleanPatternText(text);
    if (cleaned.length === 0) return EMPTY_MASK;
    if (cleaned.startsWith('UQ')) return normalizePattern(cleaned, 'MASK');
    return normalizePattern('UQ' + cleaned.slice(0, FREE_POSITIONS), 'MASK');
  }
  const body = cleanPatternText(text).replace(/^uq/i, '').slice(0, FREE_POSITIONS);
  const n = body.length;
  if (n === 0) return EMPTY_MASK;
  let mask: string;
  if (mode === 'SUFFIX') {
    mask = 'UQ' + '*'.repeat(FREE_POSITIONS - n) + body;
  } else if (mode === 'CONTAINS') {
    const head = 'UQ' + '*'.repeat(Math.floor((FREE_POSITIONS - n) / 2)) + body;
    mask = head + '*'.repeat(Math.max(0, ADDRESS_LENGTH - head.length));
  } else {
    mask = body.startsWith('UQ') ? body : 'UQ' + body;
  }
  return normalizePattern(mask, 'MASK');
}

/** The readable part of a mask, which the suggestions start from. */
export function readableText(mask: string): string {
  const normalized = normalizePattern(mask, 'MASK');
  const rest = normalized.slice(2);
  if (!rest.includes('*')) return rest;
  if (/^\*+$/.test(rest)) return '';
  const block = /^([^*]+)\*+$/.exec(rest);
  return block ? block[1] : normalized;
}

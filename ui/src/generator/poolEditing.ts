// Edits of the target pool: cells, entries, format options and applied suggestions.
import type { PatternMode } from '../records';
import { ADDRESS_LENGTH, EMPTY_MASK, isAllowedChar } from '../pattern/alphabet';
import { cellsFromMask, detectSearchFormats, maskFromCells, type Cells, type SearchFormats } from '../pattern/cells';
import { textToMask } from '../pattern/normalize';
import { createPoolTarget, poolEntryTargets, type PoolTarget } from '../pattern/targets';
import type { PatternSuggestion } from '../estimates/suggestions';

export const FIRST_EDITABLE_CELL = 2;
export const LAST_CELL = ADDRESS_LENGTH - 1;

export const NO_FORMATS: SearchFormats = Object.freeze({ mask: false, prefix: false, suffix: false, contains: false });

/** A pool entry with every missing field filled, as the screen reasons about it. */
export function filledEntry(entry: Partial<PoolTarget>, position: number): PoolTarget {
  return {
    id: entry.id ? entry.id : `pool-${position + 1}`,
    input: entry.input && entry.input.trim() !== '' ? entry.input : EMPTY_MASK,
    searchFormats: { ...NO_FORMATS, ...(entry.searchFormats ?? {}) },
    containsManuallyEnabled: entry.containsManuallyEnabled ?? false,
    caseSensitive: entry.caseSensitive ?? true,
    visualSimilar: entry.visualSimilar ?? false,
  };
}

export function filledPool(pool: Array<Partial<PoolTarget>>): PoolTarget[] {
  return pool.map(filledEntry);
}

export function entryCells(entry: PoolTarget): Cells {
  return cellsFromMask(entry.input);
}

/** The entry after its cells changed: mask, prefix and suffix detected again, contains only if chosen. */
export function withCells(entry: PoolTarget, cells: Cells): PoolTarget {
  const detected = detectSearchFormats(cells);
  return {
    ...entry,
    input: maskFromCells(cells),
    searchFormats: { ...detected, contains: entry.searchFormats.contains && entry.containsManuallyEnabled },
  };
}

/** The last allowed character of what a cell's field holds, or '' when there is none. */
export function typedCharacter(fieldValue: string): string {
  const chars = [...fieldValue].filter(isAllowedChar);
  return chars.length > 0 ? chars[chars.length - 1] : '';
}

export function typeIntoCell(entry: PoolTarget, index: number, fieldValue: string): { entry: PoolTarget; taken: boolean } {
  if (index < FIRST_EDITABLE_CELL || index > LAST_CELL) return { entry, taken: false };
  const c = typedCharacter(fieldValue);
  const cells = entryCells(entry);
  cells[index] = c;
  return { entry: withCells(entry, cells), taken: c !== '' };
}

/** Pasted text without a leading "UQ", its allowed characters laid from the cell on; the rest dropped. */
export function pasteIntoCell(entry: PoolTarget, index: number, text: string): { entry: PoolTarget; last: number } {
  if (index < FIRST_EDITABLE_CELL || index > LAST_CELL) return { entry, last: index };
  const chars = [...text.trim().replace(/^uq/i, '')].filter(isAllowedChar);
  const cells = entryCells(entry);
  let at = index;
  for (const c of chars) {
    if (at > LAST_CELL) break;
    cells[at] = c;
    at += 1;
  }
  return { entry: withCells(entry, cells), last: Math.max(index, at - 1) };
}

export type FormatKey = keyof SearchFormats;

export function toggleFormat(entry: PoolTarget, key: FormatKey, on: boolean): PoolTarget {
  return {
    ...entry,
    searchFormats: { ...entry.searchFormats, [key]: on },
    containsManuallyEnabled: key === 'contains' ? on : entry.containsManuallyEnabled,
  };
}

/** Removes the entry at a position; answers the pool and the entry to make active. */
export function removeEntry(pool: PoolTarget[], position: number): { pool: PoolTarget[]; activeId: string } {
  const rest = pool.filter((_, i) => i !== position);
  if (rest.length === 0) {
    const fresh = createPoolTarget({ searchFormats: { ...NO_FORMATS } });
    return { pool: [fresh], activeId: fresh.id };
  }
  return { pool: rest, activeId: rest[Math.min(position, rest.length - 1)].id };
}

/**
 * A suggestion's pattern as one character per cell. Classes keep their first character, alternative
 * groups their first option, several lines the first line: the entry's own case and look-alike
 * flags widen that text again to what the suggestion accepts.
 */
export function cellText(pattern: string): string {
  const line = pattern.split(/\r?\n/).map((l) => l.trim()).find((l) => l.length > 0) ?? '';
  return line
    .replace(/\(([^)|]*)[^)]*\)/g, '$1')
    .replace(/\[([^\]])[^\]]*\]/g, '$1')
    .replace(/[^A-Za-z0-9_\-*]/g, '');
}

export function applySuggestion(entry: PoolTarget, suggestion: Pick<PatternSuggestion, 'pattern' | 'mode' | 'visualSimilar' | 'caseSensitive'>): PoolTarget {
  const mode: PatternMode = suggestion.mode;
  const plain = /^[A-Za-z0-9_\-*]+$/.test(suggestion.pattern);
  const text = plain ? suggestion.pattern : cellText(suggestion.pattern);
  const applied: PoolTarget = {
    ...entry,
    input: textToMask(text, mode),
    searchFormats: {
      mask: mode === 'MASK', prefix: mode === 'PREFIX', suffix: mode === 'SUFFIX', contains: mode === 'CONTAINS',
    },
    containsManuallyEnabled: mode === 'CONTAINS',
    visualSimilar: suggestion.visualSimilar,
    caseSensitive: suggestion.caseSensitive,
  };
  // A wildcard at the end leaves the suffix run empty; the cells then say what is searched.
  if (poolEntryTargets(applied, 0).length > 0) return applied;
  return { ...applied, searchFormats: detectSearchFormats(entryCells(applied)), containsManuallyEnabled: false };
}

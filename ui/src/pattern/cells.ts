// The 48 cells an address is edited as, and the masks they stand for.
import { ADDRESS_LENGTH, isAllowedChar } from './alphabet';
import { parsePattern } from './grammar';

/** One entry per position: '' for any character, else one allowed character. */
export type Cells = string[];

export interface SearchFormats {
  mask: boolean;
  prefix: boolean;
  suffix: boolean;
  contains: boolean;
}

export function cellsFromMask(mask: string): Cells {
  const padded = (mask + '*'.repeat(ADDRESS_LENGTH)).slice(0, ADDRESS_LENGTH);
  const cells: Cells = [];
  for (let i = 0; i < ADDRESS_LENGTH; i += 1) {
    const c = padded[i];
    cells.push(i === 0 ? 'U' : i === 1 ? 'Q' : isAllowedChar(c) ? c : '');
  }
  return cells;
}

export function maskFromCells(cells: Cells): string {
  let mask = 'UQ';
  for (let i = 2; i < ADDRESS_LENGTH; i += 1) {
    const c = cells[i] ?? '';
    mask += isAllowedChar(c) ? c : '*';
  }
  return mask;
}

export function leadingRun(cells: Cells): string {
  let run = '';
  for (let i = 2; i < ADDRESS_LENGTH && cells[i]; i += 1) run += cells[i];
  return run;
}

export function trailingRun(cells: Cells): string {
  let start = ADDRESS_LENGTH;
  while (start > 2 && cells[start - 1]) start -= 1;
  return cells.slice(start, ADDRESS_LENGTH).join('');
}

/** Fixed positions after "UQ"; infinity for a mask that does not parse. */
export function fixedCellCount(mask: string): number {
  const positions = parsePattern(mask, true);
  if (positions === null) return Infinity;
  return positions.slice(2).filter((p) => !p.any).length;
}

export function detectSearchFormats(cells: Cells): SearchFormats {
  const fixed = cells.slice(2, ADDRESS_LENGTH).filter((c) => c).length;
  if (fixed === 0) return { mask: false, prefix: false, suffix: false, contains: false };
  const p = leadingRun(cells).length;
  const s = trailingRun(cells).length;
  const prefix = p > 0 && p === fixed && s !== fixed;
  const suffix = s > 0 && s === fixed && p !== fixed;
  return { mask: !prefix && !suffix, prefix, suffix, contains: false };
}

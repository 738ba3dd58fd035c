// Pool entries, the user's unit of input, and the search targets they turn into.
import type { PatternMode, PatternTargetInput } from '../records';
import { EMPTY_MASK } from './alphabet';
import {
  cellsFromMask, detectSearchFormats, fixedCellCount, leadingRun, maskFromCells, trailingRun,
  type SearchFormats,
} from './cells';
import { expandPatternAlternatives, isValidPattern, parsePattern, splitPatternLines } from './grammar';
import { normalizePattern } from './normalize';
import { expandVisualSimilar } from './visual';

export interface PoolTarget {
  id: string;
  input: string;
  searchFormats: SearchFormats;
  containsManuallyEnabled: boolean;
  caseSensitive: boolean;
  visualSimilar: boolean;
}

export interface SearchTarget {
  id: string;
  poolIndex: number;
  labelEn: string;
  labelRu: string;
  pattern: string;
  patternMode: PatternMode;
  caseSensitive: boolean;
  descriptionEn: string;
  descriptionRu: string;
}

let poolEntryCounter = 0;

/** A new pool entry. The counter rises for every entry, also one given an explicit id. */
export function createPoolTarget(init: Partial<PoolTarget> = {}): PoolTarget {
  poolEntryCounter += 1;
  const input = init.input ?? EMPTY_MASK;
  const searchFormats = init.searchFormats ?? detectSearchFormats(cellsFromMask(input));
  return {
    id: init.id ?? `pool-${poolEntryCounter}`,
    input,
    searchFormats,
    containsManuallyEnabled: init.containsManuallyEnabled ?? init.searchFormats?.contains ?? false,
    caseSensitive: init.caseSensitive ?? true,
    visualSimilar: init.visualSimilar ?? false,
  };
}

interface PlacementText {
  mode: PatternMode;
  labelEn: string;
  labelRu: string;
  descriptionEn: string;
  descriptionRu: string;
}

const PLACEMENTS: Record<PatternMode, PlacementText> = {
  MASK: {
    mode: 'MASK',
    labelEn: 'Advanced Mask',
    labelRu: 'Точная маска',
    descriptionEn: 'Fixed cells must match exactly at the selected address positions.',
    descriptionRu: 'Заполненные ячейки должны совпасть ровно в выбранных позициях адреса.',
  },
  SUFFIX: {
    mode: 'SUFFIX',
    labelEn: 'Ends With',
    labelRu: 'Заканчивается на',
    descriptionEn: 'The address must end with this text.',
    descriptionRu: 'Адрес должен заканчиваться этим текстом.',
  },
  PREFIX: {
    mode: 'PREFIX',
    labelEn: 'Starts After UQ',
    labelRu: 'Начинается после UQ',
    descriptionEn: 'The address keeps UQ and must continue with this text.',
    descriptionRu: 'Адрес сохраняет UQ и должен продолжаться этим текстом.',
  },
  CONTAINS: {
    mode: 'CONTAINS',
    labelEn: 'Contains',
    labelRu: 'Содержит',
    descriptionEn: 'The typed characters may appear anywhere after UQ.',
    descriptionRu: 'Введенные символы могут попасть в любую часть адреса после UQ.',
  },
};

function entryCells(entry: PoolTarget) {
  return cellsFromMask(entry.input.trim() === '' ? EMPTY_MASK : entry.input);
}

function hasAnyFormat(formats: SearchFormats | undefined): formats is SearchFormats {
  return !!formats && (formats.mask || formats.prefix || formats.suffix || formats.contains);
}

export function poolEntryTargets(entry: PoolTarget, poolIndex: number): SearchTarget[] {
  const cells = entryCells(entry);
  const plainMask = maskFromCells(cells);
  const fixed = fixedCellCount(plainMask);
  const lead = leadingRun(cells);
  const trail = trailingRun(cells);
  const typed = cells.slice(2).filter((c) => c).join('');
  const formats = hasAnyFormat(entry.searchFormats) ? entry.searchFormats : detectSearchFormats(cells);

  const wanted: Array<[PatternMode, string]> = [];
  if (formats.mask && fixed > 0) wanted.push(['MASK', plainMask]);
  if (formats.suffix && trail) wanted.push(['SUFFIX', trail]);
  if (formats.prefix && lead) wanted.push(['PREFIX', lead]);
  if (formats.contains && typed) wanted.push(['CONTAINS', typed]);

  const targets: SearchTarget[] = [];
  for (const [mode, raw] of wanted) {
    const expanded = entry.visualSimilar ? expandVisualSimilar(raw, mode) : raw;
    const pattern = normalizePattern(expanded, mode);
    if (!isValidPattern(pattern, mode, entry.caseSensitive)) continue;
    const text = PLACEMENTS[mode];
    targets.push({
      id: entry.id,
      poolIndex,
      labelEn: text.labelEn,
      labelRu: text.labelRu,
      pattern,
      patternMode: mode,
      caseSensitive: entry.caseSensitive,
      descriptionEn: text.descriptionEn,
      descriptionRu: text.descriptionRu,
    });
  }
  return targets;
}

function targetKey(target: SearchTarget): string {
  return [target.id, target.patternMode, String(target.caseSensitive), target.pattern].join(':');
}

export function collectSearchTargets(pool: PoolTarget[]): SearchTarget[] {
  const seen = new Set<string>();
  const result: SearchTarget[] = [];
  pool.forEach((entry, index) => {
    for (const target of poolEntryTargets(entry, index)) {
      if (!isValidPattern(target.pattern, target.patternMode, target.caseSensitive)) continue;
      const key = targetKey(target);
      if (seen.has(key)) continue;
      seen.add(key);
      result.push(target);
    }
  });
  return result;
}

/** An entry is active when its plain mask fixes at least one cell after "UQ". */
export function isActivePoolEntry(entry: PoolTarget): boolean {
  return fixedCellCount(maskFromCells(entryCells(entry))) > 0;
}

/** The `usedSymbols` number stored with a found seed. */
export function countUsedSymbols(pattern: string, mode: PatternMode): number {
  const lines = splitPatternLines(pattern);
  if (lines.length > 1) return Math.max(...lines.map((line) => countUsedSymbols(line, mode)));
  const expansions = expandPatternAlternatives(lines[0] ?? pattern.trim());
  if (expansions === null) return Infinity;
  return Math.max(
    ...expansions.map((expansion) => {
      if (mode === 'MASK') return fixedCellCount(expansion);
      return parsePattern(expansion, true)?.length ?? Infinity;
    }),
  );
}

export function toPatternTargetInput(target: SearchTarget): PatternTargetInput {
  return {
    id: target.id,
    pattern: target.pattern,
    patternMode: target.patternMode,
    caseSensitive: target.caseSensitive,
  };
}

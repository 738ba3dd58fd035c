// Expected full attempts before a match, on the model that every address character is uniform
// over the 64-character alphabet.
import type { BenchmarkRow, PatternMode } from '../records';
import { ADDRESS_ALPHABET } from '../pattern/alphabet';
import { formatDuration } from '../pattern/format';
import { expandPatternAlternatives, parsePattern, splitPatternLines, type PatternPosition } from '../pattern/grammar';
import type { SearchTarget } from '../pattern/targets';
import type { Language } from '../shell/i18n';

const ALPHABET_SIZE = ADDRESS_ALPHABET.length;

function positionCost(position: PatternPosition): number {
  if (position.any) return 1;
  return Math.max(1, ALPHABET_SIZE / position.chars.length);
}

function estimateExpansion(text: string, mode: PatternMode, caseSensitive: boolean): number {
  const positions = parsePattern(text, caseSensitive);
  if (positions === null) return Infinity;
  if (mode === 'MASK') {
    let product = 1;
    for (let i = 0; i < positions.length; i += 1) {
      const p = positions[i];
      if (p.any) continue;
      if (i === 0) {
        if (!p.chars.includes('U')) return Infinity;
      } else if (i === 1) {
        if (!p.chars.includes('Q')) return Infinity;
      } else {
        product *= positionCost(p);
      }
    }
    return product;
  }
  const product = positions.reduce((acc, p) => acc * positionCost(p), 1);
  if (mode === 'CONTAINS') {
    const places = Math.max(1, 47 - positions.length);
    return Math.max(1, product / places);
  }
  return product;
}

/** Chance of hitting any one of several independent parts, as expected attempts. */
export function combineAttempts(estimates: number[]): number {
  let sum = 0;
  for (const e of estimates) {
    if (Number.isFinite(e) && e > 0) sum += 1 / e;
  }
  return sum === 0 ? Infinity : 1 / Math.min(1, sum);
}

export function estimateAttempts(pattern: string, mode: PatternMode, caseSensitive: boolean): number {
  const lines = splitPatternLines(pattern);
  if (lines.length > 1) return combineAttempts(lines.map((line) => estimateAttempts(line, mode, caseSensitive)));
  const text = lines[0] ?? '';
  if (text.includes('(')) {
    const expansions = expandPatternAlternatives(text);
    if (expansions === null) return Infinity;
    return combineAttempts(expansions.map((e) => estimateExpansion(e, mode, caseSensitive)));
  }
  return estimateExpansion(text, mode, caseSensitive);
}

export function combineEstimates(targets: SearchTarget[]): number {
  return combineAttempts(targets.map((t) => estimateAttempts(t.pattern, t.patternMode, t.caseSensitive)));
}

export interface Difficulty {
  label: string;
  description: string;
}

const DIFFICULTIES: Array<{ upTo: number; en: Difficulty; ru: Difficulty }> = [
  {
    upTo: 64 ** 2,
    en: { label: 'Easy', description: 'This target has a broad match space. It should usually land quickly on this machine.' },
    ru: { label: 'Легко', description: 'У цели широкое пространство совпадений. Обычно она находится быстро на этой машине.' },
  },
  {
    upTo: 64 ** 3,
    en: { label: 'Medium', description: 'This is realistic for local generation. Lucky hits can arrive much earlier than the average.' },
    ru: { label: 'Средне', description: 'Это реалистично для локальной генерации. Удачная находка может прийти заметно раньше среднего.' },
  },
  {
    upTo: 64 ** 4,
    en: { label: 'Hard', description: 'Use multiple targets, contains mode, or visual groups to improve the discovery window.' },
    ru: { label: 'Сложно', description: 'Используй несколько целей, Contains или визуальные группы, чтобы уменьшить окно поиска.' },
  },
  {
    upTo: Infinity,
    en: { label: 'Extreme', description: 'The exact target space is very narrow. Consider Lucky mode, shorter text, or multiple acceptable variants.' },
    ru: { label: 'Экстремально', description: 'Точное пространство цели очень узкое. Рассмотри Lucky mode, более короткий текст или несколько допустимых вариантов.' },
  },
];

const INVALID: Record<Language, Difficulty> = {
  en: { label: 'Invalid', description: 'The current pattern cannot be analyzed. Check brackets, alternatives, and allowed address characters.' },
  ru: { label: 'Ошибка', description: 'Текущий паттерн нельзя проанализировать. Проверь скобки, альтернативы и допустимые символы адреса.' },
};

export function difficultyOf(attempts: number, language: Language): Difficulty {
  if (!Number.isFinite(attempts)) return INVALID[language];
  const level = DIFFICULTIES.find((d) => attempts <= d.upTo) ?? DIFFICULTIES[DIFFICULTIES.length - 1];
  return level[language];
}

/** A rough duration; the same English words in both languages. */
export function timeLabel(ms: number): string {
  if (!Number.isFinite(ms)) return 'Not enough data';
  const hours = ms / 3_600_000;
  if (hours > 720) return 'weeks+';
  if (hours > 72) return 'several days';
  if (hours > 24) return '1-3 days';
  if (hours > 6) return 'same day';
  if (hours > 1) return '1-6 hours';
  return formatDuration(Math.max(0, ms));
}

export const MIN_RATE = 30;

export interface EstimatePanel {
  /** Attempts per second the figures assume. */
  rate: number;
  /** Expected attempts to find any target not yet found. */
  averageAttempts: number;
  /** "Chance 50%": attempts after which a find is more likely than not. */
  chance50: number;
  /** "Find Any Avg". */
  findAnyAverage: string;
}

export function estimatePanel(
  targets: SearchTarget[],
  foundTargetIds: ReadonlySet<string>,
  attemptsPerSec: number,
  benchmark: BenchmarkRow[],
): EstimatePanel {
  const best = benchmark.reduce((m, row) => (Number.isFinite(row.attemptsPerSec) ? Math.max(m, row.attemptsPerSec) : m), 0);
  const rate = Math.max(Number.isFinite(attemptsPerSec) ? attemptsPerSec : 0, best, MIN_RATE);
  const remaining = targets.filter((t) => !foundTargetIds.has(t.id));
  const averageAttempts = targets.length === 0 ? Infinity : remaining.length === 0 ? 0 : combineEstimates(remaining);
  const chance50 = averageAttempts > 0 ? Math.ceil(averageAttempts * Math.LN2) : 0;
  const findAnyAverage = timeLabel(Number.isFinite(averageAttempts) ? (averageAttempts / rate) * 1000 : Infinity);
  return { rate, averageAttempts, chance50, findAnyAverage };
}

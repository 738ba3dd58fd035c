// Smart Suggestions: easier variants of the typed target, easiest first.
import type { PatternMode } from '../records';
import { cleanPatternText } from '../pattern/grammar';
import { expandVisualSimilar } from '../pattern/visual';
import type { Language } from '../shell/i18n';
import { estimateAttempts } from './estimate';

export type SearchMode = 'BALANCED' | 'AGGRESSIVE' | 'LUCKY';

export interface PatternSuggestion {
  title: string;
  description: string;
  pattern: string;
  mode: PatternMode;
  multiple: boolean;
  visualSimilar: boolean;
  caseSensitive: boolean;
  searchMode: SearchMode;
  estimatedAttempts: number;
}

type Texts = Record<Language, { title: string; description: string }>;

const KIND_TEXTS: Texts[] = [
  {
    en: { title: 'Shorter readable target', description: 'Drops the hardest tail characters while preserving the readable identity.' },
    ru: { title: 'Короче и быстрее', description: 'Убирает самые тяжелые хвостовые символы, сохраняя читаемую идею паттерна.' },
  },
  {
    en: { title: 'Contains anywhere', description: 'Matches the text anywhere after UQ instead of forcing exact prefix/suffix placement.' },
    ru: { title: 'Искать в любой позиции', description: 'Считает успехом совпадение в любом месте после UQ, а не только в строгом начале или конце.' },
  },
  {
    en: { title: 'Wildcard ending', description: 'Keeps the visible start but lets the last character vary.' },
    ru: { title: 'Свободный последний символ', description: 'Оставляет читаемую часть, но разрешает последнему символу быть любым.' },
  },
  {
    en: { title: 'Visual lookalikes', description: 'Accepts visually similar characters such as A/4, O/0, I/l/1.' },
    ru: { title: 'Визуально похожие символы', description: 'Принимает похожие символы вроде A/4, O/0, I/l/1.' },
  },
  {
    en: { title: 'Multiple acceptable variants', description: 'Treats several readable variants as success and adds their probabilities together.' },
    ru: { title: 'Несколько допустимых вариантов', description: 'Любой вариант из списка считается успехом, поэтому вероятности складываются.' },
  },
  {
    en: { title: 'Prefix pool', description: 'Uses grouped prefix alternatives like UQ(AI|AJ|AK) instead of one exact prefix.' },
    ru: { title: 'Группа префиксов', description: 'Использует варианты префикса вроде UQ(AI|AJ|AK), а не один строгий префикс.' },
  },
];

const MAX_SUGGESTIONS = 5;
const MAX_CASE_VARIANTS = 8;

function caseVariants(base: string): string[] {
  const variants = [base];
  const c = Math.min(4, base.length);
  for (let k = 0; k < 2 ** c && variants.length < MAX_CASE_VARIANTS; k += 1) {
    let text = '';
    for (let i = 0; i < base.length; i += 1) {
      const ch = base[i];
      text += i < c && (k >> i) & 1 ? ch.toUpperCase() : ch.toLowerCase();
    }
    if (!variants.includes(text)) variants.push(text);
  }
  return variants;
}

export function smartSuggestions(text: string, mode: PatternMode, caseSensitive: boolean, language: Language): PatternSuggestion[] {
  const g = cleanPatternText(text).replace(/^uq/i, '').replace(/[*[\]()|]/g, '').slice(0, 12);
  if (g.length === 0) return [];
  const b = g.slice(0, Math.min(4, g.length));
  const s = g.length > 4 ? g.slice(0, 4) : g.slice(0, Math.max(2, g.length - 1));
  const v = expandVisualSimilar(b, 'SUFFIX');
  const w = b.length >= 3 ? b.slice(0, -1) + '*' : b + '*';
  const q = caseVariants(b);
  const p = b.length >= 2 ? `UQ(${q.map((x) => x.slice(0, 2)).join('|')})` : `UQ${b}*`;
  const kindMode: PatternMode = mode === 'PREFIX' ? 'PREFIX' : 'SUFFIX';

  type Candidate = Omit<PatternSuggestion, 'title' | 'description' | 'estimatedAttempts'> & { kind: number };
  const candidates: Candidate[] = [];
  if (s.length > 0 && s !== b) {
    candidates.push({ kind: 0, pattern: s, mode: kindMode, caseSensitive: false, visualSimilar: false, multiple: false, searchMode: 'BALANCED' });
  }
  candidates.push(
    { kind: 1, pattern: b, mode: 'CONTAINS', caseSensitive: false, visualSimilar: false, multiple: false, searchMode: 'BALANCED' },
    { kind: 2, pattern: w, mode: kindMode, caseSensitive, visualSimilar: false, multiple: false, searchMode: 'BALANCED' },
    { kind: 3, pattern: v, mode: 'SUFFIX', caseSensitive: false, visualSimilar: true, multiple: false, searchMode: 'AGGRESSIVE' },
    { kind: 4, pattern: q.join('\n'), mode: 'SUFFIX', caseSensitive: false, visualSimilar: false, multiple: true, searchMode: 'LUCKY' },
    { kind: 5, pattern: p, mode: 'PREFIX', caseSensitive: false, visualSimilar: false, multiple: false, searchMode: 'LUCKY' },
  );

  return candidates
    .map(({ kind, ...rest }) => ({
      ...KIND_TEXTS[kind][language],
      ...rest,
      estimatedAttempts: estimateAttempts(rest.pattern, rest.mode, rest.caseSensitive),
    }))
    .filter((suggestion) => Number.isFinite(suggestion.estimatedAttempts))
    .sort((a, b2) => a.estimatedAttempts - b2.estimatedAttempts)
    .slice(0, MAX_SUGGESTIONS);
}

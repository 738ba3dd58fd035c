// Which leaderboard categories the tab offers and which one it shows.
import type { LeaderboardCategory, LeaderboardEntry } from '../account/accountRecords';

export const DEFAULT_CATEGORY_KEY = 'symbols_2';

/** The service's categories; without any, one "2 symbols" category with the top-level leaders. */
export function leaderboardCategories(categories: LeaderboardCategory[], leaders: LeaderboardEntry[]): LeaderboardCategory[] {
  if (categories.length > 0) return categories;
  return [{ key: DEFAULT_CATEGORY_KEY, labelEn: '2 symbols', labelRu: '2 символа', leaders }];
}

/** The selected key when it is offered, else the first category's. */
export function validCategoryKey(selected: string, categories: LeaderboardCategory[]): string {
  if (categories.some((c) => c.key === selected)) return selected;
  return categories[0]?.key ?? DEFAULT_CATEGORY_KEY;
}

export function shownCategory(selected: string, categories: LeaderboardCategory[]): LeaderboardCategory | null {
  return categories.find((c) => c.key === selected) ?? categories[0] ?? null;
}

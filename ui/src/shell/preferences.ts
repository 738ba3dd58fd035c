// Values the interface keeps in the web view's local storage.
import type { Language } from './i18n';

export type Theme = 'dark' | 'light';

export const LANGUAGE_KEY = 'corvanite-desktop-language';
export const THEME_KEY = 'corvanite-desktop-theme';
export const BENCHMARK_PROFILE_KEY = 'corvanite-desktop-benchmark-profile';
/** Read once by the vault layer, which takes these over and removes them. */
export const LEGACY_TOKEN_KEY = 'corvanite-desktop-token';
export const LEGACY_WALLET_KEY = 'corvanite-desktop-wallet';
export const LEGACY_SEEDS_KEY = 'corvanite-desktop-seeds';

/** The fastest benchmark row, saved for the next start; keys in this order. */
export interface BenchmarkProfile {
  threads: number;
  batchSize: number;
  attemptsPerSec: number;
  savedAt: string;
}

function storage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

function read(key: string): string | null {
  try {
    return storage()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

function write(key: string, value: string): void {
  try {
    storage()?.setItem(key, value);
  } catch {
    // Storage full or disabled: the choice then lasts only for this page.
  }
}

export function readLanguage(): Language {
  return read(LANGUAGE_KEY) === 'ru' ? 'ru' : 'en';
}

export function writeLanguage(language: Language): void {
  write(LANGUAGE_KEY, language);
}

export function readTheme(): Theme {
  return read(THEME_KEY) === 'light' ? 'light' : 'dark';
}

export function writeTheme(theme: Theme): void {
  write(THEME_KEY, theme);
}

export function writeBenchmarkProfile(profile: Omit<BenchmarkProfile, 'savedAt'>, savedAt = new Date()): void {
  const ordered: BenchmarkProfile = {
    threads: profile.threads,
    batchSize: profile.batchSize,
    attemptsPerSec: profile.attemptsPerSec,
    savedAt: savedAt.toISOString(),
  };
  write(BENCHMARK_PROFILE_KEY, JSON.stringify(ordered));
}

/** The stored profile as it was written, or null; the generator screen applies its own limits. */
export function readBenchmarkProfileText(): string | null {
  return read(BENCHMARK_PROFILE_KEY);
}

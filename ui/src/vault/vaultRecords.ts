// The records of the local vault and the JSON shapes they are stored in.
import type { PatternMode } from '../records';
import type { PoolTarget } from '../pattern/targets';

export const VAULT_FILE_NAME = 'corvanite.vault';
export const VAULT_CLIENT = 'corvanite-desktop';
export const PASSPHRASE_MINIMUM = 12;
export const SEED_LIST_LIMIT = 100;
export const TEMPLATE_LIMIT = 5;

export const TOKEN_RECORD = 'corvanite-desktop-token';
export const WALLET_RECORD = 'corvanite-desktop-wallet';
export const SEEDS_RECORD = 'corvanite-desktop-seeds';
export const TEMPLATES_RECORD = 'corvanite-desktop-pool-templates';

export type SyncStatus = 'pending' | 'synced' | 'failed';

/** One found wallet with its phrase; keys in their stored order. */
export interface SavedSeed {
  address: string;
  mnemonic: string[];
  attempts: number;
  elapsedMs: number;
  rawAttempts: number;
  workerId: number;
  walletId: number;
  pattern: string;
  patternMode: PatternMode;
  usedSymbols: number;
  targetId: string | null;
  syncStatus: SyncStatus;
  createdAt: string;
  lastSyncError?: string;
}

/** One saved target pool; keys in their stored order. */
export interface PoolTemplate {
  id: string;
  name: string;
  targets: PoolTarget[];
  createdAt: string;
  updatedAt: string;
}

/** A copy of a pool entry with its keys in stored order. */
export function copyPoolTarget(entry: PoolTarget): PoolTarget {
  return {
    id: entry.id,
    input: entry.input,
    searchFormats: {
      mask: entry.searchFormats.mask,
      prefix: entry.searchFormats.prefix,
      suffix: entry.searchFormats.suffix,
      contains: entry.searchFormats.contains,
    },
    containsManuallyEnabled: entry.containsManuallyEnabled,
    caseSensitive: entry.caseSensitive,
    visualSimilar: entry.visualSimilar,
  };
}

function createdTime(seed: Pick<SavedSeed, 'createdAt'>): number {
  const t = Date.parse(seed.createdAt);
  return Number.isFinite(t) ? t : 0;
}

/** Newest first; entries of equal time keep their order. */
export function sortNewestFirst<T extends Pick<SavedSeed, 'createdAt'>>(seeds: T[]): T[] {
  return [...seeds].sort((a, b) => createdTime(b) - createdTime(a));
}

/** A seed phrase as the user copies it: the words joined by single blanks. */
export function phraseText(seed: Pick<SavedSeed, 'mnemonic'>): string {
  return seed.mnemonic.join(' ');
}

// How finds become saved seeds, and how older plain copies are merged into the vault's list.
import type { FoundAddress, PatternMode } from '../records';
import { countUsedSymbols, type SearchTarget } from '../pattern/targets';
import { SEED_LIST_LIMIT, sortNewestFirst, type SavedSeed } from './vaultRecords';

/** The pattern a find is kept under; a find without a target keeps an empty one. */
export interface Attribution {
  pattern: string;
  patternMode: PatternMode;
  targetId: string | null;
}

export function attributionOf(target: SearchTarget | null, found: Pick<FoundAddress, 'targetId'>): Attribution {
  if (target) return { pattern: target.pattern, patternMode: target.patternMode, targetId: target.id };
  return { pattern: '', patternMode: 'SUFFIX', targetId: found.targetId ?? null };
}

export function savedSeedFromFound(found: FoundAddress, attribution: Attribution, now: Date): SavedSeed {
  const used = attribution.pattern === '' ? 0 : countUsedSymbols(attribution.pattern, attribution.patternMode);
  return {
    address: found.address,
    mnemonic: [...found.mnemonic],
    attempts: found.attempts,
    elapsedMs: found.elapsedMs,
    rawAttempts: found.rawAttempts,
    workerId: found.workerId,
    walletId: found.walletId,
    pattern: attribution.pattern,
    patternMode: attribution.patternMode,
    usedSymbols: Number.isFinite(used) ? used : 0,
    targetId: attribution.targetId,
    syncStatus: 'pending',
    createdAt: now.toISOString(),
  };
}

/**
 * The list after the finds not yet in it: new entries first in the finds' order, cut to the limit.
 * Answers null when nothing is new.
 */
export function addFinds(
  seeds: SavedSeed[],
  finds: FoundAddress[],
  attribute: (found: FoundAddress) => Attribution,
  now: Date,
): SavedSeed[] | null {
  const known = new Set(seeds.map((s) => s.address));
  const added: SavedSeed[] = [];
  for (const found of finds) {
    if (known.has(found.address)) continue;
    known.add(found.address);
    added.push(savedSeedFromFound(found, attribute(found), now));
  }
  if (added.length === 0) return null;
  return [...added, ...seeds].slice(0, SEED_LIST_LIMIT);
}

function isLegacySeed(value: unknown): value is SavedSeed {
  if (typeof value !== 'object' || value === null) return false;
  const v = value as Partial<SavedSeed>;
  return typeof v.address === 'string' && v.address.length > 0
    && Array.isArray(v.mnemonic) && v.mnemonic.length === 24 && v.mnemonic.every((w) => typeof w === 'string');
}

/** The usable entries of a plain local-storage copy; none when it is not a JSON array. */
export function parseLegacySeeds(text: string | null): SavedSeed[] {
  if (text === null) return [];
  try {
    const parsed: unknown = JSON.parse(text);
    return Array.isArray(parsed) ? parsed.filter(isLegacySeed) : [];
  } catch {
    return [];
  }
}

/** One entry per address, the vault's winning over a legacy one, newest first; nothing is cut. */
export function mergeSeedLists(vault: SavedSeed[], legacy: SavedSeed[]): SavedSeed[] {
  const byAddress = new Map<string, SavedSeed>();
  for (const seed of [...vault, ...legacy]) {
    if (!byAddress.has(seed.address)) byAddress.set(seed.address, seed);
  }
  return sortNewestFirst([...byAddress.values()]);
}

// What the generator screen computes from its form and the generator state on every change.
import type { FoundAddress, MinerConfig, PatternMode } from '../records';
import { EMPTY_MASK } from '../pattern/alphabet';
import { isValidPattern } from '../pattern/grammar';
import { buildMinerConfig } from '../pattern/minerConfig';
import {
  collectSearchTargets, countUsedSymbols, isActivePoolEntry, poolEntryTargets, type PoolTarget, type SearchTarget,
} from '../pattern/targets';
import { targetForFound } from '../estimates/preview';
import { filledPool } from './poolEditing';

export interface GeneratorForm {
  poolTargets: PoolTarget[];
  activePoolTargetId: string;
  threads: number;
  batchSize: number;
  powerPercent: number;
}

export interface DerivedForm {
  pool: PoolTarget[];
  active: PoolTarget;
  activeIndex: number;
  allTargets: SearchTarget[];
  activeTargets: SearchTarget[];
  foundIds: Set<string>;
  foundEntries: Set<number>;
  openTargets: SearchTarget[];
  primary: { pattern: string; mode: PatternMode; caseSensitive: boolean };
  ready: boolean;
  startConfig: MinerConfig;
  activeEntryCount: number;
  remaining: number;
}

export function deriveForm(form: GeneratorForm, found: FoundAddress[]): DerivedForm {
  const pool = filledPool(form.poolTargets);
  let activeIndex = pool.findIndex((e) => e.id === form.activePoolTargetId);
  if (activeIndex < 0) activeIndex = 0;
  const active = pool[activeIndex];
  const allTargets = collectSearchTargets(pool);
  const activeTargets = active ? poolEntryTargets(active, activeIndex) : [];

  const foundIds = new Set<string>();
  const foundEntries = new Set<number>();
  for (const record of found) {
    if (record.targetId) foundIds.add(record.targetId);
    const target = targetForFound(record, allTargets);
    if (target) {
      foundIds.add(target.id);
      foundEntries.add(target.poolIndex);
    }
  }
  const openTargets = allTargets.filter((t) => !foundEntries.has(t.poolIndex) && !foundIds.has(t.id));

  const primaryTarget = activeTargets[0] ?? allTargets[0] ?? null;
  const primary = primaryTarget
    ? { pattern: primaryTarget.pattern, mode: primaryTarget.patternMode, caseSensitive: primaryTarget.caseSensitive }
    : { pattern: EMPTY_MASK, mode: 'MASK' as PatternMode, caseSensitive: active?.caseSensitive ?? true };

  const largestUsed = allTargets.reduce((m, t) => Math.max(m, countUsedSymbols(t.pattern, t.patternMode)), 0);
  const ready = allTargets.length > 0
    && isValidPattern(primary.pattern, primary.mode, primary.caseSensitive)
    && Number.isFinite(largestUsed);

  const startConfig = buildMinerConfig(
    { threads: form.threads, batchSize: form.batchSize, powerPercent: form.powerPercent },
    primary,
    openTargets.length > 0 ? openTargets : allTargets,
  );

  const activeEntryCount = pool.filter(isActivePoolEntry).length;
  const foundActive = pool.filter((e, i) => isActivePoolEntry(e) && foundEntries.has(i)).length;
  const remaining = Math.max(0, activeEntryCount - foundActive);

  return {
    pool, active, activeIndex, allTargets, activeTargets, foundIds, foundEntries, openTargets, primary, ready,
    startConfig, activeEntryCount, remaining,
  };
}

/** The target a find is kept and highlighted under: its own, else the first target. */
export function attributedTarget(found: FoundAddress, allTargets: SearchTarget[]): SearchTarget | null {
  return targetForFound(found, allTargets) ?? allTargets[0] ?? null;
}

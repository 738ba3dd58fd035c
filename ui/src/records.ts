// Records exchanged with the native generator, keys in their wire order.

export type PatternMode = 'PREFIX' | 'SUFFIX' | 'CONTAINS' | 'MASK';

export const PATTERN_MODES: readonly PatternMode[] = ['PREFIX', 'SUFFIX', 'CONTAINS', 'MASK'];

export interface PatternTargetInput {
  id?: string | null;
  pattern: string;
  patternMode: PatternMode;
  caseSensitive: boolean;
}

export interface MinerConfig {
  pattern: string;
  patternMode: PatternMode;
  caseSensitive: boolean;
  targets?: PatternTargetInput[];
  threads?: number;
  batchSize?: number;
  powerPercent?: number;
  emitIntervalMs?: number;
}

export interface MiningStats {
  running: boolean;
  paused: boolean;
  rawAttempts: number;
  basicAttempts: number;
  fullAttempts: number;
  rawPerSec: number;
  attemptsPerSec: number;
  elapsedMs: number;
  threads: number;
  batchSize: number;
  powerPercent: number;
  cpuUsage: number | null;
  cpuBrand: string;
  lastError: string | null;
}

export interface FoundAddress {
  address: string;
  mnemonic: string[];
  targetId?: string | null;
  foundTargets?: number;
  totalTargets?: number;
  attempts: number;
  rawAttempts: number;
  elapsedMs: number;
  workerId: number;
  walletId: number;
}

export interface BenchmarkRow {
  threads: number;
  batchSize: number;
  rawAttempts: number;
  basicAttempts: number;
  fullAttempts: number;
  rawPerSec: number;
  attemptsPerSec: number;
  elapsedMs: number;
}

export const emptyMiningStats: Readonly<MiningStats> = Object.freeze({
  running: false,
  paused: false,
  rawAttempts: 0,
  basicAttempts: 0,
  fullAttempts: 0,
  rawPerSec: 0,
  attemptsPerSec: 0,
  elapsedMs: 0,
  threads: 0,
  batchSize: 0,
  powerPercent: 100,
  cpuUsage: null,
  cpuBrand: '',
  lastError: null,
});

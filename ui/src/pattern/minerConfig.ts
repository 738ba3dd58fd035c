import type { MinerConfig, PatternMode } from '../records';
import { toPatternTargetInput, type SearchTarget } from './targets';

export interface MinerFormValues {
  threads: number;
  batchSize: number;
  powerPercent: number;
}

export interface PrimaryPattern {
  pattern: string;
  mode: PatternMode;
  caseSensitive: boolean;
}

export const EMIT_INTERVAL_MS = 500;

// A mask that only fixes its end is the same search as a suffix, and the suffix is cheaper to match.
const MASK_WITH_TAIL_ONLY = /^UQ\*+([^*]+)$/;

export function buildMinerConfig(form: MinerFormValues, primary: PrimaryPattern, targets: SearchTarget[]): MinerConfig {
  let pattern = primary.pattern;
  let patternMode = primary.mode;
  if (patternMode === 'MASK') {
    const tail = MASK_WITH_TAIL_ONLY.exec(pattern);
    if (tail) {
      pattern = tail[1];
      patternMode = 'SUFFIX';
    }
  }
  return {
    pattern,
    patternMode,
    caseSensitive: primary.caseSensitive,
    targets: targets.map(toPatternTargetInput),
    threads: form.threads,
    batchSize: form.batchSize,
    powerPercent: form.powerPercent,
    emitIntervalMs: EMIT_INTERVAL_MS,
  };
}

// The saved fastest benchmark row, read once when the generator screen is built.
import { clampInt } from '../pattern/format';
import { readBenchmarkProfileText, type BenchmarkProfile } from '../shell/preferences';

export const BATCH_MAX = 32768;

/** The stored profile within this machine's limits, or null when it is missing or not usable. */
export function parseBenchmarkProfile(text: string | null, processors: number, now = new Date()): BenchmarkProfile | null {
  if (text === null) return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof value !== 'object' || value === null) return null;
  const v = value as Record<string, unknown>;
  const finite = (x: unknown): x is number => typeof x === 'number' && Number.isFinite(x);
  if (!finite(v.threads) || !finite(v.batchSize) || !finite(v.attemptsPerSec)) return null;
  return {
    threads: clampInt(v.threads, 1, processors),
    batchSize: clampInt(v.batchSize, 1, BATCH_MAX),
    attemptsPerSec: Math.max(0, v.attemptsPerSec),
    savedAt: typeof v.savedAt === 'string' ? v.savedAt : now.toISOString(),
  };
}

export function readBenchmarkProfile(processors: number): BenchmarkProfile | null {
  return parseBenchmarkProfile(readBenchmarkProfileText(), processors);
}

/** Workers to start with: the logical processors minus a few kept back for the rest of the machine. */
export function defaultThreadCount(logicalProcessors: number | undefined): number {
  const reported = logicalProcessors !== undefined && Number.isFinite(logicalProcessors) && logicalProcessors > 0
    ? Math.floor(logicalProcessors)
    : 4;
  const n = Math.max(1, reported);
  const keptBack = n >= 8 ? 2 : n >= 3 ? 1 : 0;
  return Math.max(1, n - keptBack);
}

export function browserLogicalProcessors(): number | undefined {
  return typeof navigator === 'undefined' ? undefined : navigator.hardwareConcurrency || undefined;
}

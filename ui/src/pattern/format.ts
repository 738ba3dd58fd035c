// Display and input helpers shared by the screens.

const numberFormats = new Map<number, Intl.NumberFormat>();

export function formatNumber(x: number, digits = 0): string {
  if (!Number.isFinite(x)) return '0';
  let format = numberFormats.get(digits);
  if (!format) {
    format = new Intl.NumberFormat('en-US', { minimumFractionDigits: 0, maximumFractionDigits: digits });
    numberFormats.set(digits, format);
  }
  return format.format(x);
}

export function formatDuration(ms: number): string {
  const s = Number.isFinite(ms) && ms > 0 ? Math.floor(ms / 1000) : 0;
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  const sec = s % 60;
  if (h > 0) return `${h}h ${m}m ${sec}s`;
  if (m > 0) return `${m}m ${sec}s`;
  return `${sec}s`;
}

export function shortAddress(address: string): string {
  if (address.length <= 14) return address;
  return `${address.slice(0, 6)}...${address.slice(-6)}`;
}

export function clampInt(value: number, low: number, high: number): number {
  if (!Number.isFinite(value)) return low;
  return Math.min(high, Math.max(low, Math.round(value)));
}

/** Logical processors minus those kept back for the rest of the machine. */
export function recommendedThreads(n: number, max: number): number {
  const keptBack = n >= 8 ? 2 : n >= 3 ? 1 : 0;
  return Math.max(1, Math.min(max, n - keptBack));
}

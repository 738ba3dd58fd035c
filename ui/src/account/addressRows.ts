// The "Generated Addresses" list: the synced rows and the seeds kept only on this device, merged.
import type { SavedSeed } from '../vault/vaultRecords';
import type { SyncedAddress } from './accountRecords';

export interface AddressRow {
  id: string;
  address: string;
  patternMode: string;
  marker: 'local' | null;
  /** Decimal text. */
  attempts: string;
  durationMs: number;
  createdAt: string;
}

function time(row: AddressRow): number {
  const t = Date.parse(row.createdAt);
  return Number.isFinite(t) ? t : 0;
}

function decimalText(value: unknown): string {
  if (typeof value === 'number' && Number.isFinite(value)) return BigInt(Math.trunc(value)).toString();
  return typeof value === 'string' ? value : '0';
}

/** Synced rows first of each address, then local seeds not synced; newest first. */
export function mergeAddressRows(synced: SyncedAddress[], seeds: SavedSeed[]): AddressRow[] {
  const rows: AddressRow[] = [];
  const seen = new Set<string>();
  for (const item of synced) {
    if (seen.has(item.address)) continue;
    seen.add(item.address);
    rows.push({
      id: item.id,
      address: item.address,
      patternMode: item.patternMode,
      marker: null,
      attempts: decimalText(item.attempts),
      durationMs: item.durationMs,
      createdAt: item.createdAt,
    });
  }
  for (const seed of seeds) {
    if (seen.has(seed.address)) continue;
    seen.add(seed.address);
    rows.push({
      id: `local-${seed.address}`,
      address: seed.address,
      patternMode: seed.patternMode,
      marker: 'local',
      attempts: decimalText(seed.attempts),
      durationMs: seed.elapsedMs,
      createdAt: seed.createdAt,
    });
  }
  return rows
    .map((row, index) => ({ row, index }))
    .sort((a, b) => time(b.row) - time(a.row) || a.index - b.index)
    .map(({ row }) => row);
}

const grouped = new Intl.NumberFormat('en-US', { maximumFractionDigits: 0 });

/** A decimal count with thousands separators, exact also beyond what a double holds. */
export function formatAttempts(text: string): string {
  const trimmed = text.trim();
  if (/^\d+$/.test(trimmed)) return grouped.format(BigInt(trimmed));
  const value = Number(trimmed);
  return Number.isFinite(value) ? grouped.format(value) : '0';
}

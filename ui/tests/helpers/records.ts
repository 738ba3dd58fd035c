import type { FoundAddress } from '../../src/records';

/** A found record whose phrase words name the address, so a test can tell phrases apart. */
export function foundRecord(address: string, extra: Partial<FoundAddress> = {}): FoundAddress {
  return {
    address,
    mnemonic: Array.from({ length: 24 }, (_, i) => `word${i}x${address.slice(-4)}`),
    targetId: null,
    foundTargets: 1,
    totalTargets: 1,
    attempts: 1000,
    rawAttempts: 256000,
    elapsedMs: 2500,
    workerId: 0,
    walletId: 2147483409,
    ...extra,
  };
}

/** A 48-character address that ends with the given text. */
export function addressEndingWith(tail: string, fill = 'A'): string {
  return ('UQ' + fill.repeat(46 - tail.length) + tail).slice(0, 48);
}

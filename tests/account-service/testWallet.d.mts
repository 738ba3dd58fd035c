import type { TestWallet } from './server.mjs';

export const TEST_WALLET_SEED: string;
export function createTestWallet(seedHex?: string): TestWallet;

import { existsSync, readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { loadMnemonicWordList } from '../src/ton/loadTonLibrary';

// The native suites' copy of the standard list, kept in the repository's test data.
const REFERENCE = resolve(__dirname, '../../tests/data/bip39-english.txt');

describe('the TON mnemonic word list', () => {
  it('is the 2048-word BIP-39 English list in its standard order', async () => {
    expect(existsSync(REFERENCE), `reference list missing at ${REFERENCE}`).toBe(true);
    const reference = readFileSync(REFERENCE, 'utf8').split('\n').map((w) => w.trim()).filter(Boolean);
    const words = await loadMnemonicWordList();
    expect(reference).toHaveLength(2048);
    expect(words).toEqual(reference);
    expect([words[0], words[2047]]).toEqual(['abandon', 'zoo']);
  });
});

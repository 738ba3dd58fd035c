// The generator screen's flows against the real native commands and vault of the headless host: a
// search for a one-character suffix, its find saved in the vault file, the phrase checked by the
// independent derivation tool; pause, resume, power and stop of a long search; the vault's password
// change, its reopening by a second host and its reset.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { mnemonicWordList } from '@ton/crypto';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { bootstrap } from '../src/boot';
import { GeneratorScreenStore } from '../src/generator/generatorScreenStore';
import { GeneratorStore } from '../src/store/generatorStore';
import { VaultController } from '../src/vault/vaultController';
import { VaultLayer } from '../src/vault/vaultLayer';
import { FakeBridge } from '../tests/helpers/fakeBridge';
import { HostBridge } from './hostBridge';
import { sleep } from './webdriver';

const root = resolve(fileURLToPath(new URL('.', import.meta.url)), '..', '..');
const host = process.env.CORVANITE_COMMAND_HOST ?? join(root, 'build', 'tools', 'command-host', 'command-host');
const deriveAddress = process.env.CORVANITE_DERIVE_ADDRESS ?? join(root, 'build', 'tools', 'derive-address', 'derive-address');
const missing = [
  !existsSync(host) && `the command host ${host} is not built`,
  !existsSync(deriveAddress) && `the derivation tool ${deriveAddress} is not built`,
].filter(Boolean) as string[];
if (missing.length > 0) console.warn(`host tests skipped: ${missing.join('; ')}`);

async function until<T>(what: string, probe: () => T | null | undefined | false | Promise<T | null | undefined | false>, timeoutMs = 30000): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

describe.skipIf(missing.length > 0)('the generator screen on the native commands', () => {
  let home: string;
  let bridge: HostBridge;
  let store: GeneratorStore;
  let vault: VaultController;
  let screen: GeneratorScreenStore;
  const messages: string[] = [];
  const hooks = { language: () => 'en' as const, setMessage: (m: string | null) => { if (m) messages.push(m); }, setTab: () => {} };

  const appData = (file: string) => join(home, 'data', 'com.corvanite.address-generator', file);

  // A host on the test's own app data; only the window's commands are stood in for.
  function startHost(): HostBridge {
    const window = new FakeBridge(true).answer('plugin:window|request_user_attention', () => null);
    return new HostBridge(host, { ...process.env, HOME: home, XDG_DATA_HOME: join(home, 'data') }, window);
  }

  beforeAll(async () => {
    home = mkdtempSync(join(tmpdir(), 'corvanite-host-'));
    bridge = startHost();
    store = new GeneratorStore({ bridge, logicalProcessors: 2 });
    vault = new VaultController({ vault: new VaultLayer(bridge), generator: store, storage: null });
    screen = new GeneratorScreenStore({ generator: store, vault, processors: 2, profile: null });
    vault.bindFrame(hooks);
    screen.bindFrame(hooks);
    store.subscribe(() => screen.onFoundList(store.getState().found));
    await bootstrap({ bridge, store, log: () => {}, loadWordList: async () => [...mnemonicWordList] });
    expect(store.getState().initializedWords).toBe(2048);
    await vault.start();
    expect(vault.getState().exists).toBe(false);
    vault.setPassphrase('host test passphrase');
    await vault.unlock();
    expect(vault.getState().unlocked).toBe(true);
    expect(messages).toContain('Local vault created. Connect wallet in the app.');
    expect(existsSync(appData('corvanite.vault'))).toBe(true);
  }, 60000);

  afterAll(async () => {
    await bridge?.close();
    if (home) rmSync(home, { recursive: true, force: true });
  });

  it('finds a one-character suffix, saves it, and its phrase re-derives to the address', async () => {
    screen.pasteCell(0, 47, 'A');
    await screen.start();
    expect(messages).toContain('Search started. Local workers are warming up.');
    const record = await until('a find', () => store.getState().found[0]);
    expect(record.address).toMatch(/^UQ[A-D][A-Za-z0-9_-]{44}A$/);
    expect(record.mnemonic).toHaveLength(24);
    const derived = spawnSync(deriveAddress, [], { input: `${record.mnemonic.join(' ')}\n`, encoding: 'utf8' });
    expect(derived.stdout.trim()).toBe(`pass ${record.address}`);

    const seeds = vault.getState().seeds;
    expect(seeds.map((s) => [s.address, s.pattern, s.patternMode, s.usedSymbols])).toEqual([[record.address, 'A', 'SUFFIX', 1]]);
    expect(seeds[0].mnemonic).toEqual(record.mnemonic);
    expect(screen.getState().foundDialogAddress).toBe(record.address);
    expect(messages).toContain(`Address found: ${record.address.slice(0, 6)}...${record.address.slice(-6)}.`);
    await until('the search to end', async () => {
      await store.refreshStats();
      return !store.getState().stats.running;
    });
  }, 60000);

  it('pauses, resumes, changes the power of and stops a long search', async () => {
    screen.closeFoundDialog();
    screen.pasteCell(0, 40, 'ZZZZZZZZ');
    await screen.start();
    await until('raw attempts', () => store.getState().stats.rawAttempts > 0);
    await store.pause();
    expect(store.getState().stats.paused).toBe(true);
    await store.resume();
    expect(store.getState().stats.paused).toBe(false);
    screen.setPower(45);
    await sleep(300);
    expect(store.getState().stats.powerPercent).toBe(45);
    await store.stop();
    await until('the search to stop', () => !store.getState().stats.running);
    expect(bridge.commands).toContain('set_mining_power');
  }, 60000);

  it('changes the vault password, and a second host opens the file only with the new one', async () => {
    const address = vault.getState().seeds[0].address;
    vault.openChangeDialog();
    vault.setNewPassword('a changed host passphrase', 'a changed host passphrase');
    await vault.changePassword();
    expect(messages.at(-1)).toBe('Vault password changed. Seed phrases stayed in the local vault.');
    expect(existsSync(appData('corvanite.vault.backup'))).toBe(false);
    await vault.lock();
    expect(await bridge.close()).toBe(0);

    const again = startHost();
    try {
      const generator = new GeneratorStore({ bridge: again, logicalProcessors: 2 });
      const reopened = new VaultController({ vault: new VaultLayer(again), generator, storage: null });
      reopened.bindFrame(hooks);
      await reopened.start();
      expect(reopened.getState().exists).toBe(true);
      reopened.setPassphrase('host test passphrase');
      await reopened.unlock();
      expect(reopened.getState().unlocked).toBe(false);
      expect(messages.at(-1)).toBe('wrong password, or the vault file is damaged');
      reopened.setPassphrase('a changed host passphrase');
      await reopened.unlock();
      expect(reopened.getState().unlocked).toBe(true);
      expect(reopened.getState().seeds.map((s) => s.address)).toEqual([address]);

      await reopened.reset();
      expect(reopened.getState()).toMatchObject({ unlocked: false, exists: false, seeds: [] });
      expect(await again.invoke('secure_vault_exists')).toBe(false);
    } finally {
      expect(await again.close()).toBe(0);
    }
  }, 240000);  // some ten vault writes and opens, each a scrypt at the work factor the vault ships with
});

// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import { emptyMiningStats } from '../src/records';
import { LEGACY_SEEDS_KEY, LEGACY_TOKEN_KEY, LEGACY_WALLET_KEY } from '../src/shell/preferences';
import { GeneratorStore } from '../src/store/generatorStore';
import type { Attribution } from '../src/vault/seedList';
import { VaultController } from '../src/vault/vaultController';
import { PASSPHRASE_TOO_SHORT, VAULT_LOCKED, VaultLayer } from '../src/vault/vaultLayer';
import { validateNewVaultPassword } from '../src/vault/vaultPassword';
import {
  SEEDS_RECORD, TEMPLATES_RECORD, TOKEN_RECORD, VAULT_CLIENT, WALLET_RECORD, type PoolTemplate, type SavedSeed,
} from '../src/vault/vaultRecords';
import { FakeBridge } from './helpers/fakeBridge';
import { FakeVaultDisk } from './helpers/fakeVaultPlugin';
import { addressEndingWith, foundRecord } from './helpers/records';

const OLD = 'correct horse battery';
const NEW = 'a much longer new secret';
const attribution: Attribution = { pattern: 'A', patternMode: 'SUFFIX', targetId: 'pool-1' };

function setUp(options: { inShell?: boolean; running?: boolean } = {}) {
  const disk = new FakeVaultDisk();
  let running = options.running ?? false;
  const bridge = disk.install(new FakeBridge(options.inShell ?? true))
    .answer('stop_mining', () => { running = false; return null; })
    .answer('mining_stats', () => ({ ...emptyMiningStats, running }));
  const generator = new GeneratorStore({ bridge, logicalProcessors: 4 });
  if (running) generator.setStats({ ...emptyMiningStats, running: true });
  const failures: unknown[] = [];
  const controller = new VaultController({
    vault: new VaultLayer(bridge), generator, storage: localStorage, reportFailure: (f) => failures.push(f),
    now: () => new Date('2026-12-15T06:00:00.000Z'),
  });
  const messages: string[] = [];
  const tabs: string[] = [];
  let language: 'en' | 'ru' = 'en';
  controller.bindFrame({
    language: () => language,
    setMessage: (m) => { if (m !== null) messages.push(m); },
    setTab: (t) => tabs.push(t),
  });
  const unlockWith = async (passphrase: string) => {
    controller.setPassphrase(passphrase);
    await controller.unlock();
  };
  return {
    disk, bridge, generator, controller, messages, tabs, failures, unlockWith,
    setLanguage: (l: 'en' | 'ru') => { language = l; },
    last: () => messages[messages.length - 1],
  };
}

function seed(address: string, createdAt: string, extra: Partial<SavedSeed> = {}): SavedSeed {
  const r = foundRecord(address);
  return {
    address, mnemonic: r.mnemonic, attempts: 1, elapsedMs: 1, rawAttempts: 1, workerId: 0, walletId: 2147483409,
    pattern: 'A', patternMode: 'SUFFIX', usedSymbols: 1, targetId: null, syncStatus: 'pending', createdAt, ...extra,
  };
}

const flush = () => new Promise((r) => setTimeout(r, 0));

beforeEach(() => localStorage.clear());

describe('unlock or create', () => {
  it('refuses a passphrase of 11 characters with blanks around it before any plugin call', async () => {
    const s = setUp();
    await s.unlockWith('  abcdefghijk  ');
    expect(s.last()).toBe(PASSPHRASE_TOO_SHORT);
    expect(s.bridge.commands().filter((c) => c.startsWith('plugin:'))).toEqual([]);
    expect(s.controller.getState().unlocked).toBe(false);
    expect(s.controller.getState().passphrase).toBe('  abcdefghijk  ');
  });

  it('takes 12 characters with blanks around them, trimmed, and creates the file at once', async () => {
    const s = setUp();
    await s.controller.start();
    expect(s.controller.getState().exists).toBe(false);
    await s.unlockWith('  abcdefghijkl  ');
    const init = s.bridge.calls.find((c) => c.cmd === 'plugin:vault|initialize');
    expect(init?.args).toEqual({ snapshotPath: '/appdata/corvanite.vault', password: 'abcdefghijkl' });
    expect(s.bridge.commands()).toContain('plugin:vault|create_client');
    expect(s.disk.vault?.clients.has(VAULT_CLIENT)).toBe(true);
    expect(s.last()).toBe('Local vault created. Connect wallet in the app.');
    expect(s.controller.getState()).toMatchObject({ unlocked: true, exists: true, passphrase: '' });
  });

  it('reports a wrong passphrase, stays locked and leaves the file as it was', async () => {
    const s = setUp();
    await s.unlockWith(OLD);
    await s.controller.vault.writeVaultJson(SEEDS_RECORD, [seed(addressEndingWith('A'), '2026-01-01T00:00:00.000Z')]);
    await s.controller.lock();
    const before = JSON.stringify([...s.disk.vault!.clients.get(VAULT_CLIENT)!]);
    await s.controller.start();
    await s.unlockWith('not the right passphrase');
    expect(s.last()).toBe('invalid vault password');
    expect(s.controller.getState()).toMatchObject({ unlocked: false, passphrase: 'not the right passphrase', unlocking: false });
    expect(JSON.stringify([...s.disk.vault!.clients.get(VAULT_CLIENT)!])).toBe(before);
    await s.unlockWith(OLD);
    expect(s.last()).toBe('Local vault unlocked. Connect wallet in the app.');
    expect(s.controller.getState().seeds).toHaveLength(1);
  });

  it('leaves nothing open when the unlock fails after the snapshot was loaded', async () => {
    const s = setUp();
    s.disk.failing.set('plugin:vault|get_store_record', 'damaged record');
    await s.unlockWith(OLD);
    expect(s.last()).toBe('damaged record');
    expect(s.controller.getState().unlocked).toBe(false);
    expect(s.controller.vault.isOpen).toBe(false);
    await expect(s.controller.vault.writeVaultText(SEEDS_RECORD, '[]')).rejects.toThrow(VAULT_LOCKED);
  });

  it('drops a wallet record that has no session token, and shows a wallet when one exists', async () => {
    const s = setUp();
    await s.unlockWith(OLD);
    await s.controller.vault.writeVaultText(WALLET_RECORD, 'UQwallet');
    await s.controller.lock();
    await s.unlockWith(OLD);
    expect(s.controller.getState().wallet).toBeNull();
    expect(s.disk.record(VAULT_CLIENT, WALLET_RECORD)).toBeNull();

    await s.controller.vault.writeVaultText(WALLET_RECORD, 'UQwallet');
    await s.controller.vault.writeVaultText(TOKEN_RECORD, 'token-1');
    await s.controller.lock();
    await s.unlockWith(OLD);
    expect(s.controller.getState().wallet).toBe('UQwallet');
    expect(s.last()).toBe('Local vault unlocked.');
  });

  it('merges the legacy seed list: 23 words dropped, the vault wins, newest first, the copy deleted', async () => {
    const s = setUp();
    const a = addressEndingWith('AAA');
    const b = addressEndingWith('BBB');
    const c = addressEndingWith('CCC');
    await s.unlockWith(OLD);
    await s.controller.vault.writeVaultJson(SEEDS_RECORD, [seed(a, '2026-03-01T00:00:00.000Z', { syncStatus: 'synced' })]);
    await s.controller.lock();
    const short = seed(c, '2026-09-01T00:00:00.000Z');
    short.mnemonic = short.mnemonic.slice(0, 23);
    localStorage.setItem(LEGACY_SEEDS_KEY, JSON.stringify([
      seed(a, '2026-12-01T00:00:00.000Z', { syncStatus: 'failed' }),
      seed(b, '2026-05-01T00:00:00.000Z'),
      short,
    ]));
    localStorage.setItem(LEGACY_WALLET_KEY, 'UQlegacy');
    await s.unlockWith(OLD);
    const seeds = s.controller.getState().seeds;
    expect(seeds.map((x) => [x.address, x.syncStatus])).toEqual([[b, 'pending'], [a, 'synced']]);
    expect(JSON.parse(s.disk.record(VAULT_CLIENT, SEEDS_RECORD)!)).toEqual(seeds);
    expect(localStorage.getItem(LEGACY_SEEDS_KEY)).toBeNull();
    expect(localStorage.getItem(LEGACY_WALLET_KEY)).toBeNull();
  });

  it('keeps a legacy copy that yields no entry, and deletes the legacy token at load', async () => {
    const s = setUp();
    localStorage.setItem(LEGACY_SEEDS_KEY, '{"not":"a list"}');
    localStorage.setItem(LEGACY_TOKEN_KEY, 'plain-token');
    await s.controller.start();
    expect(localStorage.getItem(LEGACY_TOKEN_KEY)).toBeNull();
    await s.unlockWith(OLD);
    expect(localStorage.getItem(LEGACY_SEEDS_KEY)).toBe('{"not":"a list"}');
    expect(s.controller.getState().seeds).toEqual([]);
  });

  it('serves from memory outside the shell, with the same passphrase rule', async () => {
    const s = setUp({ inShell: false });
    await s.unlockWith('short');
    expect(s.last()).toBe(PASSPHRASE_TOO_SHORT);
    await s.unlockWith(OLD);
    expect(s.controller.getState().unlocked).toBe(true);
    await s.controller.vault.writeVaultText(WALLET_RECORD, 'x');
    expect(await s.controller.vault.checkVaultExists()).toBe(true);
    await s.controller.lock();
    await expect(s.controller.vault.readVaultText(WALLET_RECORD)).rejects.toThrow(VAULT_LOCKED);
    expect(s.bridge.calls).toEqual([]);
  });
});

describe('records while locked or unlocked', () => {
  it('fails every record operation while locked', async () => {
    const s = setUp();
    await expect(s.controller.vault.readVaultText(SEEDS_RECORD)).rejects.toThrow(VAULT_LOCKED);
    await expect(s.controller.vault.writeVaultText(SEEDS_RECORD, '[]')).rejects.toThrow(VAULT_LOCKED);
    expect(await s.controller.tokens.getSessionToken()).toBeNull();
  });

  it('saves the snapshot after every write and removal, in UTF-8', async () => {
    const s = setUp();
    await s.unlockWith(OLD);
    const saves = s.disk.saves;
    await s.controller.vault.writeVaultText(WALLET_RECORD, 'кошелек');
    await s.controller.vault.removeVaultRecord(WALLET_RECORD);
    await s.controller.vault.writeVaultText(TOKEN_RECORD, 'ключ');
    expect(s.disk.saves).toBe(saves + 3);
    expect(s.disk.record(VAULT_CLIENT, TOKEN_RECORD)).toBe('ключ');
    expect(await s.controller.vault.readVaultJson(TOKEN_RECORD, 'fallback')).toBe('fallback');
  });
});

describe('saving finds', () => {
  it('keeps the newest 100 of 101 finds in a row', async () => {
    const s = setUp();
    await s.unlockWith(OLD);
    let found: ReturnType<typeof foundRecord>[] = [];
    for (let i = 0; i < 101; i += 1) {
      found = [foundRecord(addressEndingWith(String(i).padStart(3, '0'))), ...found];
      s.controller.saveFinds(found, () => attribution);
    }
    await flush();
    const seeds = s.controller.getState().seeds;
    expect(seeds).toHaveLength(100);
    expect(seeds[0].address).toBe(addressEndingWith('100'));
    expect(seeds.some((x) => x.address === addressEndingWith('000'))).toBe(false);
    expect(JSON.parse(s.disk.record(VAULT_CLIENT, SEEDS_RECORD)!)).toHaveLength(100);
  });

  it('saves two finds of one change, the newer first, and never the same address twice', async () => {
    const s = setUp();
    await s.unlockWith(OLD);
    const older = foundRecord(addressEndingWith('OLD'));
    const newer = foundRecord(addressEndingWith('NEW'), { targetId: 'pool-2' });
    const added = s.controller.saveFinds([newer, older], (f) => ({ ...attribution, targetId: f.targetId ?? null }));
    expect(added.map((x) => x.address)).toEqual([newer.address, older.address]);
    expect(s.controller.saveFinds([newer, older], () => attribution)).toEqual([]);
    await flush();
    const stored: SavedSeed[] = JSON.parse(s.disk.record(VAULT_CLIENT, SEEDS_RECORD)!);
    expect(stored.map((x) => x.address)).toEqual([newer.address, older.address]);
    expect(Object.keys(stored[0])).toEqual([
      'address', 'mnemonic', 'attempts', 'elapsedMs', 'rawAttempts', 'workerId', 'walletId', 'pattern',
      'patternMode', 'usedSymbols', 'targetId', 'syncStatus', 'createdAt',
    ]);
    expect(stored[0]).toMatchObject({
      mnemonic: newer.mnemonic, pattern: 'A', patternMode: 'SUFFIX', usedSymbols: 1, targetId: 'pool-2',
      syncStatus: 'pending', createdAt: '2026-12-15T06:00:00.000Z',
    });
  });

  it('keeps a find whose write failed and writes it at the next unlock', async () => {
    const s = setUp();
    await s.unlockWith(OLD);
    await s.controller.lock();
    const late = foundRecord(addressEndingWith('LATE'));
    s.controller.saveFinds([late], () => attribution);
    await flush();
    expect(s.failures).toHaveLength(1);
    await s.unlockWith(OLD);
    expect(s.controller.getState().seeds.map((x) => x.address)).toEqual([late.address]);
    expect(s.disk.record(VAULT_CLIENT, SEEDS_RECORD)).toContain(late.address);
  });

  it('deletes a seed from the list and the file', async () => {
    const s = setUp();
    await s.unlockWith(OLD);
    const a = foundRecord(addressEndingWith('A1'));
    const b = foundRecord(addressEndingWith('B1'));
    s.controller.saveFinds([a, b], () => attribution);
    await s.controller.deleteSeed(a.address);
    expect(s.last()).toBe('Seed phrase deleted from this device.');
    expect(JSON.parse(s.disk.record(VAULT_CLIENT, SEEDS_RECORD)!).map((x: SavedSeed) => x.address)).toEqual([b.address]);
  });
});

describe('lock and reset', () => {
  it('locks: the records stay on disk and return at the next unlock', async () => {
    const s = setUp();
    await s.unlockWith(OLD);
    s.controller.saveFinds([foundRecord(addressEndingWith('Z'))], () => attribution);
    await flush();
    await s.controller.lock();
    expect(s.last()).toBe('Local vault locked.');
    expect(s.tabs).toEqual(['account']);
    expect(s.controller.getState()).toMatchObject({ unlocked: false, seeds: [], templates: [] });
    expect(s.bridge.commands()).toContain('plugin:vault|destroy');
    await s.unlockWith(OLD);
    expect(s.controller.getState().seeds).toHaveLength(1);
  });

  it('stops a running search before a reset, then deletes the vault', async () => {
    const s = setUp({ running: true });
    await s.unlockWith(OLD);
    s.controller.openDeleteDialog();
    localStorage.setItem(LEGACY_SEEDS_KEY, '[]');
    await s.controller.reset();
    const cmds = s.bridge.commands();
    expect(cmds.indexOf('stop_mining')).toBeGreaterThanOrEqual(0);
    expect(cmds.indexOf('stop_mining')).toBeLessThan(cmds.indexOf('reset_secure_vault'));
    expect(s.disk.vault).toBeNull();
    expect(localStorage.getItem(LEGACY_SEEDS_KEY)).toBeNull();
    expect(s.controller.getState()).toMatchObject({ unlocked: false, exists: false, deleteDialogOpen: false });
    expect(s.last()).toBe('Local vault was reset. Create a new passphrase now.');
  });

  it('keeps the delete dialog open while the reset runs', async () => {
    const s = setUp();
    s.controller.openDeleteDialog();
    const running = s.controller.reset();
    s.controller.closeDeleteDialog();
    expect(s.controller.getState().deleteDialogOpen).toBe(true);
    await running;
  });
});

describe('change of password', () => {
  it('validates both fields trimmed, in both languages', () => {
    expect(validateNewVaultPassword('  abcdefghijk  ', 'abcdefghijk')).toMatchObject({ valid: false, en: 'Use at least 12 characters for the vault password.', ru: 'Пароль vault должен быть минимум 12 символов.' });
    expect(validateNewVaultPassword('abcdefghijkl', 'abcdefghijkm')).toMatchObject({ valid: false, en: 'Password confirmation does not match.' });
    expect(validateNewVaultPassword(' abcdefghijkl ', 'abcdefghijkl  ')).toEqual({ valid: true, passphrase: 'abcdefghijkl' });
  });

  it('re-encrypts every record under the new password', async () => {
    const s = setUp();
    await s.unlockWith(OLD);
    await s.controller.vault.writeVaultText(TOKEN_RECORD, 'token-1');
    await s.controller.vault.writeVaultText(WALLET_RECORD, 'UQwallet');
    s.controller.saveFinds([foundRecord(addressEndingWith('K'))], () => attribution);
    const template: PoolTemplate = { id: 't1', name: 'Pool 1', targets: [], createdAt: 'x', updatedAt: 'x' };
    s.controller.setTemplates([template]);
    await flush();
    s.controller.openChangeDialog();
    s.controller.setNewPassword(` ${NEW} `, NEW);
    await s.controller.changePassword();
    expect(s.last()).toBe('Vault password changed. Seed phrases stayed in the local vault.');
    expect(s.controller.getState()).toMatchObject({ unlocked: true, changeDialogOpen: false, newPassword: '', repeatPassword: '' });
    expect(s.disk.vault?.password).toBe(NEW);
    expect(s.disk.backup).toBeNull();
    await s.controller.lock();
    await s.unlockWith(OLD);
    expect(s.last()).toBe('invalid vault password');
    await s.unlockWith(NEW);
    expect(s.controller.getState().seeds).toHaveLength(1);
    expect(s.controller.getState().templates).toEqual([template]);
    expect(s.disk.record(VAULT_CLIENT, TOKEN_RECORD)).toBe('token-1');
    expect(s.controller.getState().wallet).toBe('UQwallet');
  });

  it('puts the old vault back when writing into the new one fails', async () => {
    const s = setUp();
    await s.unlockWith(OLD);
    s.controller.saveFinds([foundRecord(addressEndingWith('KEEP'))], () => attribution);
    await flush();
    const oldVault = JSON.stringify([...s.disk.vault!.clients.get(VAULT_CLIENT)!]);
    s.controller.openChangeDialog();
    s.controller.setNewPassword(NEW, NEW);
    // The new vault's first save (its creation) passes; the first record write fails.
    s.disk.failSaveAfter = s.disk.saves + 1;
    await s.controller.changePassword();
    s.disk.failSaveAfter = null;
    expect(s.last()).toBe('disk full The old vault was restored from backup. Unlock it with the old password.');
    expect(s.controller.getState()).toMatchObject({ unlocked: false, exists: true, seeds: [], changeDialogOpen: true, newPassword: NEW });
    expect(s.tabs).toContain('account');
    expect(s.disk.vault?.password).toBe(OLD);
    expect(JSON.stringify([...s.disk.vault!.clients.get(VAULT_CLIENT)!])).toBe(oldVault);
    expect(s.disk.backup).toBeNull();
    await s.unlockWith(OLD);
    expect(s.controller.getState().seeds.map((x) => x.address)).toEqual([addressEndingWith('KEEP')]);
  });

  it('says so in Russian, and refuses while locked', async () => {
    const s = setUp();
    s.setLanguage('ru');
    await s.controller.changePassword();
    expect(s.last()).toBe('Сначала открой локальный vault.');
    await s.unlockWith(OLD);
    s.controller.setNewPassword('short', 'short');
    await s.controller.changePassword();
    expect(s.last()).toBe('Пароль vault должен быть минимум 12 символов.');
    s.controller.setNewPassword(NEW, NEW);
    s.disk.failing.set('plugin:vault|initialize', '');
    await s.controller.changePassword();
    expect(s.last()).toBe('Не удалось изменить пароль. Старый vault восстановлен из backup.');
    expect(s.disk.vault?.password).toBe(OLD);
  });
});

describe('templates', () => {
  it('never writes more than 5', async () => {
    const s = setUp();
    await s.unlockWith(OLD);
    const make = (i: number): PoolTemplate => ({ id: `t${i}`, name: `Pool ${i}`, targets: [], createdAt: 'x', updatedAt: 'x' });
    s.controller.setTemplates([1, 2, 3, 4, 5, 6].map(make));
    await flush();
    expect(JSON.parse(s.disk.record(VAULT_CLIENT, TEMPLATES_RECORD)!)).toHaveLength(5);
    expect(s.controller.getState().templates.map((t) => t.id)).toEqual(['t1', 't2', 't3', 't4', 't5']);
  });
});


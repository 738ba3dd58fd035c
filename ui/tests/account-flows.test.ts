// The account flows of the frame against the local service: login, summary reuse and failures,
// address pages, leaderboard, expiry, logout and the upload of found seeds.
import { mnemonicWordList } from '@ton/crypto';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { createTestWallet } from '../../tests/account-service/testWallet.mjs';
import { AccountClient } from '../src/account/accountClient';
import { AccountController, SYNC_INTERVAL_MS } from '../src/account/accountController';
import {
  CANNOT_CONNECT, CHOOSE_WALLET, LOGGED_OUT, OLD_SESSION, SAVED_LOCALLY, SCAN_QR, SERVER_UNAVAILABLE,
  SESSION_EXPIRED, VAULT_FIRST, WALLET_CONNECTED,
} from '../src/account/accountTexts';
import type { TonWallet } from '../src/account/tonConnect';
import type { FoundAddress } from '../src/records';
import type { Tab } from '../src/shell/FrameContext';
import type { Language } from '../src/shell/i18n';
import { GeneratorStore } from '../src/store/generatorStore';
import { VaultController } from '../src/vault/vaultController';
import { VaultLayer } from '../src/vault/vaultLayer';
import { TOKEN_RECORD, WALLET_RECORD } from '../src/vault/vaultRecords';
import { FakeBridge } from './helpers/fakeBridge';
import { FakeTonConnect } from './helpers/fakeTonConnect';
import { control, requestsTo, resetService, setSwitches, startService, type AccountService } from './helpers/accountService';

let service: AccountService;
const stops: Array<() => void> = [];

beforeAll(async () => {
  service = await startService();
});

afterAll(async () => {
  await service.close();
});

beforeEach(async () => {
  await resetService(service);
});

afterEach(() => {
  while (stops.length) stops.pop()!();
});

/** A found wallet with a real address and a phrase drawn from the word list. */
function find(n: number): FoundAddress {
  const words = Array.from({ length: 24 }, (_, i) => mnemonicWordList[(n * 97 + i * 131) % 2048]);
  return {
    address: createTestWallet(n.toString(16).padStart(64, '0')).friendlyAddress,
    mnemonic: words,
    targetId: 't1',
    attempts: 1000 + n,
    rawAttempts: 256_000 + n,
    elapsedMs: 1500 + n,
    workerId: 0,
    walletId: 2147483409,
  };
}

async function setUp({ unlock = true, language = 'en' as Language } = {}) {
  const bridge = new FakeBridge(false);
  const generator = new GeneratorStore({ bridge, logicalProcessors: 4 });
  const layer = new VaultLayer(bridge);
  const vault = new VaultController({ vault: layer, generator, storage: null, reportFailure: () => {} });
  const library = new FakeTonConnect();
  library.approveOnOpen = service;
  const clock = { now: 1_000_000 };
  const intervals: Array<() => void> = [];
  const win = new EventTarget();
  const doc = Object.assign(new EventTarget(), { visibilityState: 'visible' as DocumentVisibilityState });
  const client = new AccountClient({ baseUrl: service.url, tokens: vault.tokens, events: win });
  const created = { libraries: 0 };
  const account = new AccountController({
    client, vault, generator,
    createTonConnect: async () => {
      created.libraries += 1;
      return library;
    },
    manifestUrl: 'https://corvanite-address-generator.example.com/manifest/tonconnect-manifest.json',
    now: () => clock.now,
    environment: {
      window: win as unknown as Window,
      document: doc as unknown as Document,
      setInterval: (run, ms) => {
        expect(ms).toBe(SYNC_INTERVAL_MS);
        intervals.push(run);
        return intervals.length;
      },
      clearInterval: () => {},
    },
  });
  const frame = { messages: [] as string[], tab: 'generate' as Tab };
  const setMessage = (m: string | null) => { if (m) frame.messages.push(m); };
  account.bindFrame({ language: () => language, setMessage, setTab: (t) => { frame.tab = t; } });
  vault.bindFrame({ language: () => language, setMessage, setTab: (t) => { frame.tab = t; }, clearAccount: () => account.clearAccount() });
  stops.push(account.start());
  if (unlock) {
    vault.setPassphrase('correct horse battery');
    await vault.unlock();
  }
  const lastMessage = () => frame.messages[frame.messages.length - 1];
  return { account, vault, layer, library, generator, clock, intervals, win, doc, frame, created, lastMessage };
}

type Setup = Awaited<ReturnType<typeof setUp>>;

async function logIn(s: Setup): Promise<void> {
  await s.account.connectTonWallet();
  await vi.waitFor(() => expect(s.vault.getState().wallet).toBe(service.wallet.friendlyAddress));
  await vi.waitFor(() => expect(s.account.getState().summary).not.toBeNull());
  await vi.waitFor(() => expect(s.account.getState().connecting).toBe(false));
}

const count = (path: string, method?: string) => requestsTo(service, path, method).length;

describe('wallet login', () => {
  it('opens the dialog, then verifies the approved wallet by itself and loads the account', async () => {
    const s = await setUp();
    await logIn(s);
    expect(s.frame.messages).toContain(CHOOSE_WALLET);
    expect(s.frame.messages).toContain(WALLET_CONNECTED);
    expect(s.frame.tab).toBe('account');
    expect(s.library.modalOpened).toBe(1);
    expect(count('/auth/verify')).toBe(1);
    expect(count('/api/account')).toBeGreaterThanOrEqual(1);
    expect(await s.layer.readVaultText(WALLET_RECORD)).toBe(service.wallet.friendlyAddress);
    const token = await s.layer.readVaultText(TOKEN_RECORD);
    expect(service.state().sessions.get(token!)).toBe(service.wallet.friendlyAddress);
    expect(s.account.getState().summary?.walletAddress).toBe(service.wallet.friendlyAddress);
    expect(s.created.libraries).toBe(1);
  });

  it('asks for the vault first and creates no library while it is locked', async () => {
    const s = await setUp({ unlock: false });
    await s.account.connectTonWallet();
    await s.account.reconnectWallet();
    expect(s.frame.messages).toEqual([VAULT_FIRST, VAULT_FIRST]);
    expect(s.created.libraries).toBe(0);
  });

  it('in Russian says so in Russian', async () => {
    const s = await setUp({ unlock: false, language: 'ru' });
    await s.account.connectTonWallet();
    expect(s.lastMessage()).toBe('Сначала создай или открой local vault.');
  });

  it('drops a restored connection without a fresh proof and asks for a new approval', async () => {
    const s = await setUp();
    s.library.approveOnOpen = null;
    s.library.wallet = { account: { address: service.wallet.rawAddress, chain: '-239' } };
    await s.account.connectTonWallet();
    expect(s.lastMessage()).toBe(OLD_SESSION);
    expect(s.library.disconnected).toBe(1);
    expect(s.library.modalOpened).toBe(1);
    expect(s.account.getState().tonWallet).toBeNull();
    expect(count('/auth/verify')).toBe(0);
  });

  it('reconnects by disconnecting and opening the dialog on a fresh challenge', async () => {
    const s = await setUp();
    s.library.approveOnOpen = null;
    await s.account.reconnectWallet();
    expect(s.lastMessage()).toBe(SCAN_QR);
    expect(s.library.disconnected).toBe(1);
    expect(s.library.payload).toMatch(/^[0-9a-f]{64}$/);
  });

  it('tries a rejected wallet once by itself, and refuses it at once when asked again', async () => {
    const s = await setUp();
    s.library.approveOnOpen = null;
    await s.account.connectTonWallet();
    const approved = service.wallet.approve(s.library.payload!, service.domain) as TonWallet;
    (approved.connectItems!.tonProof as { proof: { signature: string } }).proof.signature = Buffer.alloc(64, 1).toString('base64');
    s.library.report(approved);
    await vi.waitFor(() => expect(s.lastMessage()).toBe('TON proof check failed: signature does not verify'));
    await vi.waitFor(() => expect(s.account.getState().connecting).toBe(false));
    await new Promise((r) => setTimeout(r, 20));
    expect(count('/auth/verify')).toBe(1);
    await s.account.connectTonWallet();
    expect(s.lastMessage()).toBe('TON proof was rejected. Reconnect the wallet.');
    expect(count('/auth/verify')).toBe(1);
  });
});

describe('account summary', () => {
  it('is reused for 15 seconds on tab selection, and refreshed by force at any time', async () => {
    const s = await setUp();
    await logIn(s);
    const base = count('/api/account');
    s.account.tabSelected('account');
    s.account.tabSelected('generate');
    s.doc.dispatchEvent(new Event('visibilitychange'));
    await new Promise((r) => setTimeout(r, 20));
    expect(count('/api/account')).toBe(base);
    s.clock.now += 15_000;
    s.account.tabSelected('account');
    await vi.waitFor(() => expect(count('/api/account')).toBe(base + 1));
    await vi.waitFor(() => expect(s.account.getState().loadingAccount).toBe(false));
    const [a, b] = await Promise.all([s.account.loadAccountSummary(true), s.account.loadAccountSummary(true)]);
    expect(a).toBe(b);
    expect(count('/api/account')).toBe(base + 2);
    s.account.tabSelected('leaderboard');
    await s.account.loadAccountSummary(true);
    expect(count('/api/account')).toBe(base + 3);
  });

  it.each([
    ['a failing server', { status: 500 }, SERVER_UNAVAILABLE],
    ['an unreachable server', { down: true }, CANNOT_CONNECT],
    ['another refusal', { status: 404 }, 'Switched to 404'],
  ])('with %s says so and keeps the user logged in', async (_name, switches, message) => {
    const s = await setUp();
    await logIn(s);
    await setSwitches(service, { ...switches, paths: ['/api/account'] });
    expect(await s.account.loadAccountSummary(true)).toBeNull();
    expect(s.lastMessage()).toBe(message);
    expect(s.vault.getState().wallet).toBe(service.wallet.friendlyAddress);
  });

  it.each([401, 403])('with %i ends the session', async (status) => {
    const s = await setUp();
    await logIn(s);
    s.frame.tab = 'generate';
    await setSwitches(service, { status, paths: ['/api/account'] });
    await s.account.loadAccountSummary(true);
    await vi.waitFor(() => expect(s.lastMessage()).toBe(SESSION_EXPIRED));
    expect(s.vault.getState().wallet).toBeNull();
    expect(s.vault.getState().unlocked).toBe(true);
    expect(s.account.getState()).toMatchObject({ summary: null, addresses: [], page: null, summaryFetchedAt: null, tonWallet: null });
    expect(await s.layer.readVaultText(TOKEN_RECORD)).toBeNull();
    expect(await s.layer.readVaultText(WALLET_RECORD)).toBeNull();
    expect(s.library.disconnected).toBeGreaterThan(0);
    expect(s.frame.tab).toBe('account');
  });

  it('pages through the addresses by cursor, appending only new rows', async () => {
    const s = await setUp();
    await logIn(s);
    const rows = Array.from({ length: 23 }, (_, i) => ({ address: find(100 + i).address, createdAt: new Date(Date.UTC(2026, 0, 1, 0, i)).toISOString() }));
    await control(service, 'seed', { walletAddress: service.wallet.friendlyAddress, addresses: rows });
    await s.account.loadAccountSummary(true);
    expect(s.account.getState().addresses).toHaveLength(10);
    expect(s.account.getState().page).toMatchObject({ hasMore: true, total: 23, limit: 10 });

    await Promise.all([s.account.loadMoreAddresses(), s.account.loadMoreAddresses()]);
    expect(count('/api/account/addresses', 'GET')).toBe(1);
    expect(s.account.getState().addresses).toHaveLength(20);
    await s.account.loadMoreAddresses();
    const state = s.account.getState();
    expect(state.addresses).toHaveLength(23);
    expect(new Set(state.addresses.map((r) => r.id)).size).toBe(23);
    expect(state.page).toMatchObject({ hasMore: false, nextCursor: null });
    await s.account.loadMoreAddresses();
    expect(count('/api/account/addresses', 'GET')).toBe(2);
    const [first] = requestsTo(service, '/api/account/addresses', 'GET');
    expect(first.path).toMatch(/^\/api\/account\/addresses\?walletAddress=[^&]+&limit=10&cursor=a\d+$/);
    expect(first.headers['cache-control']).toBe('no-cache');
  });
});

describe('leaderboard', () => {
  it('is reused for 60 seconds, shared while loading and marks the logged-in wallet', async () => {
    const s = await setUp();
    await vi.waitFor(() => expect(s.account.getState().loadingLeaderboard).toBe(false));
    await control(service, 'seed', { walletAddress: find(1).address, addresses: [{ address: find(2).address }] });
    await logIn(s);
    await s.account.syncPendingSeeds();
    const before = count('/api/leaderboard');
    await Promise.all([s.account.loadLeaderboard(true), s.account.loadLeaderboard(true)]);
    expect(count('/api/leaderboard')).toBe(before + 1);
    await s.account.loadLeaderboard(false);
    s.clock.now += 59_000;
    await s.account.loadLeaderboard(false);
    expect(count('/api/leaderboard')).toBe(before + 1);
    s.clock.now += 1_000;
    await s.account.loadLeaderboard(false);
    expect(count('/api/leaderboard')).toBe(before + 2);
    const { leaders, categories } = s.account.getState();
    expect(leaders.map((l) => l.isCurrentUser)).toEqual([false]);
    expect(categories[0].key).toBe('symbols_2');
  });

  it('empties on failure without a message', async () => {
    const s = await setUp();
    await control(service, 'seed', { walletAddress: find(1).address, addresses: [{ address: find(2).address }] });
    await s.account.loadLeaderboard(true);
    expect(s.account.getState().leaders).toHaveLength(1);
    await setSwitches(service, { status: 500 });
    const messages = s.frame.messages.length;
    expect(await s.account.loadLeaderboard(true)).toBeNull();
    expect(s.account.getState()).toMatchObject({ leaders: [], categories: [] });
    expect(s.frame.messages).toHaveLength(messages);
  });

  it('logs the user out on a 403', async () => {
    const s = await setUp();
    await logIn(s);
    await setSwitches(service, { status: 403, paths: ['/api/leaderboard'] });
    await s.account.loadLeaderboard(true);
    await vi.waitFor(() => expect(s.lastMessage()).toBe(SESSION_EXPIRED));
    expect(s.vault.getState().wallet).toBeNull();
  });

  it('reloads when the number of finds changes', async () => {
    const s = await setUp();
    await vi.waitFor(() => expect(s.account.getState().loadingLeaderboard).toBe(false));
    const before = count('/api/leaderboard');
    s.generator.addFound(find(5));
    await vi.waitFor(() => expect(count('/api/leaderboard')).toBe(before + 1));
  });
});

describe('sync of found seeds', () => {
  const attribution = () => ({ pattern: 'AB', patternMode: 'SUFFIX' as const, targetId: 't1' });

  it('marks seeds failed while the service is unreachable and sends them again on focus and every 30 seconds', async () => {
    const s = await setUp();
    await logIn(s);
    await setSwitches(service, { down: true, paths: ['/api/account/addresses'] });
    s.vault.saveFinds([find(1), find(2)], attribution);
    await vi.waitFor(() => expect(s.vault.getState().seeds.map((x) => x.syncStatus)).toEqual(['failed', 'failed']));
    const errors = s.vault.getState().seeds.map((x) => x.lastSyncError);
    expect(errors[0]).toBeTruthy();
    expect(errors[1]).toBe(errors[0]);
    expect(s.lastMessage()).toBe(SAVED_LOCALLY);
    expect(s.account.inFlight().size).toBe(0);

    s.intervals[0]();
    await vi.waitFor(() => expect(count('/api/account/addresses', 'POST')).toBe(4));
    await setSwitches(service, { down: false });
    const board = count('/api/leaderboard');
    s.win.dispatchEvent(new Event('focus'));
    await vi.waitFor(() => expect(s.vault.getState().seeds.map((x) => x.syncStatus)).toEqual(['synced', 'synced']));
    expect(s.vault.getState().seeds.every((x) => !('lastSyncError' in x))).toBe(true);
    expect(s.account.getState().summary?.addressesPage.total).toBe(2);
    await vi.waitFor(() => expect(count('/api/leaderboard')).toBeGreaterThan(board));

    const sent = requestsTo(service, '/api/account/addresses', 'POST').map((r) => JSON.parse(r.body));
    expect(sent.map((b) => b.address)).toEqual([1, 2, 1, 2, 1, 2].map((n) => find(n).address));
    expect(sent[sent.length - 2]).toEqual({
      walletAddress: service.wallet.friendlyAddress, address: find(1).address, pattern: 'AB', patternMode: 'SUFFIX',
      usedSymbols: 2, sessionId: null, attempts: 1001, durationMs: 1501,
    });
    // Synced seeds stay in the in-flight set: later triggers send nothing.
    const posts = count('/api/account/addresses', 'POST');
    s.intervals[0]();
    await s.account.syncPendingSeeds();
    expect(count('/api/account/addresses', 'POST')).toBe(posts);
  });

  it('sends each address once when passes overlap', async () => {
    const s = await setUp();
    await logIn(s);
    s.vault.saveFinds([find(1), find(2), find(3)], attribution);
    await Promise.all([s.account.syncPendingSeeds(), s.account.syncPendingSeeds()]);
    await vi.waitFor(() => expect(s.vault.getState().seeds.every((x) => x.syncStatus === 'synced')).toBe(true));
    const addresses = requestsTo(service, '/api/account/addresses', 'POST').map((r) => JSON.parse(r.body).address);
    expect(addresses.sort()).toEqual([find(1), find(2), find(3)].map((f) => f.address).sort());
  });

  it('ends the pass and the session on a 401', async () => {
    const s = await setUp();
    await logIn(s);
    await setSwitches(service, { status: 401, paths: ['/api/account/addresses'] });
    s.vault.saveFinds([find(1), find(2)], attribution);
    await vi.waitFor(() => expect(s.lastMessage()).toBe(SESSION_EXPIRED));
    await new Promise((r) => setTimeout(r, 20));
    expect(count('/api/account/addresses', 'POST')).toBe(1);
    expect(s.vault.getState().seeds.map((x) => x.syncStatus)).toEqual(['pending', 'pending']);
    expect(s.account.inFlight().size).toBe(0);
  });

  it('waits for a wallet and an open vault', async () => {
    const s = await setUp();
    s.vault.saveFinds([find(1)], attribution);
    await s.account.syncPendingSeeds();
    expect(count('/api/account/addresses', 'POST')).toBe(0);
    await logIn(s);
    await vi.waitFor(() => expect(s.vault.getState().seeds[0].syncStatus).toBe('synced'));
  });
});

describe('logout', () => {
  it('ends the service session, forgets proofs and keeps the vault open', async () => {
    const s = await setUp();
    await logIn(s);
    const token = await s.layer.readVaultText(TOKEN_RECORD);
    s.frame.tab = 'leaderboard';
    await s.account.logoutAccount();
    expect(s.lastMessage()).toBe(LOGGED_OUT);
    expect(s.frame.tab).toBe('account');
    expect(service.state().sessions.has(token!)).toBe(false);
    const [sent] = requestsTo(service, '/auth/logout', 'POST');
    expect(sent.headers.authorization).toBe(`Bearer ${token}`);
    expect(s.vault.getState()).toMatchObject({ wallet: null, unlocked: true });
    expect(s.account.getState()).toMatchObject({ summary: null, tonWallet: null });
    expect(await s.layer.readVaultText(WALLET_RECORD)).toBeNull();
    expect(await s.layer.readVaultText(TOKEN_RECORD)).toBeNull();
  });

  it('completes with the service unreachable', async () => {
    const s = await setUp();
    await logIn(s);
    await setSwitches(service, { down: true });
    await s.account.logoutAccount();
    expect(s.lastMessage()).toBe(LOGGED_OUT);
    expect(await s.layer.readVaultText(TOKEN_RECORD)).toBeNull();
  });
});

describe('seed phrases', () => {
  it('never appear in anything sent to the service', async () => {
    const s = await setUp();
    await logIn(s);
    const finds = [find(1), find(2), find(3)];
    await setSwitches(service, { status: 500, paths: ['/api/account/addresses'] });
    s.vault.saveFinds(finds, () => ({ pattern: 'AB', patternMode: 'SUFFIX', targetId: 't1' }));
    await vi.waitFor(() => expect(s.vault.getState().seeds.every((x) => x.syncStatus === 'failed')).toBe(true));
    await setSwitches(service, { status: null });
    s.win.dispatchEvent(new Event('focus'));
    await vi.waitFor(() => expect(s.vault.getState().seeds.every((x) => x.syncStatus === 'synced')).toBe(true));
    await s.account.loadMoreAddresses();
    await s.account.logoutAccount();

    const sent = service.state().requests;
    expect(sent.filter((r) => r.body).length).toBeGreaterThan(6);
    for (const request of sent) {
      const text = `${request.path}\n${JSON.stringify(request.headers)}\n${request.body}`.toLowerCase();
      for (const { mnemonic } of finds) {
        for (let i = 0; i + 1 < mnemonic.length; i += 1) {
          const pair = new RegExp(`\\b${mnemonic[i]}\\b[^a-z]+\\b${mnemonic[i + 1]}\\b`);
          expect(pair.test(text), `${request.method} ${request.path} holds "${mnemonic[i]} ${mnemonic[i + 1]}"`).toBe(false);
        }
      }
    }
  });
});

// The account state of the application frame and the flows behind it: wallet login, logout,
// session expiry, the account summary and its address pages, the leaderboard and the background
// upload of found addresses.
import type { Tab } from '../shell/FrameContext';
import type { Language } from '../shell/i18n';
import type { GeneratorStore } from '../store/generatorStore';
import { countUsedSymbols } from '../pattern/targets';
import type { VaultController } from '../vault/vaultController';
import { WALLET_RECORD, type SavedSeed } from '../vault/vaultRecords';
import type {
  AccountSummary, AddressPage, LeaderboardCategory, LeaderboardEntry, SyncedAddress,
} from './accountRecords';
import { AUTH_EXPIRED_EVENT, type AccountClient } from './accountClient';
import { ApiError, NetworkFailure, isAuthFailure, messageOf } from './apiError';
import {
  CANNOT_CONNECT, CHOOSE_WALLET, LOGGED_OUT, OLD_SESSION, SAVED_LOCALLY, SCAN_QR, SERVER_UNAVAILABLE,
  SESSION_EXPIRED, UNABLE_TO_CONNECT, UNABLE_TO_LOAD_ACCOUNT, UNABLE_TO_LOAD_ADDRESSES, UNABLE_TO_OPEN_MODAL,
  UNABLE_TO_SYNC, VAULT_FIRST, WALLET_CONNECTED, accountMessage,
} from './accountTexts';
import { hasFreshProof, type CreateTonConnect, type TonConnectLike, type TonWallet } from './tonConnect';

export const SUMMARY_REUSE_MS = 15_000;
export const LEADERBOARD_REUSE_MS = 60_000;
export const SYNC_INTERVAL_MS = 30_000;

export interface AccountState {
  summary: AccountSummary | null;
  summaryFetchedAt: number | null;
  addresses: SyncedAddress[];
  page: AddressPage | null;
  loadingAccount: boolean;
  loadingMore: boolean;
  loadingLeaderboard: boolean;
  connecting: boolean;
  leaders: LeaderboardEntry[];
  categories: LeaderboardCategory[];
  leaderboardFetchedAt: number | null;
  /** The wallet the TON Connect library last reported. */
  tonWallet: TonWallet | null;
  /** The address whose seed the "Delete Seed Phrase?" dialog is about to delete. */
  deleteSeedAddress: string | null;
}

export const initialAccountState: Readonly<AccountState> = Object.freeze({
  summary: null,
  summaryFetchedAt: null,
  addresses: [],
  page: null,
  loadingAccount: false,
  loadingMore: false,
  loadingLeaderboard: false,
  connecting: false,
  leaders: [],
  categories: [],
  leaderboardFetchedAt: null,
  tonWallet: null,
  deleteSeedAddress: null,
});

export interface AccountFrameHooks {
  language: () => Language;
  setMessage: (message: string | null) => void;
  setTab: (tab: Tab) => void;
}

/** The page's timers and events; tests hand in their own. */
export interface AccountEnvironment {
  window: Pick<Window, 'addEventListener' | 'removeEventListener'> | null;
  document: Pick<Document, 'addEventListener' | 'removeEventListener' | 'visibilityState'> | null;
  setInterval: (run: () => void, ms: number) => unknown;
  clearInterval: (timer: unknown) => void;
}

export interface AccountControllerOptions {
  client: AccountClient;
  vault: VaultController;
  generator: GeneratorStore;
  createTonConnect: CreateTonConnect;
  manifestUrl: string;
  now?: () => number;
  environment?: Partial<AccountEnvironment>;
}

const ignore = () => {};

function browserEnvironment(): AccountEnvironment {
  return {
    window: typeof window === 'undefined' ? null : window,
    document: typeof document === 'undefined' ? null : document,
    setInterval: (run, ms) => setInterval(run, ms),
    clearInterval: (timer) => clearInterval(timer as ReturnType<typeof setInterval>),
  };
}

function usedSymbolsOf(seed: SavedSeed): number {
  if (typeof seed.usedSymbols === 'number' && Number.isFinite(seed.usedSymbols)) return seed.usedSymbols;
  const counted = countUsedSymbols(seed.pattern ?? '', seed.patternMode);
  return Number.isFinite(counted) ? counted : 0;
}

export class AccountController {
  private readonly client: AccountClient;
  private readonly vault: VaultController;
  private readonly generator: GeneratorStore;
  private readonly createTonConnect: CreateTonConnect;
  private readonly manifestUrl: string;
  private readonly now: () => number;
  private readonly environment: AccountEnvironment;
  private state: AccountState = { ...initialAccountState };
  private readonly listeners = new Set<() => void>();
  private frame: AccountFrameHooks = { language: () => 'en', setMessage: ignore, setTab: ignore };

  private library: TonConnectLike | null = null;
  private libraryCreating: Promise<TonConnectLike> | null = null;
  private unsubscribeLibrary: (() => void) | null = null;
  private summaryLoad: Promise<AccountSummary | null> | null = null;
  private leaderboardLoad: Promise<LeaderboardEntry[] | null> | null = null;
  private moreLoading = false;
  /** Addresses whose upload is on its way or done in this session. */
  private readonly syncing = new Set<string>();
  /** The reported wallet that the automatic verification already ran for. */
  private autoTried: TonWallet | null = null;

  constructor(options: AccountControllerOptions) {
    this.client = options.client;
    this.vault = options.vault;
    this.generator = options.generator;
    this.createTonConnect = options.createTonConnect;
    this.manifestUrl = options.manifestUrl;
    this.now = options.now ?? (() => Date.now());
    this.environment = { ...browserEnvironment(), ...options.environment };
  }

  getState = (): AccountState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private update(patch: Partial<AccountState>): void {
    this.state = { ...this.state, ...patch };
    for (const listener of [...this.listeners]) listener();
    this.maybeVerifyAutomatically();
  }

  bindFrame(hooks: Partial<AccountFrameHooks>): void {
    this.frame = { ...this.frame, ...hooks };
  }

  private say(text: string): void {
    this.frame.setMessage(accountMessage(text, this.frame.language()));
  }

  /** The wallet shown as logged in (empty when none). */
  connectedWallet(): string | null {
    return this.vault.getState().wallet || null;
  }

  /** Addresses in the in-flight set; for the screens and tests. */
  inFlight(): ReadonlySet<string> {
    return this.syncing;
  }

  private get vaultUnlocked(): boolean {
    return this.vault.getState().unlocked;
  }

  // --- TON Connect library -------------------------------------------------------------------

  private recordWallet(wallet: TonWallet | null): void {
    if (wallet !== this.state.tonWallet) this.autoTried = null;
    this.update({ tonWallet: wallet });
  }

  private async ensureLibrary(): Promise<TonConnectLike> {
    if (this.library) return this.library;
    this.libraryCreating ??= this.createTonConnect(this.manifestUrl).then((library) => {
      this.library = library;
      this.unsubscribeLibrary = library.onStatusChange((wallet) => this.recordWallet(wallet ?? null));
      library.connectionRestored.then(() => this.recordWallet(library.wallet ?? null), ignore);
      this.recordWallet(library.wallet ?? null);
      return library;
    }).finally(() => {
      this.libraryCreating = null;
    });
    return this.libraryCreating;
  }

  private async disconnectLibrary(): Promise<void> {
    if (!this.library) return;
    await this.library.disconnect().catch(ignore);
  }

  /** The library reported a wallet while the vault is open and nobody is logged in: verify it. */
  private maybeVerifyAutomatically(): void {
    const wallet = this.state.tonWallet;
    if (!wallet || this.state.connecting || wallet === this.autoTried) return;
    if (!this.vaultUnlocked || this.connectedWallet()) return;
    this.autoTried = wallet;
    void this.connectTonWallet();
  }

  // --- Login and logout ----------------------------------------------------------------------

  async connectTonWallet(): Promise<void> {
    if (!this.vaultUnlocked) {
      this.say(VAULT_FIRST);
      return;
    }
    if (this.state.connecting) return;
    this.update({ connecting: true });
    try {
      const library = await this.ensureLibrary();
      await this.client.refreshProofChallenge(library).catch(ignore);
      const wallet = this.state.tonWallet ?? library.wallet ?? null;
      if (!wallet) {
        await library.openModal();
        this.say(CHOOSE_WALLET);
        return;
      }
      if (!hasFreshProof(wallet)) {
        await library.disconnect().catch(ignore);
        this.recordWallet(null);
        await this.client.refreshProofChallenge(library).catch(ignore);
        await library.openModal();
        this.say(OLD_SESSION);
        return;
      }
      // A wallet that reaches here has been tried; a status change to it must not start another.
      this.autoTried = wallet;
      const login = await this.client.verifyTonProof(wallet, library);
      await this.vault.tokens.setSessionToken(login.desktopToken);
      const address = login.walletAddress.trim();
      if (address) {
        await this.vault.vault.writeVaultText(WALLET_RECORD, address);
        this.vault.setWallet(address);
        this.frame.setTab('account');
      }
      this.say(WALLET_CONNECTED);
      await this.loadAccountSummary(true);
    } catch (failure) {
      this.say(messageOf(failure) ?? UNABLE_TO_CONNECT);
    } finally {
      this.update({ connecting: false });
    }
  }

  async reconnectWallet(): Promise<void> {
    if (!this.vaultUnlocked) {
      this.say(VAULT_FIRST);
      return;
    }
    if (this.state.connecting) return;
    this.update({ connecting: true });
    try {
      const library = await this.ensureLibrary();
      await library.disconnect().catch(ignore);
      this.recordWallet(null);
      await this.client.refreshProofChallenge(library).catch(ignore);
      await library.openModal();
      this.say(SCAN_QR);
    } catch (failure) {
      this.say(messageOf(failure) ?? UNABLE_TO_OPEN_MODAL);
    } finally {
      this.update({ connecting: false });
    }
  }

  /** What logout and expiry both clear; also what the vault clears on lock and reset. */
  clearAccount(): void {
    this.summaryLoad = null;
    this.moreLoading = false;
    this.update({ summary: null, summaryFetchedAt: null, addresses: [], page: null, loadingMore: false });
  }

  private async endSession(): Promise<void> {
    await this.vault.tokens.setSessionToken(null).catch(ignore);
    await this.vault.vault.removeVaultRecord(WALLET_RECORD).catch(ignore);
    this.vault.setWallet(null);
    this.clearAccount();
    this.syncing.clear();
  }

  async expireSession(): Promise<void> {
    // The library still reports the old wallet until its disconnect lands; that proof is spent.
    this.recordWallet(null);
    await this.endSession();
    await this.disconnectLibrary();
    this.frame.setTab('account');
    this.say(SESSION_EXPIRED);
  }

  async logoutAccount(): Promise<void> {
    if (this.generator.getState().stats.running) await this.generator.stop().catch(ignore);
    this.client.clearProofMemory();
    const logout = this.client.logoutSession();
    await this.disconnectLibrary();
    await logout;
    this.recordWallet(null);
    await this.endSession();
    this.say(LOGGED_OUT);
    this.frame.setTab('account');
  }

  // --- Account data --------------------------------------------------------------------------

  private keepSummary(summary: AccountSummary): void {
    this.update({
      summary,
      addresses: Array.isArray(summary.addresses) ? summary.addresses : [],
      page: summary.addressesPage ?? null,
      summaryFetchedAt: this.now(),
    });
  }

  loadAccountSummary(force = false): Promise<AccountSummary | null> {
    const wallet = this.connectedWallet();
    if (!wallet) {
      this.summaryLoad = null;
      this.moreLoading = false;
      this.update({ summary: null, addresses: [], page: null, loadingMore: false });
      return Promise.resolve(null);
    }
    const { summary, summaryFetchedAt } = this.state;
    if (!force && summary && summaryFetchedAt !== null && this.now() - summaryFetchedAt < SUMMARY_REUSE_MS) {
      return Promise.resolve(summary);
    }
    if (this.summaryLoad) return this.summaryLoad;

    let load: Promise<AccountSummary | null> | null = null;
    load = (async (): Promise<AccountSummary | null> => {
      this.update({ loadingAccount: true });
      try {
        const answer = await this.client.fetchAccountSummary(wallet);
        // An answer for a wallet that has since logged out does not bring the account back.
        if (this.connectedWallet() !== wallet) return null;
        this.keepSummary(answer);
        return answer;
      } catch (failure) {
        if (isAuthFailure(failure)) {
          await this.expireSession();
        } else if (failure instanceof ApiError && failure.status >= 500) {
          this.say(SERVER_UNAVAILABLE);
        } else if (failure instanceof NetworkFailure) {
          this.say(CANNOT_CONNECT);
        } else {
          this.say(messageOf(failure) ?? UNABLE_TO_LOAD_ACCOUNT);
        }
        return null;
      } finally {
        if (this.summaryLoad === load) this.summaryLoad = null;
        this.update({ loadingAccount: false });
      }
    })();
    this.summaryLoad = load;
    return load;
  }

  async loadMoreAddresses(): Promise<void> {
    const wallet = this.connectedWallet();
    const page = this.state.page;
    if (!wallet || !page?.hasMore || !page.nextCursor || this.moreLoading) return;
    this.moreLoading = true;
    this.update({ loadingMore: true });
    try {
      const answer = await this.client.listGeneratedAddresses(wallet, page.limit || undefined, page.nextCursor);
      if (this.connectedWallet() !== wallet || !this.moreLoading) return;
      const known = new Set(this.state.addresses.map((row) => row.id));
      const added = (answer.addresses ?? []).filter((row) => !known.has(row.id) && known.add(row.id));
      this.update({ addresses: [...this.state.addresses, ...added], page: answer.page ?? null });
    } catch (failure) {
      if (isAuthFailure(failure)) await this.expireSession();
      else this.say(messageOf(failure) ?? UNABLE_TO_LOAD_ADDRESSES);
    } finally {
      this.moreLoading = false;
      this.update({ loadingMore: false });
    }
  }

  loadLeaderboard(force = false): Promise<LeaderboardEntry[] | null> {
    const { leaders, leaderboardFetchedAt } = this.state;
    if (!force && leaders.length > 0 && leaderboardFetchedAt !== null
      && this.now() - leaderboardFetchedAt < LEADERBOARD_REUSE_MS) {
      return Promise.resolve(leaders);
    }
    if (this.leaderboardLoad) return this.leaderboardLoad;
    let load: Promise<LeaderboardEntry[] | null> | null = null;
    load = (async (): Promise<LeaderboardEntry[] | null> => {
      this.update({ loadingLeaderboard: true });
      try {
        const answer = await this.client.getLeaderboard();
        const rows = Array.isArray(answer?.leaders) ? answer.leaders : [];
        const categories = Array.isArray(answer?.categories) ? answer.categories : [];
        this.update({ leaders: rows, categories, leaderboardFetchedAt: this.now() });
        return rows;
      } catch {
        this.update({ leaders: [], categories: [] });
        return null;
      } finally {
        if (this.leaderboardLoad === load) this.leaderboardLoad = null;
        this.update({ loadingLeaderboard: false });
      }
    })();
    this.leaderboardLoad = load;
    return load;
  }

  // --- Upload of found addresses -------------------------------------------------------------

  async syncPendingSeeds(): Promise<void> {
    const wallet = this.connectedWallet();
    if (!wallet || !this.vaultUnlocked) return;
    const candidates = this.vault.getState().seeds
      .filter((seed) => seed.syncStatus === 'pending' || seed.syncStatus === 'failed');
    for (const seed of candidates) {
      if (this.connectedWallet() !== wallet || !this.vaultUnlocked) return;
      if (this.syncing.has(seed.address)) continue;
      this.syncing.add(seed.address);
      try {
        const answer = await this.client.syncGeneratedAddress({
          walletAddress: wallet,
          address: seed.address,
          pattern: seed.pattern,
          patternMode: seed.patternMode,
          usedSymbols: usedSymbolsOf(seed),
          sessionId: null,
          attempts: seed.attempts,
          durationMs: seed.elapsedMs,
        });
        this.vault.updateSeed(seed.address, { syncStatus: 'synced' }, ['lastSyncError']);
        if (this.connectedWallet() === wallet && answer?.account) this.keepSummary(answer.account);
        void this.loadLeaderboard(true);
      } catch (failure) {
        this.syncing.delete(seed.address);
        if (isAuthFailure(failure)) {
          await this.expireSession();
          return;
        }
        this.vault.updateSeed(seed.address, { syncStatus: 'failed', lastSyncError: messageOf(failure) ?? UNABLE_TO_SYNC });
        this.say(SAVED_LOCALLY);
      }
    }
  }

  // --- The "Delete Seed Phrase?" dialog -----------------------------------------------------

  openDeleteSeed(address: string): void {
    this.update({ deleteSeedAddress: address });
  }

  closeDeleteSeed(): void {
    this.update({ deleteSeedAddress: null });
  }

  // --- Triggers ------------------------------------------------------------------------------

  /** Selecting the account or generator tab refreshes a stale account. */
  tabSelected(tab: Tab): void {
    if ((tab === 'account' || tab === 'generate') && this.connectedWallet()) void this.loadAccountSummary(false);
  }

  /** Starts every trigger of the account; answers the function that stops them. */
  start(): () => void {
    const { window: win, document: doc } = this.environment;
    const stops: Array<() => void> = [];
    const library = this.library;
    if (library && !this.unsubscribeLibrary) {
      this.unsubscribeLibrary = library.onStatusChange((wallet) => this.recordWallet(wallet ?? null));
    }

    const onExpired = () => void this.expireSession();
    const onFocus = () => {
      void this.syncPendingSeeds();
      if (this.connectedWallet()) void this.loadAccountSummary(false);
    };
    const onVisibility = () => {
      if (doc?.visibilityState === 'visible' && this.connectedWallet()) void this.loadAccountSummary(false);
    };
    if (win) {
      win.addEventListener(AUTH_EXPIRED_EVENT, onExpired);
      win.addEventListener('focus', onFocus);
      stops.push(() => {
        win.removeEventListener(AUTH_EXPIRED_EVENT, onExpired);
        win.removeEventListener('focus', onFocus);
      });
    }
    if (doc) {
      doc.addEventListener('visibilitychange', onVisibility);
      stops.push(() => doc.removeEventListener('visibilitychange', onVisibility));
    }
    const timer = this.environment.setInterval(() => void this.syncPendingSeeds(), SYNC_INTERVAL_MS);
    stops.push(() => this.environment.clearInterval(timer));

    let vaultSeen = this.vault.getState();
    stops.push(this.vault.subscribe(() => {
      const before = vaultSeen;
      const after = this.vault.getState();
      vaultSeen = after;
      if (after.wallet !== before.wallet) {
        void this.loadAccountSummary(true);
      }
      const known = new Set(before.seeds.map((seed) => seed.address));
      const seedAdded = after.seeds.some((seed) => !known.has(seed.address));
      const unlocked = after.unlocked && !before.unlocked;
      if (seedAdded || unlocked || after.wallet !== before.wallet) void this.syncPendingSeeds();
      if (unlocked || after.wallet !== before.wallet) this.maybeVerifyAutomatically();
    }));

    let foundCount = this.generator.getState().found.length;
    stops.push(this.generator.subscribe(() => {
      const count = this.generator.getState().found.length;
      if (count !== foundCount) {
        foundCount = count;
        void this.loadLeaderboard(false);
      }
    }));

    void this.loadLeaderboard(false);
    if (this.connectedWallet()) void this.loadAccountSummary(true);

    return () => {
      for (const stop of stops.reverse()) stop();
      this.unsubscribeLibrary?.();
      this.unsubscribeLibrary = null;
      this.library?.setConnectRequestParameters(null);
    };
  }
}

// The HTTP client of the account service: request rules, session expiry, logout, the endpoints and
// the ton_proof verification with its memory of proofs.
import type { SessionTokens } from '../vault/sessionToken';
import type {
  AccountSummary, AddressListAnswer, ChallengeAnswer, LeaderboardAnswer, SyncAnswer, SyncRecord,
  VerifiedLogin, VerifyAnswer,
} from './accountRecords';
import { ApiError, NetworkFailure } from './apiError';
import { trimBaseUrl } from './accountSettings';
import { proofKey, proofOf, type TonConnectLike, type TonWallet } from './tonConnect';

export const AUTH_EXPIRED_EVENT = 'corvanite:desktop-auth-expired';
export const LOGOUT_TIMEOUT_MS = 3000;
export const ADDRESS_PAGE_SIZE = 10;

export const PROOF_MISSING = 'TON proof is missing. Reconnect the wallet.';
export const PROOF_REJECTED = 'TON proof was rejected. Reconnect the wallet.';
export const TOKEN_NOT_RETURNED = 'Desktop token was not returned. Check backend CORS/origin config.';

export type TokenStore = Pick<SessionTokens, 'getSessionToken' | 'setSessionToken' | 'forgetSessionToken'>;

export interface AccountClientOptions {
  baseUrl: string;
  tokens: TokenStore;
  fetch?: typeof fetch;
  /** Where the auth-expired event is raised: the window. */
  events?: Pick<EventTarget, 'dispatchEvent'> | null;
  setTimer?: (run: () => void, ms: number) => unknown;
  clearTimer?: (timer: unknown) => void;
}

const ignore = () => {};

function parseJson(text: string): unknown {
  return text === '' ? null : JSON.parse(text);
}

function errorBody(text: string): Record<string, unknown> {
  try {
    const parsed: unknown = JSON.parse(text);
    return typeof parsed === 'object' && parsed !== null && !Array.isArray(parsed)
      ? (parsed as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

export class AccountClient {
  readonly baseUrl: string;
  private readonly tokens: TokenStore;
  private readonly fetchImpl: typeof fetch;
  private readonly events: Pick<EventTarget, 'dispatchEvent'> | null;
  private readonly setTimer: (run: () => void, ms: number) => unknown;
  private readonly clearTimer: (timer: unknown) => void;
  private readonly verifications = new Map<string, Promise<VerifiedLogin>>();
  private readonly rejectedProofs = new Set<string>();

  constructor(options: AccountClientOptions) {
    this.baseUrl = trimBaseUrl(options.baseUrl);
    this.tokens = options.tokens;
    this.fetchImpl = options.fetch ?? ((input, init) => globalThis.fetch(input, init));
    this.events = options.events === undefined ? (typeof window === 'undefined' ? null : window) : options.events;
    this.setTimer = options.setTimer ?? ((run, ms) => setTimeout(run, ms));
    this.clearTimer = options.clearTimer ?? ((timer) => clearTimeout(timer as ReturnType<typeof setTimeout>));
  }

  async apiRequest<T = unknown>(path: string, options: RequestInit = {}): Promise<T> {
    const headers = new Headers(options.headers);
    headers.set('x-corvanite-client', 'desktop');
    if (options.body !== undefined && options.body !== null && !headers.has('content-type')) {
      headers.set('content-type', 'application/json');
    }
    const token = await this.tokens.getSessionToken();
    if (token && !headers.has('authorization')) headers.set('authorization', `Bearer ${token}`);

    let response: Response;
    try {
      response = await this.fetchImpl(`${this.baseUrl}${path}`, { credentials: 'include', ...options, headers });
    } catch (failure) {
      throw new NetworkFailure(failure);
    }
    const text = await response.text().catch(() => '');
    if (!response.ok) {
      const payload = errorBody(text);
      const status = response.status;
      if (status === 401 || status === 403) {
        await this.tokens.setSessionToken(null).catch(ignore);
        this.events?.dispatchEvent(new CustomEvent(AUTH_EXPIRED_EVENT, { detail: { status, path } }));
      }
      const message = typeof payload.error === 'string' && payload.error ? payload.error : `Request failed with ${status}`;
      throw new ApiError(message, status, payload);
    }
    return parseJson(text) as T;
  }

  /** Ends the service's session; never slower than the time-out, never failing, token gone after. */
  async logoutSession(): Promise<void> {
    const token = await this.tokens.getSessionToken().catch(() => null);
    if (token) {
      const abort = new AbortController();
      const timer = this.setTimer(() => abort.abort(), LOGOUT_TIMEOUT_MS);
      try {
        const response = await this.fetchImpl(`${this.baseUrl}/auth/logout`, {
          method: 'POST',
          credentials: 'include',
          headers: { authorization: `Bearer ${token}`, 'x-corvanite-client': 'desktop' },
          signal: abort.signal,
        });
        await response.text().catch(ignore);
      } catch {
        // The local token goes regardless; the service's session then simply runs out.
      } finally {
        this.clearTimer(timer);
      }
    }
    try {
      await this.tokens.setSessionToken(null);
    } catch {
      this.tokens.forgetSessionToken();
    }
  }

  async refreshProofChallenge(library: TonConnectLike): Promise<void> {
    library.setConnectRequestParameters({ state: 'loading' });
    const answer = await this.apiRequest<ChallengeAnswer>('/auth/challenge');
    library.setConnectRequestParameters({ state: 'ready', value: { tonProof: answer.payload } });
  }

  /** One request per approved proof, shared while it runs; a proof that failed once is refused. */
  async verifyTonProof(wallet: TonWallet, library: TonConnectLike): Promise<VerifiedLogin> {
    const proof = proofOf(wallet);
    const { address, chain, publicKey, walletStateInit } = wallet.account;
    if (!proof || !publicKey || !walletStateInit) {
      await this.refreshProofChallenge(library).catch(ignore);
      throw new Error(PROOF_MISSING);
    }
    const key = proofKey(wallet, proof);
    if (this.rejectedProofs.has(key)) throw new Error(PROOF_REJECTED);
    const known = this.verifications.get(key);
    if (known) return known;

    const verification = this.apiRequest<VerifyAnswer>('/auth/verify', {
      method: 'POST',
      body: JSON.stringify({ address, network: chain, publicKey, walletStateInit, proof }),
    }).then((answer) => {
      const desktopToken = answer?.desktopToken;
      if (typeof desktopToken !== 'string' || desktopToken === '') throw new Error(TOKEN_NOT_RETURNED);
      return { walletAddress: answer.user?.walletAddress ?? '', desktopToken };
    });
    const settled = verification.then(
      (login) => {
        void this.refreshProofChallenge(library).catch(ignore);
        return login;
      },
      (failure: unknown) => {
        this.verifications.delete(key);
        this.rejectedProofs.add(key);
        void this.refreshProofChallenge(library).catch(ignore);
        throw failure;
      },
    );
    this.verifications.set(key, settled);
    return settled;
  }

  clearProofMemory(): void {
    this.verifications.clear();
    this.rejectedProofs.clear();
  }

  /** The account with its first page of addresses. */
  fetchAccountSummary(walletAddress: string): Promise<AccountSummary> {
    const query = new URLSearchParams({ walletAddress, limit: String(ADDRESS_PAGE_SIZE) });
    return this.apiRequest<AccountSummary>(`/api/account?${query}`, {
      cache: 'no-store',
      headers: { 'cache-control': 'no-cache' },
    });
  }

  listGeneratedAddresses(walletAddress: string, limit = ADDRESS_PAGE_SIZE, cursor?: string | null): Promise<AddressListAnswer> {
    const query = new URLSearchParams({ walletAddress, limit: String(limit) });
    if (cursor) query.set('cursor', cursor);
    return this.apiRequest<AddressListAnswer>(`/api/account/addresses?${query}`, {
      cache: 'no-store',
      headers: { 'cache-control': 'no-cache' },
    });
  }

  syncGeneratedAddress(record: SyncRecord): Promise<SyncAnswer> {
    const body: SyncRecord = {
      walletAddress: record.walletAddress,
      address: record.address,
      pattern: record.pattern,
      patternMode: record.patternMode,
      usedSymbols: record.usedSymbols,
      sessionId: null,
      attempts: record.attempts,
      durationMs: record.durationMs,
    };
    return this.apiRequest<SyncAnswer>('/api/account/addresses', { method: 'POST', body: JSON.stringify(body) });
  }

  getLeaderboard(): Promise<LeaderboardAnswer> {
    return this.apiRequest<LeaderboardAnswer>('/api/leaderboard');
  }
}

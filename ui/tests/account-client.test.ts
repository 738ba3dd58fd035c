// The account service client against the local service: request rules, errors, session expiry,
// logout and the ton_proof verification with its memory.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  AUTH_EXPIRED_EVENT, AccountClient, LOGOUT_TIMEOUT_MS, PROOF_MISSING, PROOF_REJECTED, TOKEN_NOT_RETURNED,
  type TokenStore,
} from '../src/account/accountClient';
import { ApiError, NetworkFailure } from '../src/account/apiError';
import type { TonWallet } from '../src/account/tonConnect';
import { SessionTokens } from '../src/vault/sessionToken';
import { VaultLayer } from '../src/vault/vaultLayer';
import { TOKEN_RECORD } from '../src/vault/vaultRecords';
import { FakeBridge } from './helpers/fakeBridge';
import { FakeTonConnect } from './helpers/fakeTonConnect';
import { requestsTo, resetService, setSwitches, startService, type AccountService } from './helpers/accountService';

let service: AccountService;

beforeAll(async () => {
  service = await startService();
});

afterAll(async () => {
  await service.close();
});

beforeEach(async () => {
  await resetService(service);
});

/** An unlocked in-memory vault and the token store over it. */
async function openVault(token: string | null = null) {
  const vault = new VaultLayer(new FakeBridge(false));
  await vault.unlockVault('correct horse battery');
  if (token) await vault.writeVaultText(TOKEN_RECORD, token);
  return { vault, tokens: new SessionTokens(vault) };
}

function clientWith(tokens: TokenStore, extra: Partial<ConstructorParameters<typeof AccountClient>[0]> = {}) {
  const events = new EventTarget();
  const expired: Array<{ status: number; path: string }> = [];
  events.addEventListener(AUTH_EXPIRED_EVENT, (e) => expired.push((e as CustomEvent).detail));
  const client = new AccountClient({ baseUrl: `${service.url}//`, tokens, events, ...extra });
  return { client, expired };
}

async function challenge(): Promise<string> {
  const answer = await fetch(`${service.url}/auth/challenge`);
  return ((await answer.json()) as { payload: string }).payload;
}

async function approvedWallet(): Promise<TonWallet> {
  return service.wallet.approve(await challenge(), service.domain) as TonWallet;
}

describe('apiRequest', () => {
  it('marks the client, types a body and sends the session token, with the service cookies', async () => {
    const { tokens } = await openVault('token-1');
    const inits: RequestInit[] = [];
    const { client } = clientWith(tokens, {
      fetch: (input, init) => {
        inits.push(init ?? {});
        return fetch(input, init);
      },
    });
    await client.apiRequest('/api/leaderboard');
    await client.apiRequest('/api/leaderboard', { method: 'POST', body: '{}' }).catch(() => {});
    const [get, post] = service.state().requests;
    expect(get.path).toBe('/api/leaderboard');
    expect(get.headers['x-corvanite-client']).toBe('desktop');
    expect(get.headers.authorization).toBe('Bearer token-1');
    expect(get.headers['content-type']).toBeUndefined();
    expect(post.headers['content-type']).toBe('application/json');
    expect(inits.every((init) => init.credentials === 'include')).toBe(true);
  });

  it("keeps the caller's authorization and content type", async () => {
    const { tokens } = await openVault('token-1');
    const { client } = clientWith(tokens);
    await client.apiRequest('/api/leaderboard', {
      method: 'POST', body: 'x', headers: { authorization: 'Bearer mine', 'content-type': 'text/plain' },
    }).catch(() => {});
    const [sent] = service.state().requests;
    expect(sent.headers.authorization).toBe('Bearer mine');
    expect(sent.headers['content-type']).toBe('text/plain');
  });

  it('sends no authorization while the vault is locked', async () => {
    const locked = new VaultLayer(new FakeBridge(false));
    const { client } = clientWith(new SessionTokens(locked));
    await client.apiRequest('/api/leaderboard');
    expect(service.state().requests[0].headers.authorization).toBeUndefined();
  });

  it.each([
    ['the service error text', 500, { error: 'Switched to 500' }, 'Switched to 500'],
    ['a body that is not JSON', 502, {}, 'Request failed with 502'],
  ])('fails with ApiError carrying %s', async (_name, status, payload, message) => {
    const { tokens } = await openVault();
    const fetchImpl = status === 502
      ? async () => new Response('<html>bad gateway</html>', { status })
      : undefined;
    if (!fetchImpl) await setSwitches(service, { status });
    const { client, expired } = clientWith(tokens, fetchImpl ? { fetch: fetchImpl } : {});
    const failure = await client.apiRequest('/api/leaderboard').catch((f: unknown) => f);
    expect(failure).toBeInstanceOf(ApiError);
    expect(failure).toMatchObject({ message, status, payload });
    expect(expired).toEqual([]);
  });

  it.each([401, 403])('on %i clears the token and raises the auth-expired event', async (status) => {
    const { vault, tokens } = await openVault('token-1');
    await setSwitches(service, { status });
    const { client, expired } = clientWith(tokens);
    const failure = await client.apiRequest('/api/leaderboard').catch((f: unknown) => f);
    expect(failure).toMatchObject({ status, message: `Switched to ${status}` });
    expect(expired).toEqual([{ status, path: '/api/leaderboard' }]);
    expect(await tokens.getSessionToken()).toBeNull();
    expect(await vault.readVaultText(TOKEN_RECORD)).toBeNull();
  });

  it('reports a service that gives no answer as a network failure', async () => {
    const { tokens } = await openVault();
    await setSwitches(service, { down: true });
    const { client } = clientWith(tokens);
    const failure = await client.apiRequest('/api/leaderboard').catch((f: unknown) => f);
    expect(failure).toBeInstanceOf(NetworkFailure);
    expect((failure as Error).message).not.toBe('');
  });
});

describe('logoutSession', () => {
  it('sends only the two headers and drops the token', async () => {
    const { vault, tokens } = await openVault('token-1');
    const { client } = clientWith(tokens);
    await client.logoutSession();
    const [sent] = requestsTo(service, '/auth/logout', 'POST');
    expect(sent.headers.authorization).toBe('Bearer token-1');
    expect(sent.headers['x-corvanite-client']).toBe('desktop');
    expect(sent.headers['content-type']).toBeUndefined();
    expect(await vault.readVaultText(TOKEN_RECORD)).toBeNull();
  });

  it('without a token sends nothing', async () => {
    const { tokens } = await openVault();
    await clientWith(tokens).client.logoutSession();
    expect(service.state().requests).toEqual([]);
  });

  it('gives up on a service that does not answer after the time-out, and still drops the token', async () => {
    const { vault, tokens } = await openVault('token-1');
    await setSwitches(service, { hang: true });
    let fire: (() => void) | null = null;
    let delay = 0;
    const { client } = clientWith(tokens, {
      setTimer: (run, ms) => {
        fire = run;
        delay = ms;
        return 1;
      },
    });
    const done = client.logoutSession();
    await vi.waitFor(() => expect(requestsTo(service, '/auth/logout')).toHaveLength(1));
    expect(delay).toBe(LOGOUT_TIMEOUT_MS);
    fire!();
    await done;
    expect(await vault.readVaultText(TOKEN_RECORD)).toBeNull();
  });

  it('finishes when the service is unreachable, forgetting a token the locked vault cannot remove', async () => {
    const tokens: TokenStore = {
      getSessionToken: async () => 'token-1',
      setSessionToken: async () => { throw new Error('disk full'); },
      forgetSessionToken: vi.fn(),
    };
    const { client } = clientWith(tokens, { fetch: async () => { throw new TypeError('fetch failed'); } });
    await expect(client.logoutSession()).resolves.toBeUndefined();
    expect(tokens.forgetSessionToken).toHaveBeenCalled();
  });
});

describe('verifyTonProof', () => {
  it('logs in with a real ton_proof of the test wallet and refreshes the challenge after', async () => {
    const { tokens } = await openVault();
    const { client } = clientWith(tokens);
    const library = new FakeTonConnect();
    const login = await client.verifyTonProof(await approvedWallet(), library);
    expect(login.walletAddress).toBe(service.wallet.friendlyAddress);
    expect(service.state().sessions.get(login.desktopToken)).toBe(service.wallet.friendlyAddress);
    const [sent] = requestsTo(service, '/auth/verify', 'POST');
    expect(Object.keys(JSON.parse(sent.body))).toEqual(['address', 'network', 'publicKey', 'walletStateInit', 'proof']);
    await vi.waitFor(() => expect(library.payload).toMatch(/^[0-9a-f]{64}$/));
  });

  it('sends one request for the same proof verified twice at once, and answers the settled result after', async () => {
    const { tokens } = await openVault();
    const { client } = clientWith(tokens);
    const library = new FakeTonConnect();
    const wallet = await approvedWallet();
    const [a, b] = await Promise.all([client.verifyTonProof(wallet, library), client.verifyTonProof(wallet, library)]);
    expect(a).toEqual(b);
    expect(await client.verifyTonProof(wallet, library)).toEqual(a);
    expect(requestsTo(service, '/auth/verify')).toHaveLength(1);
  });

  it('refuses a proof that failed once without asking again, until the memory is cleared', async () => {
    const { tokens } = await openVault();
    const { client } = clientWith(tokens);
    const library = new FakeTonConnect();
    const wallet = await approvedWallet();
    const proof = (wallet.connectItems!.tonProof as { proof: { signature: string } }).proof;
    proof.signature = Buffer.alloc(64, 7).toString('base64');
    const both = await Promise.allSettled([client.verifyTonProof(wallet, library), client.verifyTonProof(wallet, library)]);
    expect(both.map((r) => r.status)).toEqual(['rejected', 'rejected']);
    expect((both[0] as PromiseRejectedResult).reason.message).toBe('TON proof check failed: signature does not verify');
    await expect(client.verifyTonProof(wallet, library)).rejects.toThrow(PROOF_REJECTED);
    expect(requestsTo(service, '/auth/verify')).toHaveLength(1);

    client.clearProofMemory();
    await expect(client.verifyTonProof(wallet, library)).rejects.toThrow('TON proof check failed');
    expect(requestsTo(service, '/auth/verify')).toHaveLength(2);
  });

  it('counts an answer without a desktop token as a rejected proof', async () => {
    const { tokens } = await openVault();
    await setSwitches(service, { noToken: true });
    const { client } = clientWith(tokens);
    const library = new FakeTonConnect();
    const wallet = await approvedWallet();
    await expect(client.verifyTonProof(wallet, library)).rejects.toThrow(TOKEN_NOT_RETURNED);
    await expect(client.verifyTonProof(wallet, library)).rejects.toThrow(PROOF_REJECTED);
  });

  it.each<[string, (w: TonWallet) => TonWallet]>([
    ['no ton_proof item', (w) => ({ ...w, connectItems: {} })],
    ['an item with an error', (w) => ({ ...w, connectItems: { tonProof: { name: 'ton_proof', error: { code: 1 } } } })],
    ['no public key', (w) => ({ ...w, account: { ...w.account, publicKey: undefined } })],
    ['no state init', (w) => ({ ...w, account: { ...w.account, walletStateInit: '' } })],
  ])('with %s fails as missing and asks for a new challenge', async (_name, damage) => {
    const { tokens } = await openVault();
    const { client } = clientWith(tokens);
    const library = new FakeTonConnect();
    await expect(client.verifyTonProof(damage(await approvedWallet()), library)).rejects.toThrow(PROOF_MISSING);
    expect(requestsTo(service, '/auth/verify')).toHaveLength(0);
    expect(library.parameterHistory[0]).toEqual({ state: 'loading' });
    expect(library.payload).toMatch(/^[0-9a-f]{64}$/);
  });
});

describe('the local service ton_proof check', () => {
  async function verifyWith(change: (body: Record<string, unknown>, wallet: TonWallet) => void) {
    const wallet = await approvedWallet();
    const body: Record<string, unknown> = {
      address: wallet.account.address,
      network: wallet.account.chain,
      publicKey: wallet.account.publicKey,
      walletStateInit: wallet.account.walletStateInit,
      proof: structuredClone((wallet.connectItems!.tonProof as { proof: unknown }).proof),
    };
    change(body, wallet);
    const answer = await fetch(`${service.url}/auth/verify`, { method: 'POST', body: JSON.stringify(body) });
    return { status: answer.status, body: (await answer.json()) as { error?: string } };
  }

  it.each<[string, (body: Record<string, unknown>) => void, string]>([
    ['another domain', (b) => { (b.proof as { domain: { value: string } }).domain.value = 'evil.example'; }, 'wrong domain'],
    ['a payload it never issued', (b) => { (b.proof as { payload: string }).payload = 'f'.repeat(64); }, 'unknown or used payload'],
    ['an old proof', (b) => { (b.proof as { timestamp: number }).timestamp -= 3600; }, 'proof is too old'],
    ['a key that is not the wallet\'s', (b) => { b.publicKey = 'ab'.repeat(32); }, 'public key does not match the state init'],
    ['the testnet', (b) => { b.network = '-3'; }, 'unsupported network -3'],
  ])('refuses %s', async (_name, change, reason) => {
    const answer = await verifyWith(change);
    expect(answer).toEqual({ status: 400, body: { error: `TON proof check failed: ${reason}` } });
  });

  it('takes each payload once', async () => {
    const wallet = await approvedWallet();
    const body = JSON.stringify({
      address: wallet.account.address, network: '-239', publicKey: wallet.account.publicKey,
      walletStateInit: wallet.account.walletStateInit, proof: (wallet.connectItems!.tonProof as { proof: unknown }).proof,
    });
    const first = await fetch(`${service.url}/auth/verify`, { method: 'POST', body });
    const second = await fetch(`${service.url}/auth/verify`, { method: 'POST', body });
    expect([first.status, second.status]).toEqual([200, 400]);
  });
});

afterEach(() => {
  vi.useRealTimers();
});

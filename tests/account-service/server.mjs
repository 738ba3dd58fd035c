// A local account service for the interface's tests, on loopback only: wallet login by ton_proof,
// sessions, synced addresses in cursor pages, the leaderboard with its categories, and switches
// that make it answer 401, 403 or 500, hang, or drop connections as if unreachable.
//
//   node server.mjs [port]        listens on 127.0.0.1 (default port 3010) until killed
//
// Test controls live under /__test/ and are never touched by the switches.
import { randomBytes } from 'node:crypto';
import { createServer } from 'node:http';
import { fileURLToPath } from 'node:url';
import { Address } from '@ton/core';
import { ProofError, checkTonProof } from './tonProof.mjs';
import { createTestWallet } from './testWallet.mjs';

export const DEFAULT_DOMAIN = 'corvanite-address-generator.example.com';
const PAYLOAD_LIFETIME_MS = 5 * 60_000;
const MAX_PAGE = 50;
const LEADERBOARD_SIZE = 50;

function friendly(address) {
  try {
    return Address.parse(address).toString({ bounceable: false, urlSafe: true });
  } catch {
    return null;
  }
}

function russianSymbols(n) {
  const last = n % 10;
  const teen = n % 100 >= 11 && n % 100 <= 14;
  if (last === 1 && !teen) return 'символ';
  if (last >= 2 && last <= 4 && !teen) return 'символа';
  return 'символов';
}

function newState() {
  return {
    payloads: new Map(),
    sessions: new Map(),
    users: new Map(),
    requests: [],
    switches: { status: null, paths: null, down: false, hang: false, noCategories: false, noToken: false },
    tonBalance: '12.5',
    nextId: 1,
  };
}

export function startAccountService({ port = 0, host = '127.0.0.1', domain = DEFAULT_DOMAIN, now = () => Date.now() } = {}) {
  if (host !== '127.0.0.1' && host !== '::1' && host !== 'localhost') throw new Error('loopback only');
  let state = newState();
  const wallet = createTestWallet();
  const hanging = new Set();

  const user = (walletAddress) => {
    let entry = state.users.get(walletAddress);
    if (!entry) {
      entry = { walletAddress, registeredAt: new Date(now()).toISOString(), addresses: [] };
      state.users.set(walletAddress, entry);
    }
    return entry;
  };

  const session = (req) => {
    const header = req.headers.authorization ?? '';
    const match = /^Bearer (.+)$/.exec(header);
    return match ? state.sessions.get(match[1]) ?? null : null;
  };

  const page = (entry, limit, cursor) => {
    const rows = [...entry.addresses].sort((a, b) => b.createdAt.localeCompare(a.createdAt) || b.seq - a.seq);
    let start = 0;
    if (cursor) {
      const at = rows.findIndex((row) => row.id === cursor);
      start = at < 0 ? rows.length : at + 1;
    }
    const size = Math.max(1, Math.min(MAX_PAGE, Number(limit) || 10));
    const slice = rows.slice(start, start + size);
    const hasMore = start + size < rows.length;
    return {
      addresses: slice.map(({ seq: _seq, ...row }) => row),
      page: { hasMore, nextCursor: hasMore ? slice[slice.length - 1].id : null, limit: size, total: rows.length },
    };
  };

  const summary = (entry, limit = 10) => {
    const first = page(entry, limit, null);
    return {
      walletAddress: entry.walletAddress,
      tonBalance: { ton: state.tonBalance },
      registeredAt: entry.registeredAt,
      addresses: first.addresses,
      addressesPage: first.page,
    };
  };

  const board = (rows, requester) => rows
    .sort((a, b) => b.count - a.count || b.lastGeneratedAt.localeCompare(a.lastGeneratedAt))
    .slice(0, LEADERBOARD_SIZE)
    .map((row, index) => ({ rank: index + 1, ...row, isCurrentUser: row.walletAddress === requester }));

  const leaderboard = (requester) => {
    const entries = [...state.users.values()].filter((u) => u.addresses.length > 0);
    const rowsFor = (pick) => entries.map((u) => {
      const mine = u.addresses.filter(pick);
      const last = mine.reduce((t, a) => (a.createdAt > t ? a.createdAt : t), '');
      return { walletAddress: u.walletAddress, count: mine.length, lastGeneratedAt: last };
    }).filter((row) => row.count > 0);
    const leaders = board(rowsFor(() => true), requester);
    if (state.switches.noCategories) return { leaders, categories: [] };
    const symbolCounts = new Set([2]);
    for (const u of entries) for (const a of u.addresses) symbolCounts.add(a.usedSymbols);
    const categories = [...symbolCounts].sort((a, b) => a - b).map((n) => ({
      key: `symbols_${n}`,
      labelEn: `${n} symbol${n === 1 ? '' : 's'}`,
      labelRu: `${n} ${russianSymbols(n)}`,
      leaders: board(rowsFor((a) => a.usedSymbols === n), requester),
    }));
    return { leaders, categories };
  };

  async function readBody(req) {
    const chunks = [];
    for await (const chunk of req) chunks.push(chunk);
    return Buffer.concat(chunks).toString('utf8');
  }

  function send(req, res, status, body) {
    const origin = req.headers.origin;
    const headers = {
      'content-type': 'application/json',
      'access-control-allow-origin': origin ?? '*',
      'access-control-allow-credentials': 'true',
      vary: 'Origin',
    };
    res.writeHead(status, headers);
    res.end(body === undefined ? '' : typeof body === 'string' ? body : JSON.stringify(body));
  }

  async function control(req, res, url, text) {
    const body = text ? JSON.parse(text) : {};
    switch (url.pathname) {
      case '/__test/switch':
        state.switches = { ...state.switches, ...body };
        return send(req, res, 200, state.switches);
      case '/__test/reset':
        for (const r of hanging) r.destroy();
        hanging.clear();
        state = newState();
        return send(req, res, 200, {});
      case '/__test/requests':
        return send(req, res, 200, state.requests);
      case '/__test/balance':
        state.tonBalance = body.ton ?? null;
        return send(req, res, 200, {});
      case '/__test/seed': {
        // Addresses of any wallet, for paging and the leaderboard.
        const entry = user(body.walletAddress);
        for (const row of body.addresses ?? []) {
          const seq = state.nextId++;
          entry.addresses.push({ id: `a${seq}`, seq, pattern: '', patternMode: 'SUFFIX', usedSymbols: 2, attempts: '1', durationMs: 0, ...row });
        }
        return send(req, res, 200, { total: entry.addresses.length });
      }
      case '/__test/wallet':
        return send(req, res, 200, { rawAddress: wallet.rawAddress, friendlyAddress: wallet.friendlyAddress, publicKey: wallet.publicKey });
      case '/__test/wallet/approve':
        // The test wallet approving a login: what TON Connect would report after the user said yes.
        return send(req, res, 200, wallet.approve(String(body.payload ?? ''), body.domain ?? domain, body.timestamp));
      default:
        return send(req, res, 404, { error: 'no such control' });
    }
  }

  async function api(req, res, url, text) {
    const json = () => {
      try {
        return text ? JSON.parse(text) : {};
      } catch {
        return null;
      }
    };
    const path = url.pathname;
    if (req.method === 'GET' && path === '/auth/challenge') {
      const payload = randomBytes(32).toString('hex');
      state.payloads.set(payload, now() + PAYLOAD_LIFETIME_MS);
      return send(req, res, 200, { payload });
    }
    if (req.method === 'POST' && path === '/auth/verify') {
      const body = json();
      try {
        const address = checkTonProof(body, {
          domain,
          nowSeconds: Math.floor(now() / 1000),
          takePayload: (payload) => {
            const expires = state.payloads.get(payload);
            state.payloads.delete(payload);
            return expires !== undefined && expires > now();
          },
        });
        const walletAddress = address.toString({ bounceable: false, urlSafe: true });
        user(walletAddress);
        const token = randomBytes(24).toString('base64url');
        state.sessions.set(token, walletAddress);
        if (state.switches.noToken) return send(req, res, 200, { user: { walletAddress } });
        return send(req, res, 200, { user: { walletAddress }, desktopToken: token });
      } catch (failure) {
        if (failure instanceof ProofError) return send(req, res, 400, { error: `TON proof check failed: ${failure.message}` });
        throw failure;
      }
    }
    if (req.method === 'POST' && path === '/auth/logout') {
      const header = /^Bearer (.+)$/.exec(req.headers.authorization ?? '');
      if (header) state.sessions.delete(header[1]);
      return send(req, res, 200, { ok: true });
    }
    if (req.method === 'GET' && path === '/api/leaderboard') {
      return send(req, res, 200, leaderboard(session(req)));
    }

    const owner = session(req);
    if (!owner) return send(req, res, 401, { error: 'Not logged in' });
    if (req.method === 'GET' && path === '/api/account') {
      if (url.searchParams.get('walletAddress') !== owner) return send(req, res, 403, { error: 'Not your account' });
      return send(req, res, 200, summary(user(owner), url.searchParams.get('limit')));
    }
    if (req.method === 'GET' && path === '/api/account/addresses') {
      if (url.searchParams.get('walletAddress') !== owner) return send(req, res, 403, { error: 'Not your account' });
      return send(req, res, 200, page(user(owner), url.searchParams.get('limit'), url.searchParams.get('cursor')));
    }
    if (req.method === 'POST' && path === '/api/account/addresses') {
      const body = json();
      if (!body || body.walletAddress !== owner) return send(req, res, 403, { error: 'Not your account' });
      if (typeof body.address !== 'string' || !friendly(body.address)) return send(req, res, 400, { error: 'Invalid address' });
      const entry = user(owner);
      if (!entry.addresses.some((a) => a.address === body.address)) {
        const seq = state.nextId++;
        entry.addresses.push({
          id: `a${seq}`,
          seq,
          address: body.address,
          pattern: String(body.pattern ?? ''),
          patternMode: String(body.patternMode ?? 'SUFFIX'),
          usedSymbols: Number(body.usedSymbols) || 0,
          attempts: String(BigInt(Math.trunc(Number(body.attempts) || 0))),
          durationMs: Number(body.durationMs) || 0,
          createdAt: new Date(now()).toISOString(),
        });
      }
      return send(req, res, 200, { account: summary(entry) });
    }
    return send(req, res, 404, { error: `No route ${req.method} ${path}` });
  }

  const server = createServer(async (req, res) => {
    try {
      const url = new URL(req.url ?? '/', 'http://127.0.0.1');
      if (req.method === 'OPTIONS') {
        res.writeHead(204, {
          'access-control-allow-origin': req.headers.origin ?? '*',
          'access-control-allow-credentials': 'true',
          'access-control-allow-methods': 'GET, POST, OPTIONS',
          'access-control-allow-headers': 'authorization, content-type, x-corvanite-client, cache-control',
          'access-control-max-age': '600',
          vary: 'Origin',
        });
        return res.end();
      }
      const text = await readBody(req);
      if (url.pathname.startsWith('/__test/')) return await control(req, res, url, text);

      state.requests.push({ method: req.method, path: url.pathname + url.search, headers: { ...req.headers }, body: text });
      const { status, paths, down, hang } = state.switches;
      const switched = !paths || paths.some((p) => url.pathname.startsWith(p));
      if (down && switched) return req.socket.destroy();
      if (hang && switched) {
        hanging.add(req.socket);
        return undefined;
      }
      if (status && switched) return send(req, res, status, { error: `Switched to ${status}` });
      return await api(req, res, url, text);
    } catch (failure) {
      return send(req, res, 500, { error: failure instanceof Error ? failure.message : String(failure) });
    }
  });

  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => {
      const { port: bound } = server.address();
      resolve({
        url: `http://${host}:${bound}`,
        port: bound,
        wallet,
        domain,
        state: () => state,
        close: () => new Promise((done) => {
          for (const socket of hanging) socket.destroy();
          server.closeAllConnections?.();
          server.close(() => done());
        }),
      });
    });
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const port = Number(process.argv[2] ?? process.env.CORVANITE_ACCOUNT_SERVICE_PORT ?? 3010);
  startAccountService({ port }).then((service) => {
    process.stdout.write(`${service.url}\n`);
  }, (failure) => {
    process.stderr.write(`account service: ${failure.message}\n`);
    process.exit(1);
  });
}

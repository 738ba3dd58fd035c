// The published TON Connect library behind "Connect Wallet", in Debian's Chromium under the
// application's content-security policy. The account service's host is answered by the local
// service and every other outside address by the test itself, so nothing leaves the machine.
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve } from 'node:path';
import { chromium, type Browser, type Route } from 'playwright-core';
import { build } from 'vite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startService, type AccountService } from './helpers/accountService';

const UI_DIR = resolve(__dirname, '..');
const CHROMIUM = process.env.CORVANITE_CHROMIUM ?? '/usr/bin/chromium';
const CSP =
  "default-src 'self'; connect-src 'self' http://localhost:3010 http://127.0.0.1:3010 http://localhost:3011 " +
  'http://127.0.0.1:3011 https://localhost:3011 https://127.0.0.1:3011 https: wss:; img-src \'self\' data: asset: ' +
  "https://asset.localhost http://localhost:3010 http://127.0.0.1:3010 https:; style-src 'self' 'unsafe-inline'; " +
  "script-src 'self'; frame-src https:";
const SERVICE_HOST = 'https://api.corvanite-address-generator.example.com';
const MANIFEST = 'https://corvanite-address-generator.example.com/manifest/tonconnect-manifest.json';
const TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8', '.png': 'image/png',
};

let outDir = '';
let server: Server;
let origin = '';
let browser: Browser;
let service: AccountService;

beforeAll(async () => {
  expect(existsSync(CHROMIUM), `Chromium not found at ${CHROMIUM} (tools/setup-debian.sh installs it)`).toBe(true);
  service = await startService();
  outDir = mkdtempSync(join(tmpdir(), 'corvanite-tonconnect-'));
  const nodeEnv = process.env.NODE_ENV;
  process.env.NODE_ENV = 'production';
  try {
    await build({
      root: UI_DIR, configFile: join(UI_DIR, 'vite.config.ts'), mode: 'production', logLevel: 'silent',
      build: { outDir, emptyOutDir: true },
    });
  } finally {
    process.env.NODE_ENV = nodeEnv;
  }
  server = createServer((req, res) => {
    const path = new URL(req.url ?? '/', 'http://localhost').pathname;
    const file = normalize(join(outDir, path === '/' ? 'index.html' : path));
    if (!file.startsWith(outDir) || !existsSync(file)) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream', 'Content-Security-Policy': CSP });
    res.end(readFileSync(file));
  });
  await new Promise<void>((done) => server.listen(0, '127.0.0.1', done));
  const address = server.address();
  origin = `http://127.0.0.1:${typeof address === 'object' && address ? address.port : 0}`;
  browser = await chromium.launch({
    executablePath: CHROMIUM,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
  });
}, 60000);

afterAll(async () => {
  await browser?.close();
  await new Promise<void>((done) => (server ? server.close(() => done()) : done()));
  await service?.close();
  if (outDir) rmSync(outDir, { recursive: true, force: true });
});

/** The account service's host, answered by the local service. */
async function toLocalService(route: Route): Promise<void> {
  const request = route.request();
  const url = new URL(request.url());
  const answer = await fetch(`${service.url}${url.pathname}${url.search}`, {
    method: request.method(),
    headers: { ...request.headers(), origin },
    body: request.method() === 'GET' || request.method() === 'HEAD' ? undefined : request.postData() ?? undefined,
  });
  const headers: Record<string, string> = {};
  answer.headers.forEach((value, key) => { headers[key] = value; });
  await route.fulfill({ status: answer.status, headers, body: Buffer.from(await answer.arrayBuffer()) });
}

describe('Connect Wallet with the TON Connect library', () => {
  it('is the only wallet in a production build: the test wallet stand-in is left out', () => {
    const assets = join(outDir, 'assets');
    const scripts = readdirSync(assets).filter((f) => f.endsWith('.js')).map((f) => readFileSync(join(assets, f), 'utf8'));
    expect(scripts.some((text) => text.includes('/auth/challenge'))).toBe(true);
    expect(scripts.some((text) => text.includes('__test/'))).toBe(false);
  });

  it('creates the library with the manifest, sets the ton_proof challenge and opens its wallet dialog', async () => {
    const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
    const outside: string[] = [];
    const problems: string[] = [];
    await context.route((url) => url.origin !== origin, async (route) => {
      const url = route.request().url();
      if (url.startsWith(`${SERVICE_HOST}/`)) return toLocalService(route);
      outside.push(url);
      if (url === MANIFEST) {
        return route.fulfill({
          status: 200, contentType: 'application/json', headers: { 'access-control-allow-origin': '*' },
          body: JSON.stringify({ url: 'https://corvanite-address-generator.example.com', name: 'Corvanite Address Generator', iconUrl: 'https://corvanite-address-generator.example.com/icon.png' }),
        });
      }
      return route.abort();
    });
    const page = await context.newPage();
    page.on('pageerror', (e) => problems.push(e.message));
    await page.goto(`${origin}/`);
    await page.locator('input[name="vault-passphrase"]').fill('browser passphrase');
    await page.locator('.vault-card button[type="submit"]').click();
    await page.getByRole('button', { name: 'Connect Wallet' }).click();
    await page.waitForFunction(() => document.querySelector('.message-line')?.textContent
      === 'Choose a wallet in TonConnect and approve the connection.');
    await page.waitForFunction(() => (document.getElementById('tc-widget-root')?.childElementCount ?? 0) > 0);
    const challenges = service.state().requests.filter((r) => r.path === '/auth/challenge');
    expect(challenges.length).toBeGreaterThanOrEqual(1);
    expect(challenges[0].headers['x-corvanite-client']).toBe('desktop');
    expect(problems).toEqual([]);
    expect(outside.every((u) => u.startsWith('https://'))).toBe(true);
    await context.close();
  });
});

// The published TON Connect library behind "Connect Wallet", in Debian's Chromium under the
// application's content-security policy. The account service's host is answered by the local
// service and every other outside address by the test itself, so nothing leaves the machine.
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { type Browser, type Route } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { buildAndServe, CHROMIUM, launchChromium, type ServedBuild } from './helpers/servedBuild';
import { startService, type AccountService } from './helpers/accountService';

const SERVICE_HOST = 'https://api.corvanite-address-generator.example.com';
const MANIFEST = 'https://corvanite-address-generator.example.com/manifest/tonconnect-manifest.json';

let outDir = '';
let served: ServedBuild | undefined;
let origin = '';
let browser: Browser;
let service: AccountService;

beforeAll(async () => {
  expect(existsSync(CHROMIUM), `Chromium not found at ${CHROMIUM} (tools/setup-debian.sh installs it)`).toBe(true);
  service = await startService();
  served = await buildAndServe('corvanite-tonconnect-');
  outDir = served.outDir;
  origin = served.origin;
  browser = await launchChromium();
}, 60000);

afterAll(async () => {
  await browser?.close();
  await served?.close();
  await service?.close();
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

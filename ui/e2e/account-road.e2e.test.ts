// The account road in the real window, against the local account service on 127.0.0.1:3011 and its
// test wallet standing in for the TON Connect wallet: log in, a find syncs and shows as synced, the
// leaderboard highlights the user, a 401 logs out. It needs the application built with the account
// test build of the interface (tests/account-e2e/run-account-e2e.sh makes it and runs this file).
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startAccountService, type AccountService } from '../../tests/account-service/server.mjs';
import { Session, WebDriverServer, sleep, onPath, privateDesktopEnv } from './webdriver';

const root = resolve(fileURLToPath(new URL('.', import.meta.url)), '..', '..');
const app = process.env.CORVANITE_ACCOUNT_E2E_APP ?? '';
const outputDir = process.env.CORVANITE_E2E_OUTPUT ?? join(root, 'build', 'e2e-screens');
const SERVICE_PORT = Number(process.env.CORVANITE_ACCOUNT_E2E_PORT ?? 3011);

const driver = onPath(process.env.CORVANITE_WEBDRIVER ?? 'WebKitWebDriver');
const missing = [
  !app && 'CORVANITE_ACCOUNT_E2E_APP does not name the account test build of the application (tests/account-e2e/run-account-e2e.sh builds it)',
  app && !existsSync(app) && `the application ${app} is not built`,
  !driver && 'WebKitWebDriver is not installed (Debian package webkit2gtk-driver)',
  !process.env.DISPLAY && !process.env.WAYLAND_DISPLAY && 'no display: run it under xvfb-run',
].filter(Boolean) as string[];

if (missing.length > 0) console.warn(`account end-to-end test skipped: ${missing.join('; ')}`);

describe.skipIf(missing.length > 0)('the account road in the real window', () => {
  let service: AccountService;
  let home: string;
  let server: WebDriverServer;
  let session: Session | null = null;
  let shot = 0;
  let address = '';
  let words: string[] = [];

  const s = () => {
    if (!session) throw new Error('no window');
    return session;
  };
  const screenshot = async (name: string) => {
    // Let the web view paint the last change first.
    await sleep(400);
    shot += 1;
    writeFileSync(join(outputDir, `account-${String(shot).padStart(2, '0')}-${name}.png`), await s().screenshot());
  };
  const button = (text: string, scope = '') => s().waitFor(`${scope}//button[normalize-space(.)='${text}']`);
  const messageLine = () => s().execute<string>("return document.querySelector('.message-line')?.textContent ?? ''");
  const waitForMessage = (text: string) =>
    s().waitUntil(`the message "${text}"`, async () => (await messageLine()) === text, 30000);
  const switchService = (switches: Record<string, unknown>) =>
    fetch(`${service.url}/__test/switch`, { method: 'POST', body: JSON.stringify(switches) });

  beforeAll(async () => {
    mkdirSync(outputDir, { recursive: true });
    service = await startAccountService({ port: SERVICE_PORT, host: '127.0.0.1' });
    home = mkdtempSync(join(tmpdir(), 'corvanite-account-e2e-'));
    const env = privateDesktopEnv(home);
    server = await WebDriverServer.start(driver!, env);
    session = await Session.create(server, { 'webkitgtk:browserOptions': { binary: app, args: ['--automation'] } });
  }, 60000);

  afterAll(async () => {
    await session?.close();
    await sleep(500);
    server?.stop();
    await service?.close();
    if (home) rmSync(home, { recursive: true, force: true });
  });

  it('logs in with the wallet', async () => {
    await s().waitFor('[data-card="vault"][data-mode="create"]', 30000);
    const field = await s().waitFor('input[name="vault-passphrase"]');
    await s().type(field, 'account e2e passphrase');
    await s().click(await s().waitFor('.vault-card button[type="submit"]'));
    await s().waitFor('[data-card="connect"]');
    await screenshot('connect-card');

    await s().click(await s().waitFor('button[data-action="connect-wallet"]'));
    await s().waitFor('[data-card="account"]', 30000);
    await waitForMessage('Wallet connected in the desktop app.');
    const wallet = await s().text(await s().waitFor('[data-slot="account-wallet"]'));
    expect(wallet).toBe(service.wallet.friendlyAddress);
    expect(service.state().sessions.size).toBe(1);
    await screenshot('account-card');
  }, 120000);

  it('syncs a find and lists it as synced', async () => {
    await s().click(await s().waitFor('button[data-tab="generate"]'));
    await s().type(await s().waitFor('input[aria-label="pool 1 address character 48"]'), 'A');
    const start = await button('Start Search');
    await s().waitUntil('the word list to arrive', () => s().enabled(start), 30000);
    await s().click(start);

    const dialog = "//*[@role='dialog' and @aria-label='Address Found']";
    await s().waitFor(dialog, 60000);
    address = (await s().attribute(await s().waitFor(`${dialog}//*[@data-address]`), 'data-address')) ?? '';
    expect(address).toMatch(/^UQ[A-D][A-Za-z0-9_-]{44}A$/);
    await s().click(await button('Show Seed Phrase'));
    await s().waitFor(`//*[@role='dialog' and @aria-label='Seed Phrase']`);
    words = await s().execute<string[]>("return [...document.querySelectorAll('[data-word]')].map((n) => n.textContent)");
    expect(words).toHaveLength(24);
    await s().click(await s().waitFor('.dialog-close'));

    await s().waitUntil('the upload of the find', async () =>
      service.state().requests.some((r) => r.method === 'POST' && r.path === '/api/account/addresses' && r.body.includes(address)), 30000);
    await s().click(await s().waitFor('button[data-tab="account"]'));
    const row = `.address-row[data-address="${address}"]`;
    await s().waitFor(row, 30000);
    await s().execute('window.scrollTo(0, 0)');
    await s().waitUntil('the row to be the synced one', async () =>
      (await s().execute<boolean>(`return document.querySelector('${row} .tag-local') === null`)));
    expect(await s().execute<string>(`return document.querySelector('${row}').textContent`)).toContain('Copy Seed');
    await screenshot('synced-address');

    for (const request of service.state().requests) {
      const text = `${request.path} ${request.body}`.toLowerCase();
      for (let i = 0; i + 1 < words.length; i += 1) {
        expect(new RegExp(`\\b${words[i]}\\b[^a-z]+\\b${words[i + 1]}\\b`).test(text), `${request.path}`).toBe(false);
      }
    }
  }, 180000);

  it('highlights the wallet on the leaderboard', async () => {
    await s().click(await s().waitFor('button[data-tab="leaderboard"]'));
    await s().click(await s().waitFor('button[data-category="symbols_1"]', 30000));
    const current = await s().waitFor('.leader-current', 30000);
    expect(await s().attribute(current, 'data-wallet')).toBe(service.wallet.friendlyAddress);
    expect(await s().text(current)).toContain('Your wallet');
    await screenshot('leaderboard');
  }, 60000);

  it('logs out with a message when the service answers 401', async () => {
    await s().click(await s().waitFor('button[data-tab="account"]'));
    await switchService({ status: 401 });
    await s().click(await button('Refresh'));
    await waitForMessage('Session expired. Connect your wallet again.');
    await s().waitFor('[data-card="connect"]');
    expect(await s().text(await s().waitFor('[data-slot="wallet"]'))).toBe('Wallet not connected');
    await screenshot('session-expired');
  }, 60000);
});

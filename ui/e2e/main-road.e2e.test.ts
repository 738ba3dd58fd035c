// The main road in the real window: create the vault, search a one-character suffix, check the
// phrase shown against the independent derivation, restart, unlock, change the password, reset.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { fileURLToPath } from 'node:url';
import { Session, WebDriverServer, sleep, onPath, privateDesktopEnv } from './webdriver';

const root = resolve(fileURLToPath(new URL('.', import.meta.url)), '..', '..');
const app = process.env.CORVANITE_APP ?? join(root, 'build', 'src', 'main', 'corvanite');
const deriveAddress = process.env.CORVANITE_DERIVE_ADDRESS ?? join(root, 'build', 'tools', 'derive-address', 'derive-address');
const outputDir = process.env.CORVANITE_E2E_OUTPUT ?? join(root, 'build', 'e2e-screens');
const appArgs: string[] = JSON.parse(process.env.CORVANITE_E2E_APP_ARGS ?? '["--automation"]');
const BUNDLE_IDENTIFIER = 'com.corvanite.address-generator';

const driver = onPath(process.env.CORVANITE_WEBDRIVER ?? 'WebKitWebDriver');
const missing = [
  !existsSync(app) && `the application ${app} is not built`,
  !existsSync(deriveAddress) && `the derivation tool ${deriveAddress} is not built`,
  !driver && 'WebKitWebDriver is not installed (Debian package webkit2gtk-driver)',
  !process.env.DISPLAY && !process.env.WAYLAND_DISPLAY && 'no display: run it under xvfb-run',
].filter(Boolean) as string[];

if (missing.length > 0) {
  console.warn(`end-to-end tests skipped: ${missing.join('; ')}`);
}

const PASSPHRASE = 'e2e passphrase one';
const NEW_PASSPHRASE = 'e2e passphrase number two';
const SUFFIX = 'A';

function filesUnder(dir: string): string[] {
  if (!existsSync(dir)) return [];
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? filesUnder(path) : [path];
  });
}

describe.skipIf(missing.length > 0)('the main road in the real window', () => {
  let home: string;
  let server: WebDriverServer;
  let session: Session | null = null;
  let shot = 0;
  let phrase = '';
  let address = '';
  const dataDir = () => join(home, 'data', BUNDLE_IDENTIFIER);

  const launch = async () => {
    for (let attempt = 0; ; attempt += 1) {
      try {
        session = await Session.create(server, { 'webkitgtk:browserOptions': { binary: app, args: appArgs } });
        return session;
      } catch (failure) {
        // The previous instance may still hold the single-instance lock for a moment.
        if (attempt >= 10) throw failure;
        await sleep(500);
      }
    }
  };
  const quit = async () => {
    await session?.close();
    session = null;
    await sleep(1000);
  };
  const s = () => {
    if (!session) throw new Error('no window');
    return session;
  };
  const screenshot = async (name: string) => {
    shot += 1;
    // The element may be in the document a frame or two before it is painted.
    await sleep(400);
    writeFileSync(join(outputDir, `${String(shot).padStart(2, '0')}-${name}.png`), await s().screenshot());
  };
  const button = (text: string, scope = '') => s().waitFor(`${scope}//button[normalize-space(.)='${text}']`);
  const messageLine = () => s().execute<string>("return document.querySelector('.message-line')?.textContent ?? ''");
  const waitForMessage = (text: string) =>
    s().waitUntil(`the message "${text}"`, async () => (await messageLine()) === text);
  const enterPassphrase = async (passphrase: string) => {
    const field = await s().waitFor('input[name="vault-passphrase"]');
    await s().clear(field);
    await s().type(field, passphrase);
    await s().click(await s().waitFor('.vault-card button[type="submit"]'));
  };
  const seedCount = async () => s().attribute(await s().waitFor('[data-seed-count]'), 'data-seed-count');

  beforeAll(async () => {
    mkdirSync(outputDir, { recursive: true });
    home = mkdtempSync(join(tmpdir(), 'corvanite-e2e-'));
    const env = privateDesktopEnv(home);
    server = await WebDriverServer.start(driver!, env);
  }, 60000);

  afterAll(async () => {
    await quit().catch(() => {});
    server?.stop();
    if (home) rmSync(home, { recursive: true, force: true });
  });

  it('creates the vault and finds an address whose phrase re-derives to it', async () => {
    await launch();
    await s().waitFor('[data-card="vault"][data-mode="create"]', 30000);
    await screenshot('create-vault');
    await enterPassphrase(PASSPHRASE);
    await s().waitFor('[data-card="vault-security"]');
    await waitForMessage('Local vault created. Connect wallet in the app.');
    expect(existsSync(join(dataDir(), 'corvanite.vault'))).toBe(true);

    await s().click(await s().waitFor('button[data-tab="generate"]'));
    await s().type(await s().waitFor('input[aria-label="pool 1 address character 48"]'), SUFFIX);
    const start = await button('Start Search');
    await s().waitUntil('the word list to arrive', () => s().enabled(start), 30000);
    await screenshot('generator-target');
    await s().click(start);

    const dialog = "//*[@role='dialog' and @aria-label='Address Found']";
    await s().waitFor(dialog, 60000);
    address = (await s().attribute(await s().waitFor(`${dialog}//*[@data-address]`), 'data-address')) ?? '';
    expect(address).toMatch(/^UQ[A-D][A-Za-z0-9_-]{45}$/);
    expect(address.endsWith(SUFFIX)).toBe(true);
    expect(await messageLine()).toMatch(/^Address found: UQ.{4}\.\.\..{6}\.$/);
    await screenshot('found-dialog');

    await s().click(await button('Show Seed Phrase'));
    await s().waitFor(`//*[@role='dialog' and @aria-label='Seed Phrase']`);
    const words = await s().execute<string[]>("return [...document.querySelectorAll('[data-word]')].map((n) => n.textContent)");
    expect(words).toHaveLength(24);
    phrase = words.join(' ');
    // No screenshot of this dialog: a picture of the phrase would be a copy outside the vault.
    const derived = spawnSync(deriveAddress, [], { input: `${phrase}\n`, encoding: 'utf8' });
    expect(derived.status).toBe(0);
    expect(derived.stdout.trim()).toBe(`pass ${address}`);
    await s().click(await s().waitFor('.dialog-close'));

    await s().waitUntil('the search to end', async () =>
      (await s().execute<string>("return document.querySelector('[data-status]')?.textContent ?? ''")) === 'Idle', 30000);
    await screenshot('generator-after-find');
    const stored = await s().execute<string>('return JSON.stringify(Object.assign({}, localStorage))');
    expect(stored).not.toContain(words[0] + ' ' + words[1]);
  }, 180000);

  it('lists the seed again after a restart and unlock, and keeps it through a change of password', async () => {
    await quit();
    await launch();
    await s().waitFor('[data-card="vault"][data-mode="unlock"]', 30000);
    await screenshot('unlock-vault');
    await enterPassphrase(PASSPHRASE);
    await s().waitFor('[data-card="vault-security"]');
    expect(await seedCount()).toBe('1');
    await screenshot('vault-security');

    await s().click(await button('Change Password'));
    await s().type(await s().waitFor('input[name="new-vault-password"]'), NEW_PASSPHRASE);
    await s().type(await s().waitFor('input[name="repeat-vault-password"]'), NEW_PASSPHRASE);
    await screenshot('change-password');
    await s().click(await button('Change Password', "//*[@role='dialog']"));
    await waitForMessage('Vault password changed. Seed phrases stayed in the local vault.');
    expect(existsSync(join(dataDir(), 'corvanite.vault.backup'))).toBe(false);

    await s().click(await s().waitFor('button[data-action="lock"]'));
    await s().waitFor('[data-card="vault"][data-mode="unlock"]');
    await enterPassphrase(PASSPHRASE);
    await s().waitUntil('the wrong passphrase to be refused', async () => {
      const text = await messageLine();
      return text !== '' && text !== 'Local vault locked.';
    });
    expect(await s().find('[data-card="vault-security"]')).toBeNull();
    await enterPassphrase(NEW_PASSPHRASE);
    await s().waitFor('[data-card="vault-security"]');
    expect(await seedCount()).toBe('1');
  }, 180000);

  it('deletes the vault on request', async () => {
    await s().click(await button('Delete Vault'));
    const dialog = "//*[@role='dialog' and @aria-label='Delete Local Vault?']";
    await s().waitFor(dialog);
    await screenshot('delete-vault');
    await s().click(await button('Delete Vault', dialog));
    await s().waitFor('[data-card="vault"][data-mode="create"]');
    await waitForMessage('Local vault was reset. Create a new passphrase now.');
    expect(existsSync(join(dataDir(), 'corvanite.vault'))).toBe(false);
    await screenshot('after-reset');
  }, 60000);

  it('left the phrase in no file outside the vault', async () => {
    await quit();
    expect(phrase.split(' ')).toHaveLength(24);
    for (const file of filesUnder(home)) {
      const content = readFileSync(file);
      expect(content.includes(Buffer.from(phrase)), file).toBe(false);
    }
  }, 30000);
});

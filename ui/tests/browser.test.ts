// The built interface in a real browser engine (Debian's Chromium, driven by playwright-core),
// served with the application's content-security policy.
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { type Browser, type Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { buildAndServe, CHROMIUM, launchChromium, type ServedBuild } from './helpers/servedBuild';

let outDir = '';
let served: ServedBuild | undefined;
let origin = '';
let browser: Browser;

beforeAll(async () => {
  expect(existsSync(CHROMIUM), `Chromium not found at ${CHROMIUM} (tools/setup-debian.sh installs it)`).toBe(true);
  served = await buildAndServe('corvanite-ui-');
  outDir = served.outDir;
  origin = served.origin;
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
  await served?.close();
});

interface Watched {
  page: Page;
  problems: string[];
  scripts: string[];
}

async function open(setUp?: (page: Page) => Promise<unknown>): Promise<Watched> {
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
  const page = await context.newPage();
  const problems: string[] = [];
  const scripts: string[] = [];
  page.on('console', (m) => { if (m.type() === 'error' || m.type() === 'warning') problems.push(`${m.type()}: ${m.text()}`); });
  page.on('pageerror', (e) => problems.push(`pageerror: ${e.message}`));
  page.on('requestfailed', (r) => problems.push(`requestfailed: ${r.url()}`));
  page.on('request', (r) => { if (r.resourceType() === 'script') scripts.push(new URL(r.url()).pathname); });
  // The account service of the build answers here, so no request leaves the machine.
  await context.route(/^https:\/\/api\.corvanite-address-generator\.example\.com\//, (route) => {
    const cors = {
      'access-control-allow-origin': origin,
      'access-control-allow-credentials': 'true',
      'access-control-allow-headers': 'authorization, content-type, x-corvanite-client, cache-control',
    };
    if (route.request().method() === 'OPTIONS') return route.fulfill({ status: 204, headers: cors });
    return route.fulfill({ status: 200, headers: cors, contentType: 'application/json', body: '{"leaders":[],"categories":[]}' });
  });
  await setUp?.(page);
  await page.goto(`${origin}/`);
  await page.waitForSelector('.top-bar');
  return { page, problems, scripts };
}

describe('the built files', () => {
  it('have the entry page, the scripts, the stylesheet and the icon', () => {
    const assets = readdirSync(join(outDir, 'assets'));
    // Exactly what the native build embeds: the page, its icon, three scripts and the stylesheet.
    expect(readdirSync(outDir).sort()).toEqual(['assets', 'corvanite.png', 'index.html']);
    expect(assets).toHaveLength(4);
    const named = (re: RegExp) => assets.filter((f) => re.test(f));
    expect(named(/^index-[\w-]+\.js$/)).toHaveLength(1);
    expect(named(/^tonconnect-[\w-]+\.js$/)).toHaveLength(1);
    expect(named(/^polyfills-[\w-]+\.js$/)).toHaveLength(1);
    expect(named(/^index-[\w-]+\.css$/)).toHaveLength(1);
    expect(readFileSync(join(outDir, 'corvanite.png')).subarray(1, 4).toString()).toBe('PNG');

    const html = readFileSync(join(outDir, 'index.html'), 'utf8');
    expect(html).toMatch(/<html lang="en">/);
    expect(html).toContain('<title>Corvanite Address Generator</title>');
    expect(html).toMatch(/<link rel="icon" type="image\/png" href="\.\/corvanite\.png"/);
    expect(html).toMatch(/<script type="module" crossorigin src="\.\/assets\/index-[\w-]+\.js"><\/script>/);
    expect(html).toMatch(/<link rel="modulepreload" crossorigin href="\.\/assets\/polyfills-[\w-]+\.js">/);
    expect(html).toMatch(/<link rel="stylesheet" crossorigin href="\.\/assets\/index-[\w-]+\.css">/);
    expect(html).toContain('<div id="root">');
    expect(html).toContain('<strong>Corvanite is loading</strong>');
    // No inline script: every script element loads a file.
    for (const tag of html.match(/<script\b[^>]*>/g) ?? []) expect(tag).toMatch(/\bsrc="/);
    expect(html).not.toMatch(/<script\b[^>]*>[^<]+<\/script>/);
    expect(html).not.toContain('tonconnect');

    const main = readFileSync(join(outDir, 'assets', named(/^index-[\w-]+\.js$/)[0]), 'utf8');
    const ton = readFileSync(join(outDir, 'assets', named(/^tonconnect-[\w-]+\.js$/)[0]), 'utf8');
    const check = (text: string, re: RegExp) => expect(re.test(text), String(re)).toBe(true);
    check(main, /import\([`"']\.\/tonconnect-[\w-]+\.js[`"']\)/);
    const importsShim = /import\s*(?:[^;]*?from\s*)?[`"']\.\/polyfills-[\w-]+\.js[`"']/;
    check(main, importsShim);
    check(ton, importsShim);
    check(ton, /abandon.ability.able.about/);
    // The production build of React, not its development checks.
    expect(main.includes('This will cause a hydration error'), 'React development build').toBe(false);
  });
});

describe('the frame in Chromium', () => {
  it('renders under the policy with no console error and loads the TON chunk on demand', async () => {
    const { page, problems, scripts } = await open();
    expect(await page.locator('#root').innerText()).not.toContain('Corvanite is loading');
    expect(await page.locator('h1').innerText()).toBe('Corvanite Address Generator');
    expect(await page.locator('[role=tab]').allInnerTexts()).toEqual(['Account', 'Generate', 'Leaderboard', 'Updates']);
    await page.waitForFunction(() => performance.getEntriesByType('resource').some((e) => e.name.includes('/tonconnect-')));
    expect(scripts.some((s) => s.includes('/tonconnect-'))).toBe(true);
    const iconOk = await page.locator('img.brand-image').evaluate((img: HTMLImageElement) => img.complete && img.naturalWidth > 0);
    expect(iconOk).toBe(true);
    expect(problems).toEqual([]);
    await page.context().close();
  });

  it('switches language and theme and keeps both across a reload', async () => {
    const { page, problems } = await open();
    expect(await page.evaluate(() => document.documentElement.classList.contains('dark'))).toBe(true);
    await page.getByRole('button', { name: 'RU', exact: true }).click();
    await page.getByRole('button', { name: 'Светлая' }).click();
    expect(await page.locator('[role=tab]').allInnerTexts()).toEqual(['Аккаунт', 'Генерация', 'Рейтинг', 'Обновления']);
    expect(await page.evaluate(() => document.documentElement.classList.contains('dark'))).toBe(false);
    await page.reload();
    await page.waitForSelector('.top-bar');
    expect(await page.locator('[role=tab]').allInnerTexts()).toEqual(['Аккаунт', 'Генерация', 'Рейтинг', 'Обновления']);
    expect(await page.evaluate(() => document.documentElement.classList.contains('dark'))).toBe(false);
    expect(await page.getByRole('button', { name: 'EN', exact: true }).count()).toBe(1);
    expect(await page.evaluate(() => [localStorage.getItem('corvanite-desktop-language'), localStorage.getItem('corvanite-desktop-theme')]))
      .toEqual(['ru', 'light']);
    expect(problems).toEqual([]);
    await page.context().close();
  });

  it('inside a stand-in shell boots in order, hands over the 2048 words and signals ready', async () => {
    const { page, problems } = await open((p) => p.addInitScript(() => {
      const calls: Array<[string, unknown]> = [];
      (window as unknown as { __calls: typeof calls }).__calls = calls;
      const stats = {
        running: false, paused: false, rawAttempts: 0, basicAttempts: 0, fullAttempts: 0, rawPerSec: 0, attemptsPerSec: 0,
        elapsedMs: 0, threads: 0, batchSize: 0, powerPercent: 100, cpuUsage: null, cpuBrand: 'Stand-in CPU', lastError: null,
      };
      const answers: Record<string, (args: Record<string, unknown>) => unknown> = {
        init_words: (args) => (args.words as string[]).length,
        mining_stats: () => stats,
        found_addresses: () => [],
        'plugin:app|version': () => '0.1.4',
      };
      (window as unknown as { __CORVANITE__: unknown }).__CORVANITE__ = {
        invoke(cmd: string, args: Record<string, unknown> = {}) {
          calls.push([cmd, args]);
          const answer = answers[cmd];
          return answer ? Promise.resolve(answer(args)) : Promise.resolve(null);
        },
        listen(event: string) {
          calls.push(['listen', { event }]);
          return Promise.resolve(() => {});
        },
      };
    }));
    await page.waitForFunction(() =>
      (window as unknown as { __calls: Array<[string]> }).__calls.some(([cmd]) => cmd === 'frontend_ready'));
    await page.waitForFunction(() =>
      (window as unknown as { __calls: Array<[string, { message?: string }]> }).__calls
        .some(([, a]) => a.message === 'bootstrap complete'));
    const calls = await page.evaluate(() => (window as unknown as { __calls: Array<[string, Record<string, unknown>]> }).__calls);
    const log = calls.filter(([cmd]) => cmd === 'append_startup_log').map(([, a]) => a.message as string);
    const at = (line: string) => log.indexOf(line);
    expect(at('bootstrap start')).toBe(0);
    expect(at('registering miner listeners')).toBe(1);
    expect(log.slice(2, 4)).toEqual(['rendering application frame', 'render scheduled']);
    for (const line of ['loading ton crypto wordlist', 'initializing wordlist: 2048', 'bootstrap complete', 'requestAnimationFrame frontend_ready']) {
      expect(at(line), line).toBeGreaterThan(3);
    }
    expect(at('initializing wordlist: 2048')).toBeLessThan(at('bootstrap complete'));
    const words = calls.find(([cmd]) => cmd === 'init_words')?.[1].words as string[];
    expect([words.length, words[0], words[2047]]).toEqual([2048, 'abandon', 'zoo']);
    expect(calls.filter(([cmd]) => cmd === 'listen').map(([, a]) => a.event)).toEqual(['miner://stats', 'miner://found']);
    expect(await page.locator('.badge').allInnerTexts()).toContain('Stand-in CPU');
    expect(problems).toEqual([]);
    await page.context().close();
  });
});

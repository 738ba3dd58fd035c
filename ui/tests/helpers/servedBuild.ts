// A production build of the interface served on 127.0.0.1 with the shell's content-security policy,
// and Debian's Chromium to look at it.
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve } from 'node:path';
import { chromium, type Browser } from 'playwright-core';
import { build } from 'vite';

const UI_DIR = resolve(__dirname, '..', '..');
export const CHROMIUM = process.env.CORVANITE_CHROMIUM ?? '/usr/bin/chromium';
// The policy the shell sends with every page, as the application configuration holds it.
export const CSP =
  "default-src 'self'; connect-src 'self' http://localhost:3010 http://127.0.0.1:3010 http://localhost:3011 " +
  'http://127.0.0.1:3011 https://localhost:3011 https://127.0.0.1:3011 https: wss:; img-src \'self\' data: asset: ' +
  "https://asset.localhost http://localhost:3010 http://127.0.0.1:3010 https:; style-src 'self' 'unsafe-inline'; " +
  "script-src 'self'; frame-src https:";

const TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
};

export interface ServedBuild {
  outDir: string;
  origin: string;
  close(): Promise<void>;
}

export async function buildAndServe(prefix: string): Promise<ServedBuild> {
  const outDir = mkdtempSync(join(tmpdir(), prefix));
  // The test runner sets NODE_ENV to "test", which would bundle React's development build.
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
  const server: Server = createServer((req, res) => {
    const path = new URL(req.url ?? '/', 'http://localhost').pathname;
    const file = normalize(join(outDir, path === '/' ? 'index.html' : path));
    if (!file.startsWith(outDir) || !existsSync(file)) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, {
      'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream',
      'Content-Security-Policy': CSP,
    });
    res.end(readFileSync(file));
  });
  await new Promise<void>((done) => server.listen(0, '127.0.0.1', done));
  const address = server.address();
  const origin = `http://127.0.0.1:${typeof address === 'object' && address ? address.port : 0}`;
  return {
    outDir,
    origin,
    async close() {
      await new Promise<void>((done) => server.close(() => done()));
      rmSync(outDir, { recursive: true, force: true });
    },
  };
}

export function launchChromium(): Promise<Browser> {
  return chromium.launch({
    executablePath: CHROMIUM,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--no-first-run'],
  });
}

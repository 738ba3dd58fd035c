// A small W3C WebDriver client: just what the end-to-end tests drive the window with.
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdirSync } from 'node:fs';
import { createServer } from 'node:net';
import { delimiter, join } from 'node:path';

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

export interface ElementRef { [ELEMENT]: string }

async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      const port = typeof address === 'object' && address ? address.port : 0;
      server.close(() => resolve(port));
    });
  });
}

export const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

/**
 * The environment of an application under test with every folder of its own inside `home`, the
 * runtime folder included: the single-instance lock lives there, so another copy of the
 * application elsewhere cannot take the hand-over.
 */
export function privateDesktopEnv(home: string): NodeJS.ProcessEnv {
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_CACHE_HOME: join(home, 'cache'),
    XDG_RUNTIME_DIR: join(home, 'runtime'),
  };
  mkdirSync(env.XDG_RUNTIME_DIR, { recursive: true, mode: 0o700 });
  return env;
}

/** A program by path, or by name on PATH; null when there is none. */
export function onPath(name: string): string | null {
  if (name.includes('/')) return existsSync(name) ? name : null;
  for (const dir of (process.env.PATH ?? '').split(delimiter)) {
    const candidate = join(dir, name);
    if (existsSync(candidate)) return candidate;
  }
  return null;
}

export class WebDriverServer {
  private constructor(readonly url: string, private readonly child: ChildProcess) {}

  static async start(driver: string, env: NodeJS.ProcessEnv): Promise<WebDriverServer> {
    const port = await freePort();
    const child = spawn(driver, [`--port=${port}`, '--host=127.0.0.1'], { env, stdio: ['ignore', 'inherit', 'inherit'] });
    const server = new WebDriverServer(`http://127.0.0.1:${port}`, child);
    for (let i = 0; i < 100; i += 1) {
      try {
        const status = await fetch(`${server.url}/status`);
        if (status.ok) return server;
      } catch {
        // Not listening yet.
      }
      await sleep(100);
    }
    child.kill();
    throw new Error(`${driver} did not start`);
  }

  stop(): void {
    this.child.kill();
  }
}

export class Session {
  private constructor(private readonly base: string) {}

  static async create(server: WebDriverServer, capabilities: Record<string, unknown>): Promise<Session> {
    const reply = await request(`${server.url}/session`, 'POST', { capabilities: { alwaysMatch: capabilities } });
    const id = (reply as { sessionId: string }).sessionId;
    return new Session(`${server.url}/session/${id}`);
  }

  private call(path: string, method = 'GET', body?: unknown): Promise<unknown> {
    return request(`${this.base}${path}`, method, body);
  }

  async find(css: string): Promise<ElementRef | null> {
    const found = (await this.call('/elements', 'POST', { using: 'css selector', value: css })) as ElementRef[];
    return found[0] ?? null;
  }

  async findXPath(xpath: string): Promise<ElementRef | null> {
    const found = (await this.call('/elements', 'POST', { using: 'xpath', value: xpath })) as ElementRef[];
    return found[0] ?? null;
  }

  /** Waits for a selector ("//" starts an XPath) to match an element. */
  async waitFor(selector: string, timeoutMs = 20000): Promise<ElementRef> {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const element = selector.startsWith('//') ? await this.findXPath(selector) : await this.find(selector);
      if (element) return element;
      if (Date.now() > deadline) throw new Error(`nothing matched ${selector} within ${timeoutMs} ms`);
      await sleep(150);
    }
  }

  async waitUntil<T>(what: string, probe: () => Promise<T | null | undefined | false>, timeoutMs = 20000): Promise<T> {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const value = await probe();
      if (value) return value;
      if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
      await sleep(150);
    }
  }

  async click(element: ElementRef): Promise<void> {
    await this.call(`/element/${element[ELEMENT]}/click`, 'POST', {});
  }

  async type(element: ElementRef, text: string): Promise<void> {
    await this.call(`/element/${element[ELEMENT]}/value`, 'POST', { text });
  }

  async clear(element: ElementRef): Promise<void> {
    await this.call(`/element/${element[ELEMENT]}/clear`, 'POST', {});
  }

  async text(element: ElementRef): Promise<string> {
    return (await this.call(`/element/${element[ELEMENT]}/text`)) as string;
  }

  async attribute(element: ElementRef, name: string): Promise<string | null> {
    return (await this.call(`/element/${element[ELEMENT]}/attribute/${name}`)) as string | null;
  }

  async enabled(element: ElementRef): Promise<boolean> {
    return (await this.call(`/element/${element[ELEMENT]}/enabled`)) as boolean;
  }

  async execute<T>(script: string, args: unknown[] = []): Promise<T> {
    return (await this.call('/execute/sync', 'POST', { script, args })) as T;
  }

  async screenshot(): Promise<Buffer> {
    return Buffer.from((await this.call('/screenshot')) as string, 'base64');
  }

  async close(): Promise<void> {
    await this.call('', 'DELETE').catch(() => {});
  }
}

async function request(url: string, method: string, body?: unknown): Promise<unknown> {
  const response = await fetch(url, {
    method,
    headers: body === undefined ? {} : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const reply = (await response.json()) as { value: unknown };
  if (!response.ok) {
    const error = reply.value as { error?: string; message?: string };
    throw new Error(`${method} ${url}: ${error?.error ?? response.status} ${error?.message ?? ''}`);
  }
  return reply.value;
}

// A bridge to the headless command host: the application's own commands go to the real native
// handler over its standard streams; the window and vault plugin commands, which the host does not
// have, are answered by the given stand-in.
import { spawn, type ChildProcessWithoutNullStreams } from 'node:child_process';
import { createInterface } from 'node:readline';
import type { Bridge, Unlisten } from '../src/bridge';

type Pending = { resolve: (value: unknown) => void; reject: (reason: unknown) => void };

export class HostBridge implements Bridge {
  private readonly child: ChildProcessWithoutNullStreams;
  private readonly pending = new Map<number, Pending>();
  private readonly listeners = new Map<string, Set<(payload: unknown) => void>>();
  private nextId = 1;
  readonly commands: string[] = [];

  constructor(host: string, env: NodeJS.ProcessEnv, private readonly plugins: Bridge) {
    this.child = spawn(host, [], { env, stdio: ['pipe', 'pipe', 'pipe'] });
    this.child.stderr.resume();
    createInterface({ input: this.child.stdout }).on('line', (line) => this.receive(line));
  }

  private receive(line: string): void {
    const message = JSON.parse(line) as { id?: number; ok?: unknown; err?: string; event?: string; payload?: unknown };
    if (message.event !== undefined) {
      for (const handler of this.listeners.get(message.event) ?? []) handler(message.payload);
      return;
    }
    const waiting = this.pending.get(message.id ?? -1);
    if (!waiting) return;
    this.pending.delete(message.id!);
    if ('err' in message) waiting.reject(message.err);
    else waiting.resolve(message.ok ?? null);
  }

  isDesktopShell(): boolean {
    return true;
  }

  invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
    this.commands.push(cmd);
    if (cmd.startsWith('plugin:') || cmd.endsWith('secure_vault') || cmd.includes('_secure_vault_') || cmd === 'secure_vault_exists') {
      return this.plugins.invoke<T>(cmd, args);
    }
    const id = this.nextId++;
    return new Promise<T>((resolve, reject) => {
      this.pending.set(id, { resolve: resolve as (v: unknown) => void, reject });
      this.child.stdin.write(`${JSON.stringify({ id, cmd, args })}\n`);
    });
  }

  listen<T = unknown>(event: string, handler: (payload: T) => void): Promise<Unlisten> {
    const set = this.listeners.get(event) ?? new Set();
    set.add(handler as (payload: unknown) => void);
    this.listeners.set(event, set);
    return Promise.resolve(() => set.delete(handler as (payload: unknown) => void));
  }

  /** Ends the host's input and waits for it to wind down. */
  close(): Promise<number | null> {
    return new Promise((resolve) => {
      this.child.once('exit', (code) => resolve(code));
      this.child.stdin.end();
    });
  }
}

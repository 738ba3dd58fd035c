// A bridge to the headless command host: the application's own commands, the vault plugin and the
// path group go to the real native side over its standard streams; the window's commands, which the
// host does not have, are answered by the given stand-in.
import { spawn, type ChildProcessWithoutNullStreams } from 'node:child_process';
import { createInterface } from 'node:readline';
import type { Bridge, Unlisten } from '../src/bridge';

type Pending = { resolve: (value: unknown) => void; reject: (reason: unknown) => void };

export class HostBridge implements Bridge {
  private readonly child: ChildProcessWithoutNullStreams;
  private readonly pending = new Map<number, Pending>();
  private readonly listeners = new Map<string, Set<(payload: unknown) => void>>();
  private nextId = 1;
  private ended: Promise<number | null> | null = null;
  readonly commands: string[] = [];

  constructor(host: string, env: NodeJS.ProcessEnv, private readonly window: Bridge) {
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
    if (cmd.startsWith('plugin:window|')) return this.window.invoke<T>(cmd, args);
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

  /** Ends the host's input and waits for it to wind down; again, the same answer. */
  close(): Promise<number | null> {
    this.ended ??= new Promise((resolve) => {
      this.child.once('exit', (code) => resolve(code));
      this.child.stdin.end();
    });
    return this.ended;
  }
}

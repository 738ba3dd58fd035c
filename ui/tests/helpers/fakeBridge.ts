import type { Bridge, Unlisten } from '../../src/bridge';

type Answer = (args: Record<string, unknown>) => unknown;

/** A bridge that records every call and answers from a table; rejects a command without an answer. */
export class FakeBridge implements Bridge {
  readonly calls: Array<{ cmd: string; args: Record<string, unknown> }> = [];
  readonly listeners = new Map<string, Array<(payload: unknown) => void>>();
  readonly answers = new Map<string, Answer>();

  constructor(public inShell = true) {}

  answer(cmd: string, fn: Answer): this {
    this.answers.set(cmd, fn);
    return this;
  }

  isDesktopShell(): boolean {
    return this.inShell;
  }

  invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
    this.calls.push({ cmd, args });
    const fn = this.answers.get(cmd);
    if (!fn) return Promise.reject(`no answer for ${cmd}`);
    try {
      return Promise.resolve(fn(args) as T);
    } catch (failure) {
      return Promise.reject(failure);
    }
  }

  listen<T = unknown>(event: string, handler: (payload: T) => void): Promise<Unlisten> {
    this.calls.push({ cmd: 'listen', args: { event } });
    const list = this.listeners.get(event) ?? [];
    list.push(handler as (payload: unknown) => void);
    this.listeners.set(event, list);
    return Promise.resolve(() => {});
  }

  emit(event: string, payload: unknown): void {
    for (const handler of this.listeners.get(event) ?? []) handler(payload);
  }

  commands(): string[] {
    return this.calls.map((c) => c.cmd);
  }
}

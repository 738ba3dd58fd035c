import { afterEach, describe, expect, it } from 'vitest';
import { createChannel, invoke, isDesktopShell, listen } from '../src/bridge';

type Scope = { window?: unknown };
const scope = globalThis as Scope;

function install(api: unknown) {
  scope.window = { __CORVANITE__: api };
}

afterEach(() => {
  delete scope.window;
});

describe('isDesktopShell', () => {
  it.each<[string, unknown, boolean]>([
    ['no window', undefined, false],
    ['no script interface', null, false],
    ['an interface without invoke', { listen() {} }, false],
    ['invoke that is not a function', { invoke: 1 }, false],
    ['invoke', { invoke: () => Promise.resolve(null) }, true],
  ])('%s -> %s', (_name, api, expected) => {
    if (api !== undefined) install(api ?? undefined);
    expect(isDesktopShell()).toBe(expected);
  });
});

describe('inside the shell', () => {
  it('passes the command and its arguments, and the reply back', async () => {
    const seen: unknown[] = [];
    install({ invoke: (cmd: string, args: unknown) => { seen.push([cmd, args]); return Promise.resolve(2048); } });
    await expect(invoke('init_words', { words: ['a'] })).resolves.toBe(2048);
    await expect(invoke('mining_stats')).resolves.toBe(2048);
    expect(seen).toEqual([['init_words', { words: ['a'] }], ['mining_stats', {}]]);
  });

  it('rejects with the native text unchanged', async () => {
    install({ invoke: () => Promise.reject('A generation session is already running') });
    await expect(invoke('start_mining')).rejects.toBe('A generation session is already running');
  });

  it('subscribes through the injected listen and hands back its unlisten', async () => {
    const unlisten = () => {};
    let handler: ((p: unknown) => void) | undefined;
    install({
      invoke: () => Promise.resolve(null),
      listen: (event: string, h: (p: unknown) => void) => { handler = h; expect(event).toBe('miner://stats'); return Promise.resolve(unlisten); },
    });
    const got: unknown[] = [];
    await expect(listen('miner://stats', (p) => got.push(p))).resolves.toBe(unlisten);
    handler?.({ running: true });
    expect(got).toEqual([{ running: true }]);
  });

  it('makes a channel from the injected class with its message handler', () => {
    class Channel { onmessage: ((m: unknown) => void) | null = null; }
    install({ invoke: () => Promise.resolve(null), Channel });
    const got: unknown[] = [];
    const channel = createChannel((m) => got.push(m));
    expect(channel).toBeInstanceOf(Channel);
    channel.onmessage?.({ event: 'Started' });
    expect(got).toEqual([{ event: 'Started' }]);
  });
});

describe('outside the shell', () => {
  it('refuses every native call without reaching anything', async () => {
    await expect(invoke('mining_stats')).rejects.toThrow(/only inside the desktop app/);
    await expect(listen('miner://found', () => {})).rejects.toThrow(/only inside the desktop app/);
    expect(() => createChannel(() => {})).toThrow(/only inside the desktop app/);
  });
});

import { describe, expect, it } from 'vitest';
import { boot, FOUND_EVENT, STATS_EVENT } from '../src/boot';
import { emptyMiningStats } from '../src/records';
import { logStartup } from '../src/startupLog';
import { GeneratorStore } from '../src/store/generatorStore';
import { FakeBridge } from './helpers/fakeBridge';

const WORDS = Array.from({ length: 2048 }, (_, i) => `w${i}`);

function setUp(inShell: boolean, options: { wordList?: () => Promise<string[]> } = {}) {
  const bridge = new FakeBridge(inShell)
    .answer('append_startup_log', () => null)
    .answer('init_words', (args) => (args.words as string[]).length)
    .answer('frontend_ready', () => null);
  const store = new GeneratorStore({ bridge, logicalProcessors: 4 });
  const frames: Array<() => void> = [];
  const target = Object.assign(new EventTarget(), {
    requestAnimationFrame: (cb: FrameRequestCallback) => { frames.push(() => cb(0)); return frames.length; },
  });
  const rendered: string[] = [];
  const logLines = () => bridge.calls.filter((c) => c.cmd === 'append_startup_log').map((c) => c.args.message);
  const run = () => boot({
    bridge,
    store,
    log: (message) => logStartup(message, bridge),
    loadWordList: options.wordList ?? (async () => WORDS),
    render: () => { rendered.push(`render after ${logLines().length} lines`); },
    target: target as unknown as Window,
  });
  return { bridge, store, frames, target, rendered, logLines, run };
}

describe('boot inside the desktop shell', () => {
  it('logs its steps in order and shows the window on the first frame', async () => {
    const { bridge, store, frames, logLines, run, rendered } = setUp(true);
    const running = run();
    expect(logLines()).toEqual([
      'bootstrap start',
      'registering miner listeners',
      'rendering application frame',
      'render scheduled',
    ]);
    expect(rendered).toEqual(['render after 3 lines']);
    await running;
    expect(logLines().slice(4)).toEqual([
      'loading ton crypto wordlist',
      'initializing wordlist: 2048',
      'bootstrap complete',
    ]);
    expect(store.getState().initializedWords).toBe(2048);
    expect(bridge.commands()).not.toContain('frontend_ready');
    expect(frames).toHaveLength(1);
    frames[0]();
    expect(logLines().at(-1)).toBe('requestAnimationFrame frontend_ready');
    expect(bridge.commands().at(-1)).toBe('frontend_ready');
  });

  it('subscribes to statistics, then to finds, and feeds the store', async () => {
    const { bridge, store, run } = setUp(true);
    await run();
    const listens = bridge.calls.filter((c) => c.cmd === 'listen').map((c) => c.args.event);
    expect(listens).toEqual([STATS_EVENT, FOUND_EVENT]);
    bridge.emit(STATS_EVENT, { ...emptyMiningStats, running: true, cpuBrand: 'CPU' });
    expect(store.getState().stats.cpuBrand).toBe('CPU');
    bridge.emit(FOUND_EVENT, {
      address: 'UQ-x', mnemonic: [], targetId: 'a', foundTargets: 1, totalTargets: 1,
      attempts: 5, rawAttempts: 9, elapsedMs: 1, workerId: 0, walletId: 2147483409,
    });
    expect(store.getState().found.map((f) => f.address)).toEqual(['UQ-x']);
    expect(store.getState().stats.running).toBe(false);
  });

  it('logs a refused word list and puts the native text into the store error', async () => {
    const { bridge, store, run, logLines } = setUp(true);
    bridge.answer('init_words', () => { throw 'TON mnemonic wordlist contains invalid words'; });
    await run();
    expect(logLines()).toContain('bootstrap failed: TON mnemonic wordlist contains invalid words');
    expect(logLines()).not.toContain('bootstrap complete');
    expect(store.getState().error).toBe('TON mnemonic wordlist contains invalid words');
  });

  it('describes a failed load with its message and stack', async () => {
    const failure = new Error('chunk failed');
    failure.stack = 'Error: chunk failed\n    at load';
    const { store, run, logLines, rendered, frames } = setUp(true, { wordList: () => Promise.reject(failure) });
    await run();
    expect(logLines()).toContain('bootstrap failed: chunk failed\nError: chunk failed\n    at load');
    expect(store.getState().error).toBe('chunk failed');
    expect(rendered).toHaveLength(1);
    expect(frames).toHaveLength(1);
  });

  it('logs uncaught errors and unhandled rejections through its hooks', async () => {
    const { target, run, logLines } = setUp(true);
    await run();
    target.dispatchEvent(Object.assign(new Event('error'), { message: 'boom' }));
    const noStack = new Error('lost');
    noStack.stack = undefined;
    target.dispatchEvent(Object.assign(new Event('unhandledrejection'), { reason: noStack }));
    target.dispatchEvent(Object.assign(new Event('unhandledrejection'), { reason: 'plain text' }));
    expect(logLines().slice(-3)).toEqual(['window error: boom', 'unhandled rejection: lost\n', 'unhandled rejection: plain text']);
  });

  it('ignores a failing startup log and a failing ready signal', async () => {
    const { bridge, run, frames } = setUp(true);
    bridge.answer('append_startup_log', () => { throw 'disk full'; }).answer('frontend_ready', () => { throw 'no window'; });
    await run();
    frames[0]();
    await Promise.resolve();
    expect(bridge.commands()).toContain('frontend_ready');
  });
});

describe('boot outside the desktop shell', () => {
  it('logs nothing, calls no command, still renders and counts the words locally', async () => {
    const { bridge, store, frames, rendered, run } = setUp(false);
    await run();
    expect(bridge.calls).toEqual([]);
    expect(frames).toEqual([]);
    expect(rendered).toHaveLength(1);
    expect(store.getState().initializedWords).toBe(2048);
    expect(store.getState().error).toMatch(/not connected/);
  });
});

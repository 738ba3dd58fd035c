import { describe, expect, it } from 'vitest';
import { emptyMiningStats, type FoundAddress, type MinerConfig, type MiningStats } from '../src/records';
import {
  BENCHMARK_ONLY_IN_DESKTOP, GENERATOR_NOT_CONNECTED, GENERATOR_ONLY_IN_DESKTOP, GeneratorStore, localizeGeneratorText,
} from '../src/store/generatorStore';
import { FakeBridge } from './helpers/fakeBridge';

const config: MinerConfig = {
  pattern: 'ABC', patternMode: 'SUFFIX', caseSensitive: true,
  targets: [{ id: 'pool-1', pattern: 'ABC', patternMode: 'SUFFIX', caseSensitive: true }],
  threads: 5, batchSize: 2048, powerPercent: 70, emitIntervalMs: 500,
};

function found(address: string, extra: Partial<FoundAddress> = {}): FoundAddress {
  return {
    address, mnemonic: ['abandon'], targetId: 'pool-1', foundTargets: 1, totalTargets: 1,
    attempts: 100, rawAttempts: 25600, elapsedMs: 1234, workerId: 0, walletId: 2147483409, ...extra,
  };
}

function liveStats(patch: Partial<MiningStats> = {}): MiningStats {
  return {
    ...emptyMiningStats, running: true, paused: true, rawPerSec: 900, attemptsPerSec: 3.5, cpuUsage: 42,
    cpuBrand: 'Test CPU', threads: 5, ...patch,
  };
}

function store(bridge: FakeBridge, logicalProcessors = 8) {
  return new GeneratorStore({ bridge, logicalProcessors });
}

describe('initial state', () => {
  it('starts with the default configuration and empty statistics', () => {
    const s = store(new FakeBridge(), 8).getState();
    expect(s).toEqual({
      initializedWords: 0,
      config: { pattern: 'LOL', patternMode: 'MASK', caseSensitive: false, threads: 6, batchSize: 1024, powerPercent: 100, emitIntervalMs: 500 },
      stats: emptyMiningStats,
      found: [],
      benchmark: [],
      error: null,
    });
    expect('targets' in s.config).toBe(false);
  });

  it('takes the thread count from the processors, 4 when unknown', () => {
    expect(store(new FakeBridge(), 16).getState().config.threads).toBe(14);
    expect(new GeneratorStore({ bridge: new FakeBridge(), logicalProcessors: undefined }).getState().config.threads).toBe(3);
  });
});

describe('inside the desktop shell', () => {
  it('installs the word list and keeps the count the native side answers', async () => {
    const bridge = new FakeBridge().answer('init_words', (args) => (args.words as string[]).length);
    const s = store(bridge);
    await expect(s.initWords(['a', 'b'])).resolves.toBe(2);
    expect(s.getState().initializedWords).toBe(2);
    expect(bridge.calls).toEqual([{ cmd: 'init_words', args: { words: ['a', 'b'] } }]);
  });

  it('passes a refused word list on as the native text', async () => {
    const bridge = new FakeBridge().answer('init_words', () => { throw 'TON mnemonic wordlist must contain 2048 words'; });
    const s = store(bridge);
    await expect(s.initWords([])).rejects.toBe('TON mnemonic wordlist must contain 2048 words');
    expect(s.getState().initializedWords).toBe(0);
    expect(s.getState().error).toBeNull();
  });

  it('starts optimistically: clears the session, keeps the CPU brand and sends the config', async () => {
    const bridge = new FakeBridge().answer('start_mining', () => null);
    const s = store(bridge);
    s.setStats(liveStats({ running: false }));
    s.addFound(found('UQ-old'));
    s.setError('old');
    await s.start(config);
    expect(bridge.calls).toEqual([{ cmd: 'start_mining', args: { config } }]);
    expect(s.getState()).toMatchObject({ config, found: [], error: null, benchmark: [] });
    expect(s.getState().stats).toEqual({
      ...emptyMiningStats, running: true, threads: 5, batchSize: 2048, powerPercent: 70, cpuBrand: 'Test CPU',
    });
  });

  it('starts with the stored config and its defaults when none is given', async () => {
    const bridge = new FakeBridge().answer('start_mining', () => null);
    const s = store(bridge, 4);
    await s.start({ pattern: 'X', patternMode: 'SUFFIX', caseSensitive: true });
    expect(s.getState().stats).toMatchObject({ threads: 3, batchSize: 1024, powerPercent: 100 });
    await s.start();
    expect(bridge.calls[1].args.config).toEqual({ pattern: 'X', patternMode: 'SUFFIX', caseSensitive: true });
  });

  it.each<[string, MinerConfig]>([
    ['no targets', { ...config, pattern: '  \t ', targets: undefined }],
    ['an empty target list', { ...config, pattern: '   ', targets: [] }],
  ])('refuses an empty pattern with %s and invokes nothing', async (_name, c) => {
    const bridge = new FakeBridge();
    const s = store(bridge);
    await s.start(c);
    expect(s.getState().error).toBe('Pattern is empty.');
    expect(bridge.calls).toEqual([]);
  });

  it('starts with targets even when the single pattern is blank', async () => {
    const bridge = new FakeBridge().answer('start_mining', () => null);
    await store(bridge).start({ ...config, pattern: '' });
    expect(bridge.commands()).toEqual(['start_mining']);
  });

  it('rejects start with the native text and keeps the optimistic running flag', async () => {
    const bridge = new FakeBridge().answer('start_mining', () => { throw 'A generation session is already running'; });
    const s = store(bridge);
    await expect(s.start(config)).rejects.toBe('A generation session is already running');
    expect(s.getState().stats.running).toBe(true);
    expect(s.getState().error).toBeNull();
  });

  it.each([
    ['pause', 'pause_mining'],
    ['resume', 'resume_mining'],
    ['stop', 'stop_mining'],
  ] as const)('%s invokes %s, then refreshes the statistics', async (action, cmd) => {
    const next = liveStats({ paused: action === 'pause' });
    const bridge = new FakeBridge().answer(cmd, () => null).answer('mining_stats', () => next);
    const s = store(bridge);
    await s[action]();
    expect(bridge.commands()).toEqual([cmd, 'mining_stats']);
    expect(s.getState().stats).toEqual(next);
  });

  it.each<[number, number]>([[4.6, 10], [150, 100], [55.5, 56], [NaN, 10]])(
    'setPowerPercent(%s) sends %s and takes the answer',
    async (p, sent) => {
      let answer = 0;
      const bridge = new FakeBridge().answer('set_mining_power', (args) => (answer = args.percent as number));
      const s = store(bridge);
      await expect(s.setPowerPercent(p)).resolves.toBe(sent);
      expect(bridge.calls).toEqual([{ cmd: 'set_mining_power', args: { percent: sent } }]);
      expect([s.getState().config.powerPercent, s.getState().stats.powerPercent]).toEqual([answer, answer]);
    },
  );

  it('shows the power at once and then what the native side applied', async () => {
    let release: (v: number) => void = () => {};
    const bridge = new FakeBridge().answer('set_mining_power', () => new Promise<number>((r) => { release = r; }));
    const s = store(bridge);
    const pending = s.setPowerPercent(40);
    expect(s.getState().stats.powerPercent).toBe(40);
    release(45);
    await pending;
    expect(s.getState().config.powerPercent).toBe(45);
  });

  it('runs the benchmark for 3 seconds and keeps its rows and config', async () => {
    const rows = [{ threads: 1, batchSize: 64, rawAttempts: 1, basicAttempts: 1, fullAttempts: 1, rawPerSec: 1, attemptsPerSec: 1, elapsedMs: 3000 }];
    const bridge = new FakeBridge().answer('benchmark_threads', () => rows);
    const s = store(bridge);
    await expect(s.runBenchmark(config)).resolves.toBe(rows);
    expect(bridge.calls).toEqual([{ cmd: 'benchmark_threads', args: { config, seconds: 3 } }]);
    expect(s.getState()).toMatchObject({ config, benchmark: rows });
  });

  it('loads the found list in the native order and replaces the statistics on refresh', async () => {
    const list = [found('UQ-a'), found('UQ-b')];
    const stats = liveStats();
    const bridge = new FakeBridge().answer('found_addresses', () => list).answer('mining_stats', () => stats);
    const s = store(bridge);
    await s.loadFound();
    await s.refreshStats();
    expect(s.getState().found).toBe(list);
    expect(s.getState().stats).toBe(stats);
  });

  it('notifies subscribers after each update', async () => {
    const s = store(new FakeBridge());
    let calls = 0;
    const off = s.subscribe(() => { calls += 1; });
    s.setError('x');
    s.setStats(liveStats());
    off();
    s.setError(null);
    expect(calls).toBe(2);
  });
});

describe('addFound', () => {
  it('puts the newest first and moves a repeated address to the front', () => {
    const s = store(new FakeBridge());
    s.addFound(found('UQ-a', { foundTargets: 1, totalTargets: 3 }));
    s.addFound(found('UQ-b', { foundTargets: 2, totalTargets: 3 }));
    s.addFound(found('UQ-a', { foundTargets: 2, totalTargets: 3, attempts: 7 }));
    expect(s.getState().found.map((f) => [f.address, f.attempts])).toEqual([['UQ-a', 7], ['UQ-b', 100]]);
  });

  it.each<[string, Partial<FoundAddress>, boolean]>([
    ['2 of 2', { foundTargets: 2, totalTargets: 2 }, true],
    ['1 of 2', { foundTargets: 1, totalTargets: 2 }, false],
    ['counts absent', { foundTargets: undefined, totalTargets: undefined }, true],
    ['total absent', { foundTargets: 1, totalTargets: undefined }, true],
    ['found absent of 3', { foundTargets: undefined, totalTargets: 3 }, false],
  ])('%s', (_name, counts, complete) => {
    const s = store(new FakeBridge());
    s.setStats(liveStats());
    s.addFound(found('UQ-a', { rawAttempts: 111, attempts: 22, elapsedMs: 33, ...counts }));
    const stats = s.getState().stats;
    expect([stats.rawAttempts, stats.fullAttempts, stats.elapsedMs, stats.cpuBrand]).toEqual([111, 22, 33, 'Test CPU']);
    if (complete) {
      expect(stats).toMatchObject({ running: false, paused: false, rawPerSec: 0, attemptsPerSec: 0, cpuUsage: null });
    } else {
      expect(stats).toMatchObject({ running: true, paused: true, rawPerSec: 900, attemptsPerSec: 3.5, cpuUsage: 42 });
    }
  });
});

describe('outside the desktop shell', () => {
  it('counts the word list locally and says the generator is not connected', async () => {
    const bridge = new FakeBridge(false);
    const s = store(bridge);
    await expect(s.initWords(Array(2048).fill('w'))).resolves.toBe(2048);
    expect(s.getState().initializedWords).toBe(2048);
    expect(s.getState().error).toBe(GENERATOR_NOT_CONNECTED);
    expect(GENERATOR_NOT_CONNECTED).toContain('tools/run.sh');
    expect(bridge.calls).toEqual([]);
  });

  it('start sets the desktop-only error and invokes nothing', async () => {
    const bridge = new FakeBridge(false);
    const s = store(bridge);
    await s.start(config);
    expect(s.getState().error).toBe(GENERATOR_ONLY_IN_DESKTOP);
    expect(s.getState().stats.running).toBe(false);
    expect(bridge.calls).toEqual([]);
  });

  it.each(['pause', 'resume', 'stop'] as const)('%s fails with the desktop-only error', async (action) => {
    const bridge = new FakeBridge(false);
    await expect(store(bridge)[action]()).rejects.toThrow(GENERATOR_ONLY_IN_DESKTOP);
    expect(bridge.calls).toEqual([]);
  });

  it('setPowerPercent updates both fields and stops there', async () => {
    const bridge = new FakeBridge(false);
    const s = store(bridge);
    await expect(s.setPowerPercent(33.3)).resolves.toBe(33);
    expect([s.getState().config.powerPercent, s.getState().stats.powerPercent]).toEqual([33, 33]);
    expect(bridge.calls).toEqual([]);
  });

  it('the benchmark answers no rows with its error; refresh and load do nothing', async () => {
    const bridge = new FakeBridge(false);
    const s = store(bridge);
    await expect(s.runBenchmark()).resolves.toEqual([]);
    expect(s.getState().error).toBe(BENCHMARK_ONLY_IN_DESKTOP);
    const before = s.getState();
    await s.refreshStats();
    await s.loadFound();
    expect(s.getState()).toBe(before);
    expect(bridge.calls).toEqual([]);
  });
});

describe('localizeGeneratorText', () => {
  it.each([GENERATOR_NOT_CONNECTED, GENERATOR_ONLY_IN_DESKTOP, BENCHMARK_ONLY_IN_DESKTOP])('has a Russian form of %j', (text) => {
    expect(localizeGeneratorText(text, 'en')).toBe(text);
    expect(localizeGeneratorText(text, 'ru')).toMatch(/[А-Яа-я]/);
  });

  it('leaves a native error as it came', () => {
    expect(localizeGeneratorText('A generation session is already running', 'ru')).toBe('A generation session is already running');
  });
});

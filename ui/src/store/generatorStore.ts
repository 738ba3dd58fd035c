// The single store of generator state. Every generator command passes through its actions.
import { desktopBridge, type Bridge } from '../bridge';
import { clampInt } from '../pattern/format';
import type { Language } from '../shell/i18n';
import {
  emptyMiningStats, type BenchmarkRow, type FoundAddress, type MinerConfig, type MiningStats,
} from '../records';
import { browserLogicalProcessors, defaultThreadCount } from './defaultThreadCount';

export interface GeneratorState {
  initializedWords: number;
  config: MinerConfig;
  stats: MiningStats;
  found: FoundAddress[];
  benchmark: BenchmarkRow[];
  error: string | null;
}

export const GENERATOR_NOT_CONNECTED =
  'The local generator is not connected. Start the desktop app with tools/run.sh, or open the installed Corvanite app.';
export const GENERATOR_ONLY_IN_DESKTOP = 'The local generator is available only inside the desktop app.';
export const BENCHMARK_ONLY_IN_DESKTOP = 'The benchmark is available only inside the desktop app.';
export const PATTERN_IS_EMPTY = 'Pattern is empty.';

// The store has no language of its own; the screen that shows its error picks the Russian form here.
const RUSSIAN: Record<string, string> = {
  [GENERATOR_NOT_CONNECTED]:
    'Локальный генератор не подключен. Запусти десктопное приложение командой tools/run.sh или открой установленное приложение Corvanite.',
  [GENERATOR_ONLY_IN_DESKTOP]: 'Локальный генератор доступен только в десктопном приложении.',
  [BENCHMARK_ONLY_IN_DESKTOP]: 'Бенчмарк доступен только в десктопном приложении.',
};

/** The store's own texts in the interface language; any other text (a native error) as it is. */
export function localizeGeneratorText(text: string, language: Language): string {
  return language === 'ru' ? RUSSIAN[text] ?? text : text;
}
export const BENCHMARK_SECONDS = 3;

type Listener = () => void;

export interface GeneratorStoreOptions {
  bridge?: Bridge;
  logicalProcessors?: number;
}

export class GeneratorStore {
  private state: GeneratorState;
  private readonly listeners = new Set<Listener>();
  private readonly bridge: Bridge;
  readonly defaultThreads: number;

  constructor(options: GeneratorStoreOptions = {}) {
    this.bridge = options.bridge ?? desktopBridge;
    const processors = 'logicalProcessors' in options ? options.logicalProcessors : browserLogicalProcessors();
    this.defaultThreads = defaultThreadCount(processors);
    this.state = {
      initializedWords: 0,
      config: {
        pattern: 'LOL',
        patternMode: 'MASK',
        caseSensitive: false,
        threads: this.defaultThreads,
        batchSize: 1024,
        powerPercent: 100,
        emitIntervalMs: 500,
      },
      stats: { ...emptyMiningStats },
      found: [],
      benchmark: [],
      error: null,
    };
  }

  getState = (): GeneratorState => this.state;

  subscribe = (listener: Listener): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private update(patch: Partial<GeneratorState>): void {
    this.state = { ...this.state, ...patch };
    for (const listener of [...this.listeners]) listener();
  }

  private get inShell(): boolean {
    return this.bridge.isDesktopShell();
  }

  async initWords(words: string[]): Promise<number> {
    if (!this.inShell) {
      this.update({ initializedWords: words.length, error: GENERATOR_NOT_CONNECTED });
      return words.length;
    }
    const count = await this.bridge.invoke<number>('init_words', { words });
    this.update({ initializedWords: count });
    return count;
  }

  setStats(stats: MiningStats): void {
    this.update({ stats });
  }

  addFound(record: FoundAddress): void {
    const foundTargets = record.foundTargets ?? 1;
    const totalTargets = record.totalTargets ?? 1;
    const complete = foundTargets >= totalTargets;
    const stats: MiningStats = {
      ...this.state.stats,
      rawAttempts: record.rawAttempts,
      fullAttempts: record.attempts,
      elapsedMs: record.elapsedMs,
      ...(complete ? { running: false, paused: false, rawPerSec: 0, attemptsPerSec: 0, cpuUsage: null } : {}),
    };
    this.update({
      found: [record, ...this.state.found.filter((f) => f.address !== record.address)],
      stats,
    });
  }

  setError(error: string | null): void {
    this.update({ error });
  }

  async start(config?: MinerConfig): Promise<void> {
    if (!this.inShell) {
      this.update({ error: GENERATOR_ONLY_IN_DESKTOP });
      return;
    }
    const c = config ?? this.state.config;
    if ((!c.targets || c.targets.length === 0) && c.pattern.trim() === '') {
      this.update({ error: PATTERN_IS_EMPTY });
      return;
    }
    this.update({
      config: c,
      found: [],
      error: null,
      benchmark: [],
      stats: {
        ...emptyMiningStats,
        running: true,
        threads: c.threads ?? this.defaultThreads,
        batchSize: c.batchSize ?? 1024,
        powerPercent: c.powerPercent ?? 100,
        cpuBrand: this.state.stats.cpuBrand,
      },
    });
    await this.bridge.invoke('start_mining', { config: c });
  }

  private async control(cmd: 'pause_mining' | 'resume_mining' | 'stop_mining'): Promise<void> {
    if (!this.inShell) throw new Error(GENERATOR_ONLY_IN_DESKTOP);
    await this.bridge.invoke(cmd);
    await this.refreshStats();
  }

  pause(): Promise<void> {
    return this.control('pause_mining');
  }

  resume(): Promise<void> {
    return this.control('resume_mining');
  }

  stop(): Promise<void> {
    return this.control('stop_mining');
  }

  private applyPower(percent: number): void {
    this.update({
      config: { ...this.state.config, powerPercent: percent },
      stats: { ...this.state.stats, powerPercent: percent },
    });
  }

  async setPowerPercent(percent: number): Promise<number> {
    const v = clampInt(percent, 10, 100);
    this.applyPower(v);
    if (!this.inShell) return v;
    const applied = await this.bridge.invoke<number>('set_mining_power', { percent: v });
    this.applyPower(applied);
    return applied;
  }

  async runBenchmark(config?: MinerConfig): Promise<BenchmarkRow[]> {
    if (!this.inShell) {
      this.update({ error: BENCHMARK_ONLY_IN_DESKTOP });
      return [];
    }
    const c = config ?? this.state.config;
    const rows = await this.bridge.invoke<BenchmarkRow[]>('benchmark_threads', { config: c, seconds: BENCHMARK_SECONDS });
    this.update({ config: c, benchmark: rows });
    return rows;
  }

  async refreshStats(): Promise<void> {
    if (!this.inShell) return;
    const stats = await this.bridge.invoke<MiningStats>('mining_stats');
    this.update({ stats });
  }

  async loadFound(): Promise<void> {
    if (!this.inShell) return;
    const found = await this.bridge.invoke<FoundAddress[]>('found_addresses');
    this.update({ found });
  }
}

export function createGeneratorStore(options?: GeneratorStoreOptions): GeneratorStore {
  return new GeneratorStore(options);
}

/** The page's store, made when the script loads and kept for the page's life. */
export const generatorStore = createGeneratorStore();

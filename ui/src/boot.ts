// Start of the interface: log hooks, the bootstrap that links the native generator, the first
// render and the ready signal that shows the window.
import type { Bridge } from './bridge';
import type { FoundAddress, MiningStats } from './records';
import { describeFailure } from './startupLog';
import type { GeneratorStore } from './store/generatorStore';

export const STATS_EVENT = 'miner://stats';
export const FOUND_EVENT = 'miner://found';

export interface BootDeps {
  bridge: Bridge;
  store: GeneratorStore;
  log: (message: string) => void;
  loadWordList: () => Promise<string[]>;
  render: () => void;
  target: Pick<Window, 'addEventListener' | 'requestAnimationFrame'>;
}

export function installErrorHooks(deps: Pick<BootDeps, 'log' | 'target'>): void {
  deps.target.addEventListener('error', (event: ErrorEvent) => {
    deps.log(`window error: ${event.message}`);
  });
  deps.target.addEventListener('unhandledrejection', (event: PromiseRejectionEvent) => {
    deps.log(`unhandled rejection: ${describeFailure(event.reason)}`);
  });
}

export async function bootstrap(deps: Omit<BootDeps, 'render' | 'target'>): Promise<void> {
  const { bridge, store, log } = deps;
  try {
    log('bootstrap start');
    if (bridge.isDesktopShell()) {
      log('registering miner listeners');
      await bridge.listen<MiningStats>(STATS_EVENT, (stats) => store.setStats(stats));
      await bridge.listen<FoundAddress>(FOUND_EVENT, (record) => store.addFound(record));
    }
    log('loading ton crypto wordlist');
    const words = await deps.loadWordList();
    log(`initializing wordlist: ${words.length}`);
    await store.initWords(words);
    log('bootstrap complete');
  } catch (failure) {
    log(`bootstrap failed: ${describeFailure(failure)}`);
    store.setError(failure instanceof Error ? failure.message : String(failure));
  }
}

/** Runs the whole boot; returns the bootstrap so that callers may wait for it. */
export function boot(deps: BootDeps): Promise<void> {
  installErrorHooks(deps);
  const running = bootstrap(deps);
  deps.log('rendering application frame');
  deps.render();
  deps.log('render scheduled');
  if (deps.bridge.isDesktopShell()) {
    deps.target.requestAnimationFrame(() => {
      deps.log('requestAnimationFrame frontend_ready');
      deps.bridge.invoke('frontend_ready').catch(() => {});
    });
  }
  return running;
}

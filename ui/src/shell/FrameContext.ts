import { createContext, useContext, useSyncExternalStore } from 'react';
import type { GeneratorState, GeneratorStore } from '../store/generatorStore';
import type { Dictionary, Language } from './i18n';

export type Tab = 'account' | 'generate' | 'leaderboard' | 'updates';
export const TABS: readonly Tab[] = ['account', 'generate', 'leaderboard', 'updates'];

/** What the frame shares with the screens inside it. */
export interface FrameApi {
  language: Language;
  t: Dictionary;
  tab: Tab;
  setTab: (tab: Tab) => void;
  message: string | null;
  setMessage: (message: string | null) => void;
  copyText: (text: string) => Promise<void>;
  openExternal: (url: string) => Promise<void>;
  announceFound: (address: string) => Promise<void>;
  store: GeneratorStore;
  /** The running application's version, as the frame shows it. */
  version: string;
}

export const FrameContext = createContext<FrameApi | null>(null);

export function useFrame(): FrameApi {
  const frame = useContext(FrameContext);
  if (!frame) throw new Error('useFrame outside the application frame');
  return frame;
}

export function useGeneratorState(store: GeneratorStore): GeneratorState {
  return useSyncExternalStore(store.subscribe, store.getState, store.getState);
}

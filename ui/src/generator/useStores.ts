import { useSyncExternalStore } from 'react';
import type { VaultController, VaultState } from '../vault/vaultController';
import type { GeneratorScreenStore, ScreenState } from './generatorScreenStore';

export function useScreenState(screen: GeneratorScreenStore): ScreenState {
  return useSyncExternalStore(screen.subscribe, screen.getState, screen.getState);
}

export function useVaultState(vault: VaultController): VaultState {
  return useSyncExternalStore(vault.subscribe, vault.getState, vault.getState);
}

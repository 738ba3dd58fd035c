// The application frame with the screens plugged into it.
import { useSyncExternalStore } from 'react';
import { desktopBridge, type Bridge } from './bridge';
import { AccountTab, VaultEffects } from './account/AccountTab';
import { GeneratorEffects, GeneratorScreen } from './generator/GeneratorScreen';
import { GeneratorScreenStore } from './generator/generatorScreenStore';
import { App } from './shell/App';
import type { GeneratorStore } from './store/generatorStore';
import { VaultController } from './vault/vaultController';
import { VaultLayer } from './vault/vaultLayer';

export interface Screens {
  vault: VaultController;
  generatorScreen: GeneratorScreenStore;
}

export function createScreens(store: GeneratorStore, bridge: Bridge = desktopBridge): Screens {
  const vault = new VaultController({ vault: new VaultLayer(bridge), generator: store });
  const generatorScreen = new GeneratorScreenStore({ generator: store, vault });
  return { vault, generatorScreen };
}

export interface RootProps {
  store: GeneratorStore;
  screens: Screens;
  bridge?: Bridge;
}

export function Root({ store, screens, bridge = desktopBridge }: RootProps) {
  const { vault, generatorScreen } = screens;
  const vaultState = useSyncExternalStore(vault.subscribe, vault.getState, vault.getState);
  return (
    <App
      store={store}
      bridge={bridge}
      walletAddress={vaultState.wallet}
      vaultUnlocked={vaultState.unlocked}
      onLockVault={() => vault.lock()}
      tabContent={{
        account: <AccountTab vault={vault} />,
        generate: <GeneratorScreen screen={generatorScreen} vault={vault} />,
      }}
      dialogs={(
        <>
          <VaultEffects vault={vault} />
          <GeneratorEffects screen={generatorScreen} vault={vault} />
        </>
      )}
    />
  );
}

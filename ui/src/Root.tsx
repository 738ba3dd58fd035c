// The application frame with the screens plugged into it.
import { useSyncExternalStore } from 'react';
import { desktopBridge, type Bridge } from './bridge';
import { AccountTab, VaultEffects } from './account/AccountTab';
import { AccountCards } from './account/AccountCards';
import { AccountFrameLink } from './account/AccountFrameLink';
import type { AccountController } from './account/accountController';
import { createAccount, type AccountOverrides } from './account/createAccount';
import { DeleteSeedDialog } from './account/DeleteSeedDialog';
import { LeaderboardTab } from './leaderboard/LeaderboardTab';
import { GeneratorEffects, GeneratorScreen } from './generator/GeneratorScreen';
import { GeneratorScreenStore } from './generator/generatorScreenStore';
import { App } from './shell/App';
import type { GeneratorStore } from './store/generatorStore';
import { VaultController } from './vault/vaultController';
import { VaultLayer } from './vault/vaultLayer';
import { UpdateController } from './updates/updateController';
import { UpdateEffects, UpdatesScreen, useUpdateAvailable } from './updates/UpdatesScreen';

export interface Screens {
  vault: VaultController;
  generatorScreen: GeneratorScreenStore;
  /** Without it the tab shows the vault alone. */
  account?: AccountController;
  /** Without it the updates tab stays empty. */
  updates?: UpdateController;
}

export function createScreens(store: GeneratorStore, bridge: Bridge = desktopBridge, accountOverrides?: AccountOverrides): Screens {
  const vault = new VaultController({ vault: new VaultLayer(bridge), generator: store });
  const generatorScreen = new GeneratorScreenStore({ generator: store, vault });
  const account = createAccount(store, vault, accountOverrides);
  const updates = new UpdateController({ bridge });
  return { vault, generatorScreen, account, updates };
}

export interface RootProps {
  store: GeneratorStore;
  screens: Screens;
  bridge?: Bridge;
}

export function Root({ store, screens, bridge = desktopBridge }: RootProps) {
  const { vault, generatorScreen, account, updates } = screens;
  const vaultState = useSyncExternalStore(vault.subscribe, vault.getState, vault.getState);
  const updateAvailable = useUpdateAvailable(updates);
  return (
    <App
      store={store}
      bridge={bridge}
      walletAddress={vaultState.wallet}
      vaultUnlocked={vaultState.unlocked}
      updateAvailable={updateAvailable}
      onLockVault={() => vault.lock()}
      onLogout={account ? () => account.logoutAccount() : undefined}
      tabContent={{
        account: (
          <AccountTab
            vault={vault}
            signedIn={account
              ? <AccountCards account={account} vault={vault} onShowSeed={(a) => generatorScreen.openSeedDialog(a)} />
              : null}
          />
        ),
        generate: <GeneratorScreen screen={generatorScreen} vault={vault} />,
        ...(account ? { leaderboard: <LeaderboardTab account={account} /> } : {}),
        ...(updates ? { updates: <UpdatesScreen updates={updates} /> } : {}),
      }}
      dialogs={(
        <>
          <VaultEffects vault={vault} clearAccount={account ? () => account.clearAccount() : undefined} />
          <GeneratorEffects screen={generatorScreen} vault={vault} />
          {updates ? <UpdateEffects updates={updates} /> : null}
          {account ? (
            <>
              <AccountFrameLink account={account} />
              <DeleteSeedDialog
                account={account}
                onDelete={async (address) => {
                  try {
                    await vault.deleteSeed(address);
                  } finally {
                    generatorScreen.forgetSeed(address);
                  }
                }}
              />
            </>
          ) : null}
        </>
      )}
    />
  );
}

// Builds the account flows of the application with this build's settings.
import type { GeneratorStore } from '../store/generatorStore';
import type { VaultController } from '../vault/vaultController';
import { AccountClient } from './accountClient';
import { AccountController } from './accountController';
import { accountSettings, type AccountSettings } from './accountSettings';
import { createTonConnectUI, type CreateTonConnect } from './tonConnect';
import { createTestWalletConnect } from './testWalletConnect';

export interface AccountOverrides {
  settings?: Partial<AccountSettings>;
  fetch?: typeof fetch;
  createTonConnect?: CreateTonConnect;
}

export function createAccount(store: GeneratorStore, vault: VaultController, overrides: AccountOverrides = {}): AccountController {
  const settings = { ...accountSettings, ...overrides.settings };
  const client = new AccountClient({ baseUrl: settings.accountServiceBaseUrl, tokens: vault.tokens, fetch: overrides.fetch });
  // Only an end-to-end test build replaces the wallet library, with the local service's test wallet.
  const testWallet = import.meta.env.VITE_CORVANITE_TEST_WALLET === '1';
  const createTonConnect = overrides.createTonConnect
    ?? (testWallet ? createTestWalletConnect(settings.accountServiceBaseUrl) : createTonConnectUI);
  return new AccountController({
    client, vault, generator: store, createTonConnect, manifestUrl: settings.tonConnectManifestUrl,
  });
}

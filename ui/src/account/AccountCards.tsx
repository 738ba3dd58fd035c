// The login and account cards of the "account" tab, shown under the vault's cards while the vault
// is unlocked: the connect card until a wallet is logged in, then the account card.
import './account.css';
import { useSyncExternalStore } from 'react';
import type { VaultController } from '../vault/vaultController';
import { AccountCard } from './AccountCard';
import { ConnectCard } from './ConnectCard';
import type { AccountController } from './accountController';

export interface AccountCardsProps {
  account: AccountController;
  vault: VaultController;
  onShowSeed: (address: string) => void;
}

export function AccountCards({ account, vault, onShowSeed }: AccountCardsProps) {
  const { unlocked, wallet, seeds } = useSyncExternalStore(vault.subscribe, vault.getState, vault.getState);
  if (!unlocked) return null;
  if (wallet) return <AccountCard account={account} seeds={seeds} onShowSeed={onShowSeed} />;
  return <ConnectCard account={account} />;
}

import { useSyncExternalStore } from 'react';
import type { AccountController, AccountState } from './accountController';

export function useAccountState(account: AccountController): AccountState {
  return useSyncExternalStore(account.subscribe, account.getState, account.getState);
}

import { useFrame } from '../shell/FrameContext';
import { pick } from '../shell/i18n';
import type { SavedSeed } from '../vault/vaultRecords';
import type { AccountController } from './accountController';
import type { AccountSummary } from './accountRecords';
import { AddressList } from './AddressList';
import { mergeAddressRows } from './addressRows';
import { formatDateTime } from './formatDateTime';
import { useAccountState } from './useAccountState';

export interface AccountCardProps {
  account: AccountController;
  seeds: SavedSeed[];
  onShowSeed: (address: string) => void;
}

export function tonBalanceText(summary: AccountSummary): string {
  const ton = summary.tonBalance?.ton;
  if (ton === undefined || ton === null || ton === '') return '-';
  return `${ton} TON`;
}

export function AccountCard({ account, seeds, onShowSeed }: AccountCardProps) {
  const { language, setTab } = useFrame();
  const state = useAccountState(account);
  const say = (en: string, ru: string) => pick(language, en, ru);
  const { summary, loadingAccount } = state;

  if (!summary) {
    return (
      <section className="card account-card" data-card="account-empty">
        <h2 className="card-title">{say('Account', 'Аккаунт')}</h2>
        <p className="muted">
          {loadingAccount
            ? say('Loading account...', 'Загрузка аккаунта...')
            : say('Account is not loaded yet. Refresh account data.', 'Аккаунт еще не загружен. Обнови данные аккаунта.')}
        </p>
        <button type="button" className="button" disabled={loadingAccount} onClick={() => void account.loadAccountSummary(true)}>
          {loadingAccount ? say('Refreshing', 'Обновление') : say('Refresh Account', 'Обновить аккаунт')}
        </button>
      </section>
    );
  }

  const rows = mergeAddressRows(state.addresses, seeds);
  const created = state.page ? state.page.total : state.addresses.length;
  return (
    <div className="account-cards" data-card="account">
      <section className="card account-card">
        <div className="card-head">
          <div>
            <p className="kicker">{say('Account', 'Аккаунт')}</p>
            <h2 className="card-title">{say('Wallet Account', 'Аккаунт кошелька')}</h2>
            <p className="mono address-full" data-slot="account-wallet">{summary.walletAddress}</p>
          </div>
          <div className="row-buttons">
            <button type="button" className="button" disabled={loadingAccount} onClick={() => void account.loadAccountSummary(true)}>
              {loadingAccount ? say('Refreshing', 'Обновление') : say('Refresh', 'Обновить')}
            </button>
            <button type="button" className="button primary" onClick={() => setTab('generate')}>
              {say('Generate New', 'Новая генерация')}
            </button>
          </div>
        </div>
        <div className="metrics">
          <div className="metric" data-metric="created">
            <span className="muted">{say('Created Addresses', 'Создано адресов')}</span>
            <strong>{created}</strong>
          </div>
          <div className="metric" data-metric="balance">
            <span className="muted">{say('TON Balance', 'TON баланс')}</span>
            <strong>{tonBalanceText(summary)}</strong>
          </div>
          <div className="metric" data-metric="registered">
            <span className="muted">{say('Registered', 'Регистрация')}</span>
            <strong>{formatDateTime(summary.registeredAt, language)}</strong>
          </div>
        </div>
      </section>
      <AddressList
        rows={rows}
        seeds={seeds}
        page={state.page}
        loadingMore={state.loadingMore}
        onLoadMore={() => void account.loadMoreAddresses()}
        onShowSeed={onShowSeed}
        onDeleteSeed={(address) => account.openDeleteSeed(address)}
      />
    </div>
  );
}

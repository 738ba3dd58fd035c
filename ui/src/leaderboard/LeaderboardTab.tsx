// The "leaderboard" tab: the wallets with the most synced addresses, by category.
import './leaderboard.css';
import { useEffect, useState } from 'react';
import type { AccountController } from '../account/accountController';
import { explorerPageUrl } from '../account/accountSettings';
import { formatDateTime } from '../account/formatDateTime';
import { useAccountState } from '../account/useAccountState';
import { shortAddress } from '../pattern/format';
import { useFrame } from '../shell/FrameContext';
import { pick } from '../shell/i18n';
import { DEFAULT_CATEGORY_KEY, leaderboardCategories, shownCategory, validCategoryKey } from './leaderboardCategories';

export function LeaderboardTab({ account, explorerBase }: { account: AccountController; explorerBase?: string }) {
  const { language, copyText, openExternal, t } = useFrame();
  const state = useAccountState(account);
  const say = (en: string, ru: string) => pick(language, en, ru);
  const [selected, setSelected] = useState(DEFAULT_CATEGORY_KEY);
  const categories = leaderboardCategories(state.categories, state.leaders);
  const valid = validCategoryKey(selected, categories);
  useEffect(() => {
    if (valid !== selected) setSelected(valid);
  }, [valid, selected]);
  const shown = shownCategory(valid, categories);
  const leaders = shown?.leaders ?? [];

  return (
    <section className="tab-section leaderboard-tab" data-section="leaderboard">
      <div className="card leaderboard-card">
        <div className="card-head">
          <div>
            <p className="kicker">{say('Leaderboard', 'Лидерборд')}</p>
            <h2 className="card-title">{say('Generation Leaderboard', 'Лидерборд генераций')}</h2>
            <p className="muted">
              {say(
                'Top 50 wallets by synced generated Corvanite addresses. Your wallet is highlighted.',
                'Топ 50 кошельков по синхронизированным Corvanite адресам. Ваш кошелек выделяется цветом.',
              )}
            </p>
          </div>
          <button type="button" className="button" disabled={state.loadingLeaderboard}
            onClick={() => void account.loadLeaderboard(true)}>
            {state.loadingLeaderboard ? say('Refreshing', 'Обновление') : say('Refresh', 'Обновить')}
          </button>
        </div>
        <div className="pills" role="tablist">
          {categories.map((category) => (
            <button key={category.key} type="button" role="tab" data-category={category.key}
              aria-selected={category.key === shown?.key}
              className={category.key === shown?.key ? 'pill pill-active' : 'pill'}
              onClick={() => setSelected(category.key)}>
              {language === 'ru' ? category.labelRu : category.labelEn}
            </button>
          ))}
        </div>
        {leaders.length === 0 ? (
          <p className="muted">{say('No leaderboard data yet.', 'Данных лидерборда пока нет.')}</p>
        ) : (
          <ol className="leader-rows">
            {leaders.map((entry) => (
              <li key={`${entry.rank}-${entry.walletAddress}`} data-wallet={entry.walletAddress}
                data-current={entry.isCurrentUser ? 'true' : undefined}
                className={entry.isCurrentUser ? 'leader-row leader-current' : 'leader-row'}>
                <span className="leader-rank">#{entry.rank}</span>
                <div className="leader-wallet">
                  <span className="mono">{shortAddress(entry.walletAddress)}</span>
                  {entry.isCurrentUser ? <span className="badge badge-current">{say('Your wallet', 'Ваш кошелек')}</span> : null}
                  <span className="muted">
                    {say('Last generated', 'Последняя генерация')} {formatDateTime(entry.lastGeneratedAt, language)}
                  </span>
                </div>
                <strong className="leader-count">{entry.count}</strong>
                <div className="row-buttons">
                  <button type="button" className="small-button icon-button" aria-label={t.copyAddress} title={t.copyAddress}
                    onClick={() => void copyText(entry.walletAddress)}>
                    <svg width="14" height="14" viewBox="0 0 24 24" aria-hidden="true" fill="none" stroke="currentColor" strokeWidth="2">
                      <rect x="9" y="9" width="12" height="12" rx="2" />
                      <path d="M5 15H4a1 1 0 0 1-1-1V4a1 1 0 0 1 1-1h10a1 1 0 0 1 1 1v1" />
                    </svg>
                  </button>
                  <button type="button" className="small-button" onClick={() => void openExternal(explorerPageUrl(entry.walletAddress, explorerBase))}>
                    {say('Open', 'Открыть')}
                  </button>
                </div>
              </li>
            ))}
          </ol>
        )}
      </div>
    </section>
  );
}

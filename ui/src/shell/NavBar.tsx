import { shortAddress } from '../pattern/format';
import { TABS, type Tab } from './FrameContext';
import { pick, type Dictionary, type Language } from './i18n';
import type { Theme } from './preferences';

export function tabLabel(tab: Tab, t: Dictionary, language: Language): string {
  switch (tab) {
    case 'account': return t.account;
    case 'generate': return t.generate;
    case 'leaderboard': return t.leaderboard;
    case 'updates': return pick(language, 'Updates', 'Обновления');
  }
}

export interface NavBarProps {
  t: Dictionary;
  language: Language;
  theme: Theme;
  tab: Tab;
  onTab: (tab: Tab) => void;
  onToggleLanguage: () => void;
  onToggleTheme: () => void;
  walletAddress: string | null;
  vaultUnlocked: boolean;
  updateAvailable: boolean;
  onLogout: () => void;
  onLockVault: () => void;
}

export function NavBar(props: NavBarProps) {
  const { t, language, theme, tab } = props;
  return (
    <nav className="nav-bar">
      <div className="tabs" role="tablist">
        {TABS.map((name) => (
          <button
            key={name}
            type="button"
            role="tab"
            data-tab={name}
            aria-selected={tab === name}
            className={tab === name ? 'tab tab-active' : 'tab'}
            onClick={() => props.onTab(name)}
          >
            {tabLabel(name, t, language)}
            {name === 'updates' && props.updateAvailable ? <span className="tab-badge">New</span> : null}
          </button>
        ))}
      </div>
      <div className="nav-tools">
        <button type="button" className="tool-button" data-action="language" onClick={props.onToggleLanguage}>
          {language === 'ru' ? 'EN' : 'RU'}
        </button>
        <button type="button" className="tool-button" data-action="theme" onClick={props.onToggleTheme}>
          {theme === 'dark' ? t.lightTheme : t.darkTheme}
        </button>
        {props.walletAddress ? (
          <span className="wallet mono" data-slot="wallet">{shortAddress(props.walletAddress)}</span>
        ) : (
          <span className="wallet" data-slot="wallet">{t.walletNotConnected}</span>
        )}
        {props.walletAddress ? (
          <button type="button" className="tool-button" data-action="logout" onClick={props.onLogout}>{t.logout}</button>
        ) : null}
        {props.vaultUnlocked ? (
          <button type="button" className="tool-button" data-action="lock" onClick={props.onLockVault}>
            {pick(language, 'Lock Vault', 'Заблокировать vault')}
          </button>
        ) : null}
      </div>
    </nav>
  );
}

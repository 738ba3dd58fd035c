// The application frame: bars, the tab shown, the dialogs open over everything, and the
// frame-wide effects (window set-up, statistics poll, F11).
import { useCallback, useEffect, useMemo, useState, type ReactNode } from 'react';
import { desktopBridge, type Bridge } from '../bridge';
import type { GeneratorStore } from '../store/generatorStore';
import { FrameContext, useGeneratorState, type FrameApi, type Tab } from './FrameContext';
import { MessageLine } from './MessageLine';
import { NavBar, tabLabel } from './NavBar';
import { TopBar } from './TopBar';
import { texts, type Language } from './i18n';
import { announceFound as announce } from './announceFound';
import { copyText as copy } from './copyText';
import { openExternal as open } from './openExternal';
import { BUILD_VERSION, fetchAppVersion, installFullscreenKey, setUpWindow } from './windowControl';
import { readLanguage, readTheme, writeLanguage, writeTheme, type Theme } from './preferences';

export const STATS_POLL_MS = 500;

/** What later screens plug into the frame: the wallet and vault slots, the update badge, dialogs. */
export interface FrameSlots {
  walletAddress?: string | null;
  vaultUnlocked?: boolean;
  updateAvailable?: boolean;
  onLogout?: () => void | Promise<void>;
  onLockVault?: () => void | Promise<void>;
  tabContent?: Partial<Record<Tab, ReactNode>>;
  dialogs?: ReactNode;
}

export interface AppProps extends FrameSlots {
  store: GeneratorStore;
  bridge?: Bridge;
}

export function App({ store, bridge = desktopBridge, ...slots }: AppProps) {
  const [tab, setTab] = useState<Tab>('account');
  const [language, setLanguage] = useState<Language>(readLanguage);
  const [theme, setTheme] = useState<Theme>(readTheme);
  const [version, setVersion] = useState(BUILD_VERSION);
  const [message, setMessage] = useState<string | null>(null);
  const generator = useGeneratorState(store);
  const t = texts(language);

  useEffect(() => writeLanguage(language), [language]);

  useEffect(() => {
    writeTheme(theme);
    document.documentElement.classList.toggle('dark', theme === 'dark');
  }, [theme]);

  useEffect(() => {
    // A failed poll surfaces as an unhandled rejection, which the boot's hook logs; polling goes on.
    void store.refreshStats();
    void store.loadFound();
    const timer = setInterval(() => void store.refreshStats(), STATS_POLL_MS);
    return () => clearInterval(timer);
  }, [store]);

  useEffect(() => {
    if (!bridge.isDesktopShell()) return undefined;
    let live = true;
    void fetchAppVersion(bridge).then((v) => { if (live) setVersion(v); });
    void setUpWindow(bridge);
    const removeKey = installFullscreenKey(window, bridge);
    return () => {
      live = false;
      removeKey();
    };
  }, [bridge]);

  const stopSearchFirst = useCallback(async (flow?: () => void | Promise<void>) => {
    if (store.getState().stats.running) {
      try {
        await store.stop();
      } catch (failure) {
        setMessage(failure instanceof Error ? failure.message : String(failure));
      }
    }
    await flow?.();
  }, [store]);

  const frame: FrameApi = useMemo(() => ({
    language,
    t,
    tab,
    setTab,
    message,
    setMessage,
    copyText: (text: string) => copy(text, setMessage),
    openExternal: (url: string) => open(url, bridge),
    announceFound: (address: string) => announce(address, bridge),
    store,
    version,
  }), [language, t, tab, message, bridge, store, version]);

  const content = slots.tabContent?.[tab] ?? (
    <section className="tab-section" data-section={tab} aria-label={tabLabel(tab, t, language)}>
      {tab === 'generate' || tab === 'account' ? <MessageLine message={message} /> : null}
    </section>
  );

  return (
    <FrameContext.Provider value={frame}>
      <div className={theme === 'dark' ? 'app dark-app' : 'app'}>
        <TopBar t={t} version={version} cpuBrand={generator.stats.cpuBrand} />
        <NavBar
          t={t}
          language={language}
          theme={theme}
          tab={tab}
          onTab={setTab}
          onToggleLanguage={() => setLanguage((l) => (l === 'ru' ? 'en' : 'ru'))}
          onToggleTheme={() => setTheme((th) => (th === 'dark' ? 'light' : 'dark'))}
          walletAddress={slots.walletAddress ?? null}
          vaultUnlocked={slots.vaultUnlocked ?? false}
          updateAvailable={slots.updateAvailable ?? false}
          onLogout={() => void stopSearchFirst(slots.onLogout)}
          onLockVault={() => void stopSearchFirst(slots.onLockVault)}
        />
        <main className="tab-content">{content}</main>
        {slots.dialogs}
      </div>
    </FrameContext.Provider>
  );
}

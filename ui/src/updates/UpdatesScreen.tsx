// The "updates" tab, and the effects that live above the tabs: the silent checks and the visible
// check each time the tab is selected.
import { useEffect, useSyncExternalStore } from 'react';
import './updates.css';
import { useFrame, useGeneratorState } from '../shell/FrameContext';
import { isBusy, messageText, type UpdateController, type UpdateState } from './updateController';
import { updateTexts } from './updateTexts';

export function useUpdateState(updates: UpdateController): UpdateState {
  return useSyncExternalStore(updates.subscribe, updates.getState, updates.getState);
}

const WITH_PROGRESS = new Set(['downloading', 'installing', 'ready', 'restarting']);

export function UpdatesScreen({ updates }: { updates: UpdateController }) {
  const { language, store, version: currentVersion } = useFrame();
  const state = useUpdateState(updates);
  const running = useGeneratorState(store).stats.running;
  const t = updateTexts[language];
  const busy = isBusy(state.status);
  const installDisabled = busy || state.status === 'none' || running;
  const barPercent = state.progress ?? (state.status === 'ready' || state.status === 'restarting' ? 100 : 0);

  return (
    <section className="tab-section updates-screen" data-section="updates">
      <div className="card">
        <header className="card-head">
          <div>
            <p className="kicker">{t.kicker}</p>
            <h2 className="card-title">{t.title}</h2>
            <p className="muted" data-slot="current-version">{t.currentVersion}: v{currentVersion}</p>
            <p className="hint muted">{t.signedBundlesLine}</p>
          </div>
          <div className="row-buttons">
            <button type="button" className="button" data-action="check-updates" disabled={busy}
              onClick={() => void updates.runUpdateCheck()}>
              {state.status === 'checking' ? t.checking : t.check}
            </button>
            <button type="button" className="button primary" data-action="install-update" disabled={installDisabled}
              onClick={() => {
                if (!store.getState().stats.running) void updates.runUpdateCheck({ install: true });
              }}>
              {state.status === 'available' ? t.download : t.update}
            </button>
          </div>
        </header>

        <div className="update-notes">
          <div className="update-note"><strong>{t.signedFiles}</strong><span className="muted">{t.signedFilesLine}</span></div>
          <div className="update-note"><strong>{t.autoCheck}</strong><span className="muted">{t.autoCheckLine}</span></div>
          <div className="update-note"><strong>{t.noReinstall}</strong><span className="muted">{t.noReinstallLine}</span></div>
        </div>

        <div className="box update-status" data-status={state.status}>
          <div className="card-row">
            <span data-slot="update-message">{messageText(state.message, language) ?? t.notRunYet}</span>
            <span className="badge" data-slot="update-status">{state.status}</span>
          </div>
          {state.version ? <p className="mono" data-slot="update-version">v{state.version}</p> : null}
          {running ? <p className="warning" data-slot="update-search-running">{t.searchRunning}</p> : null}
          {WITH_PROGRESS.has(state.status) ? (
            <div className="update-progress" role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={barPercent}>
              <div className="update-progress-fill" style={{ width: `${barPercent}%` }} />
            </div>
          ) : null}
          {state.status === 'ready' ? <p className="hint" data-slot="update-installed">{t.installedLine}</p> : null}
        </div>
      </div>
    </section>
  );
}

/** Always mounted inside the frame: the checks that run without the tab being open, and the one on opening it. */
export function UpdateEffects({ updates }: { updates: UpdateController }) {
  const { tab } = useFrame();
  useEffect(() => updates.startBackgroundChecks(), [updates]);
  useEffect(() => {
    if (tab === 'updates' && updates.isDesktopShell()) void updates.runUpdateCheck();
  }, [tab, updates]);
  return null;
}

const noSubscription = () => () => {};
const notAvailable = () => false;

/** For the tab's "New" badge; false without an update controller. */
export function useUpdateAvailable(updates: UpdateController | undefined): boolean {
  const subscribe = updates ? updates.subscribe : noSubscription;
  const available = updates ? () => updates.getState().status === 'available' : notAvailable;
  return useSyncExternalStore(subscribe, available, available);
}

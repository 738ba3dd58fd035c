// The update state of the frame and the one operation that moves it: runUpdateCheck, with the
// silent checks at launch and every 30 minutes.
import { createChannel as bridgeChannel, desktopBridge, type Bridge, type ChannelLike } from '../bridge';
import type { Language } from '../shell/i18n';
import { updateTexts, type UpdateTextKey } from './updateTexts';

export type UpdateStatus =
  | 'idle' | 'checking' | 'none' | 'available' | 'downloading' | 'installing' | 'restarting' | 'ready' | 'error';

/** A line of the screen: one of the screen's own texts (shown in the current language), or a text as it came. */
export type UpdateMessage = { key: UpdateTextKey; version?: string } | { text: string };

export interface UpdateState {
  status: UpdateStatus;
  version?: string;
  progress?: number;
  message?: UpdateMessage;
}

export const INITIAL_UPDATE_STATE: UpdateState = { status: 'idle' };
export const UPDATE_CHECK_TIMEOUT_MS = 10000;
export const UPDATE_CHECK_INTERVAL_MS = 1_800_000;

/** What the updater's check answers when it offers an update; the rest of it is not used here. */
export interface OfferedUpdate {
  rid: number;
  version: string;
}

export type DownloadEvent =
  | { event: 'Started'; data?: { contentLength?: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' };

export type ChannelFactory = <T>(onmessage: (message: T) => void) => ChannelLike<T>;

export interface UpdateControllerOptions {
  bridge?: Bridge;
  createChannel?: ChannelFactory;
}

export function isBusy(status: UpdateStatus): boolean {
  return status === 'checking' || status === 'downloading' || status === 'installing' || status === 'restarting';
}

export function messageText(message: UpdateMessage | undefined, language: Language): string | undefined {
  if (!message) return undefined;
  if ('text' in message) return message.text;
  const text = updateTexts[language][message.key];
  return message.version ? `${text} ${message.version}` : text;
}

function failureText(failure: unknown): string | undefined {
  if (typeof failure === 'string' && failure) return failure;
  if (failure instanceof Error && failure.message) return failure.message;
  return undefined;
}

export class UpdateController {
  private state: UpdateState = INITIAL_UPDATE_STATE;
  private readonly listeners = new Set<() => void>();
  private readonly bridge: Bridge;
  private readonly createChannel: ChannelFactory;
  private launchCheckDone = false;

  constructor(options: UpdateControllerOptions = {}) {
    this.bridge = options.bridge ?? desktopBridge;
    this.createChannel = options.createChannel ?? bridgeChannel;
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getState = (): UpdateState => this.state;

  isDesktopShell(): boolean {
    return this.bridge.isDesktopShell();
  }

  private set(next: UpdateState): void {
    this.state = next;
    for (const listener of this.listeners) listener();
  }

  async runUpdateCheck({ install = false, silent = false }: { install?: boolean; silent?: boolean } = {}): Promise<void> {
    if (!silent) this.set({ status: 'checking', message: { key: 'checkingForUpdates' } });
    let version: string | undefined;
    try {
      const update = await this.bridge.invoke<OfferedUpdate | null>('plugin:updater|check', { timeout: UPDATE_CHECK_TIMEOUT_MS });
      if (!update) {
        if (!(silent && this.state.status === 'available')) {
          this.set({ status: 'none', message: { key: 'latestVersion' } });
        }
        return;
      }
      version = update.version;
      if (!install) {
        this.set({ status: 'available', version, message: { key: 'versionAvailable', version } });
        return;
      }
      await this.downloadAndInstall(update);
    } catch (failure) {
      if (!silent) this.set({ status: 'error', message: failureText(failure) ? { text: failureText(failure)! } : { key: 'updateCheckFailed' } });
      return;
    }
    this.set({ status: 'restarting', version, progress: 100, message: { key: 'updatingAndRestarting' } });
    try {
      await this.bridge.invoke('plugin:process|restart');
    } catch {
      this.set({ status: 'ready', version, progress: 100, message: { key: 'restartTheApp' } });
    }
  }

  private async downloadAndInstall(update: OfferedUpdate): Promise<void> {
    const version = update.version;
    let received = 0;
    let total = 0;
    this.set({ status: 'downloading', version, progress: 0, message: { key: 'downloadingUpdate' } });
    const onEvent = this.createChannel<DownloadEvent>((message) => {
      let finished = false;
      if (message.event === 'Started') {
        total = message.data?.contentLength ?? 0;
      } else if (message.event === 'Progress') {
        received += message.data.chunkLength;
      } else if (message.event === 'Finished') {
        finished = true;
        if (total > 0) received = total;
      }
      const progress = total > 0 ? Math.min(100, Math.round((received / total) * 100)) : undefined;
      this.set(finished
        ? { status: 'installing', version, progress, message: { key: 'installingUpdate' } }
        : { status: 'downloading', version, progress, message: { key: 'downloadingUpdate' } });
    });
    await this.bridge.invoke('plugin:updater|download_and_install', { rid: update.rid, onEvent });
  }

  /** Once per page life inside the desktop shell: a silent check now and every 30 minutes; returns the stop. */
  startBackgroundChecks(): () => void {
    if (!this.bridge.isDesktopShell()) return () => {};
    if (!this.launchCheckDone) {
      this.launchCheckDone = true;
      void this.runUpdateCheck({ silent: true });
    }
    const timer = setInterval(() => void this.runUpdateCheck({ silent: true }), UPDATE_CHECK_INTERVAL_MS);
    return () => clearInterval(timer);
  }
}

// Calls to the framework's window, app and opener commands. The interface has one window, "main".
import { desktopBridge, type Bridge } from '../bridge';
import { shortAddress } from '../pattern/format';

export const WINDOW_LABEL = 'main';
export const BUILD_VERSION = '0.1.4';
export const FOUND_NOTIFICATION_TITLE = 'Corvanite address found';

const ignore = () => {};

export async function fetchAppVersion(bridge: Bridge = desktopBridge): Promise<string> {
  try {
    const version = await bridge.invoke<string>('plugin:app|version');
    return typeof version === 'string' && version ? version : BUILD_VERSION;
  } catch {
    return BUILD_VERSION;
  }
}

/** The window opens maximized and fixed in size; the same two choices are made again here. */
export async function setUpWindow(bridge: Bridge = desktopBridge): Promise<void> {
  await bridge.invoke('plugin:window|set_resizable', { label: WINDOW_LABEL, value: false }).catch(ignore);
  await bridge.invoke('plugin:window|maximize', { label: WINDOW_LABEL }).catch(ignore);
}

export async function toggleFullscreen(bridge: Bridge = desktopBridge): Promise<void> {
  try {
    const fullscreen = await bridge.invoke<boolean>('plugin:window|is_fullscreen', { label: WINDOW_LABEL });
    await bridge.invoke('plugin:window|set_fullscreen', { label: WINDOW_LABEL, value: !fullscreen });
  } catch {
    // The window keeps whatever mode it has.
  }
}

/** Installs the F11 handler; returns its removal. */
export function installFullscreenKey(target: Pick<Window, 'addEventListener' | 'removeEventListener'>, bridge: Bridge = desktopBridge): () => void {
  const onKey = (event: KeyboardEvent) => {
    if (event.key !== 'F11') return;
    event.preventDefault();
    void toggleFullscreen(bridge);
  };
  target.addEventListener('keydown', onKey);
  return () => target.removeEventListener('keydown', onKey);
}

/** Asks for the user's attention and shows a desktop notification for a find. */
export async function announceFound(address: string, bridge: Bridge = desktopBridge): Promise<void> {
  if (bridge.isDesktopShell()) {
    await bridge
      .invoke('plugin:window|request_user_attention', { label: WINDOW_LABEL, value: { type: 'Critical' } })
      .catch(ignore);
  }
  try {
    if (typeof Notification === 'undefined') return;
    if (Notification.permission === 'default') await Notification.requestPermission();
    if (Notification.permission === 'granted') {
      new Notification(FOUND_NOTIFICATION_TITLE, { body: shortAddress(address) });
    }
  } catch {
    // The find is still shown in its dialog and in the message line.
  }
}

export const COPIED = 'Copied.';
export const COPY_FAILED = 'Clipboard copy failed.';

export async function copyText(text: string, setMessage: (message: string) => void): Promise<void> {
  try {
    await navigator.clipboard.writeText(text);
    setMessage(COPIED);
  } catch (failure) {
    setMessage(failure instanceof Error ? failure.message : COPY_FAILED);
  }
}

/** Opens a link with the system's handler, else in a new window that gets no opener and no referrer. */
export async function openExternal(url: string, bridge: Bridge = desktopBridge): Promise<void> {
  try {
    if (!bridge.isDesktopShell()) throw new Error('no opener outside the desktop app');
    await bridge.invoke('plugin:opener|open_url', { url });
  } catch {
    window.open(url, '_blank', 'noopener,noreferrer');
  }
}

// The framework's window and app commands. The interface has one window, "main".
import { desktopBridge, type Bridge } from '../bridge';

export const WINDOW_LABEL = 'main';
export const BUILD_VERSION = '0.1.4';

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

import { desktopBridge, type Bridge } from '../bridge';

/** Opens a link with the system's handler, else in a new window that gets no opener and no referrer. */
export async function openExternal(url: string, bridge: Bridge = desktopBridge): Promise<void> {
  try {
    if (!bridge.isDesktopShell()) throw new Error('no opener outside the desktop app');
    await bridge.invoke('plugin:opener|open_url', { url });
  } catch {
    window.open(url, '_blank', 'noopener,noreferrer');
  }
}

import { desktopBridge, type Bridge } from '../bridge';
import { shortAddress } from '../pattern/format';
import { WINDOW_LABEL } from './windowControl';

export const FOUND_NOTIFICATION_TITLE = 'Corvanite address found';

const ignore = () => {};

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

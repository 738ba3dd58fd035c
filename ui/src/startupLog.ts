import { desktopBridge, type Bridge } from './bridge';

/** Appends "frontend: " + message to the startup log inside the shell; never waits, never fails. */
export function logStartup(message: string, bridge: Bridge = desktopBridge): void {
  if (!bridge.isDesktopShell()) return;
  bridge.invoke('append_startup_log', { message }).catch(() => {});
}

/** An error's message, a line feed and its stack; any other value's text form. */
export function describeFailure(reason: unknown): string {
  if (reason instanceof Error) return `${reason.message}\n${reason.stack ?? ''}`;
  return String(reason);
}

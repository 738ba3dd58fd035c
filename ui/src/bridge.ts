// The one way from the interface to the native side. The shell injects window.__CORVANITE__ into
// the top frame before any page script runs; its invoke rejects with the native error text as a
// plain string, which is passed on unchanged.

export type Unlisten = () => void;

export interface ChannelLike<T = unknown> {
  onmessage: ((message: T) => void) | null;
}

export interface CorvaniteScriptInterface {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten>;
  Channel: new () => ChannelLike;
}

declare global {
  interface Window {
    __CORVANITE__?: Partial<CorvaniteScriptInterface>;
  }
}

function scriptInterface(): Partial<CorvaniteScriptInterface> | undefined {
  if (typeof window === 'undefined') return undefined;
  return window.__CORVANITE__;
}

/** True inside the desktop shell: the injected script interface has an invoke function. */
export function isDesktopShell(): boolean {
  return typeof scriptInterface()?.invoke === 'function';
}

function outsideShell(what: string): Error {
  return new Error(`${what} is available only inside the desktop app.`);
}

/** Calls a native command; resolves with its reply, rejects with the native error text. */
export function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const api = scriptInterface();
  if (!api || typeof api.invoke !== 'function') {
    return Promise.reject(outsideShell(`Native command ${cmd}`));
  }
  return api.invoke(cmd, args) as Promise<T>;
}

/** Subscribes to an application event; resolves to the function that ends the subscription. */
export function listen<T = unknown>(event: string, handler: (payload: T) => void): Promise<Unlisten> {
  const api = scriptInterface();
  if (!api || typeof api.invoke !== 'function' || typeof api.listen !== 'function') {
    return Promise.reject(outsideShell(`Event ${event}`));
  }
  return api.listen(event, handler as (payload: unknown) => void);
}

/** A channel that a long command streams its messages through, in order. */
export function createChannel<T = unknown>(onmessage: (message: T) => void): ChannelLike<T> {
  const api = scriptInterface();
  if (!api || typeof api.Channel !== 'function') {
    throw outsideShell('A native channel');
  }
  const channel = new api.Channel() as ChannelLike<T>;
  channel.onmessage = onmessage;
  return channel;
}

/** What the store and the frame need from the bridge; tests hand in a fake. */
export interface Bridge {
  isDesktopShell(): boolean;
  invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T>;
  listen<T = unknown>(event: string, handler: (payload: T) => void): Promise<Unlisten>;
}

export const desktopBridge: Bridge = { isDesktopShell, invoke, listen };

// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { emptyMiningStats } from '../src/records';
import { App } from '../src/shell/App';
import { DialogFrame } from '../src/shell/DialogFrame';
import { useFrame } from '../src/shell/FrameContext';
import { announceFound } from '../src/shell/announceFound';
import { copyText } from '../src/shell/copyText';
import { openExternal } from '../src/shell/openExternal';
import { LANGUAGE_KEY, THEME_KEY } from '../src/shell/preferences';
import { GeneratorStore } from '../src/store/generatorStore';
import { FakeBridge } from './helpers/fakeBridge';

function shellBridge() {
  let fullscreen = false;
  return new FakeBridge(true)
    .answer('mining_stats', () => ({ ...emptyMiningStats, cpuBrand: 'Ryzen Test' }))
    .answer('found_addresses', () => [])
    .answer('stop_mining', () => null)
    .answer('plugin:app|version', () => '0.2.0')
    .answer('plugin:window|set_resizable', () => null)
    .answer('plugin:window|maximize', () => null)
    .answer('plugin:window|is_fullscreen', () => fullscreen)
    .answer('plugin:window|set_fullscreen', (args) => { fullscreen = args.value as boolean; return null; })
    .answer('plugin:window|request_user_attention', () => null);
}

async function mount(bridge: FakeBridge, props: Partial<Parameters<typeof App>[0]> = {}) {
  const store = new GeneratorStore({ bridge, logicalProcessors: 8 });
  const view = render(<App store={store} bridge={bridge} {...props} />);
  await act(async () => {});
  return { store, view };
}

const button = (name: string) => screen.getByRole('button', { name });

beforeEach(() => {
  localStorage.clear();
  document.documentElement.className = '';
  Object.defineProperty(navigator, 'hardwareConcurrency', { value: 8, configurable: true });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('language and theme', () => {
  it('starts in English and dark on empty storage, and writes both back', async () => {
    const { view } = await mount(new FakeBridge(false));
    expect(localStorage.getItem(LANGUAGE_KEY)).toBe('en');
    expect(localStorage.getItem(THEME_KEY)).toBe('dark');
    expect(document.documentElement.classList.contains('dark')).toBe(true);
    expect(view.container.querySelector('.app')?.classList.contains('dark-app')).toBe(true);
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Corvanite Address Generator');
    expect(button('RU')).toBeTruthy();
    expect(button('Light')).toBeTruthy();
  });

  it.each<[string | null, string | null, string, boolean]>([
    ['ru', 'light', 'Локальный генератор красивых TON-адресов', false],
    ['RU', 'LIGHT', 'Local vanity address generator', true],
    ['de', 'dark', 'Local vanity address generator', true],
  ])('reads language %j and theme %j', async (language, theme, subtitle, dark) => {
    if (language) localStorage.setItem(LANGUAGE_KEY, language);
    if (theme) localStorage.setItem(THEME_KEY, theme);
    await mount(new FakeBridge(false));
    expect(screen.getByText(subtitle)).toBeTruthy();
    expect(document.documentElement.classList.contains('dark')).toBe(dark);
    expect(localStorage.getItem(LANGUAGE_KEY)).toBe(language === 'ru' ? 'ru' : 'en');
  });

  it('switches both and stores each change', async () => {
    await mount(new FakeBridge(false));
    fireEvent.click(button('RU'));
    expect(localStorage.getItem(LANGUAGE_KEY)).toBe('ru');
    expect(screen.getAllByRole('tab').map((t) => t.textContent)).toEqual(['Аккаунт', 'Генерация', 'Рейтинг', 'Обновления']);
    fireEvent.click(button('Светлая'));
    expect(localStorage.getItem(THEME_KEY)).toBe('light');
    expect(document.documentElement.classList.contains('dark')).toBe(false);
    expect(button('Темная')).toBeTruthy();
    fireEvent.click(button('EN'));
    expect(screen.getAllByRole('tab').map((t) => t.textContent)).toEqual(['Account', 'Generate', 'Leaderboard', 'Updates']);
  });
});

describe('bars', () => {
  it('shows the four tabs in order, account first, and switches between them', async () => {
    const { view } = await mount(new FakeBridge(false));
    const tabs = screen.getAllByRole('tab');
    expect(tabs.map((t) => t.getAttribute('aria-selected'))).toEqual(['true', 'false', 'false', 'false']);
    fireEvent.click(tabs[3]);
    expect(screen.getAllByRole('tab')[3].getAttribute('aria-selected')).toBe('true');
    expect(view.container.querySelector('[data-section="updates"]')).toBeTruthy();
  });

  it('marks the updates tab "New" while an update is available', async () => {
    await mount(new FakeBridge(false), { updateAvailable: true });
    expect(screen.getAllByRole('tab')[3].textContent).toBe('UpdatesNew');
  });

  it('shows the version, the local-seed badge and the logical CPU count without a brand', async () => {
    const { view } = await mount(new FakeBridge(false));
    const badges = [...view.container.querySelectorAll('.badge')].map((b) => b.textContent);
    expect(badges).toEqual(['v0.1.4', 'Seed phrases stay local', '8 logical CPUs']);
    expect(view.container.querySelector('img.brand-image')?.getAttribute('src')).toBe('/corvanite.png');
  });

  it('shows the wallet slot empty until a wallet is connected', async () => {
    await mount(new FakeBridge(false));
    expect(screen.getByText('Wallet not connected')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Logout' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Lock Vault' })).toBeNull();
  });

  it('stops a running search before logout and lock', async () => {
    const bridge = shellBridge();
    const order: string[] = [];
    const stopped = () => bridge.commands().filter((c) => c === 'stop_mining').length;
    const { store } = await mount(bridge, {
      walletAddress: 'UQ' + 'A'.repeat(40) + 'BCDEFG',
      vaultUnlocked: true,
      onLogout: () => { order.push(`logout after ${stopped()} stop`); },
      onLockVault: () => { order.push(`lock after ${stopped()} stop`); },
    });
    expect(screen.getByText('UQAAAA...BCDEFG')).toBeTruthy();
    act(() => store.setStats({ ...emptyMiningStats, running: true }));
    await act(async () => { fireEvent.click(button('Logout')); });
    act(() => store.setStats({ ...emptyMiningStats, running: false }));
    await act(async () => { fireEvent.click(button('Lock Vault')); });
    expect(order).toEqual(['logout after 1 stop', 'lock after 1 stop']);
  });
});

describe('frame effects', () => {
  it('polls statistics every 500 ms after one refresh and one found-list load', async () => {
    vi.useFakeTimers();
    const bridge = shellBridge();
    await mount(bridge);
    const count = (cmd: string) => bridge.commands().filter((c) => c === cmd).length;
    expect([count('mining_stats'), count('found_addresses')]).toEqual([1, 1]);
    await act(async () => { vi.advanceTimersByTime(1500); });
    expect([count('mining_stats'), count('found_addresses')]).toEqual([4, 1]);
    expect(screen.getByText('Ryzen Test')).toBeTruthy();
  });

  it('inside the shell takes the framework version and fixes the window maximized', async () => {
    const bridge = shellBridge();
    await mount(bridge);
    expect(screen.getByText('v0.2.0')).toBeTruthy();
    expect(bridge.calls.filter((c) => c.cmd.startsWith('plugin:window')).map((c) => [c.cmd, c.args])).toEqual([
      ['plugin:window|set_resizable', { label: 'main', value: false }],
      ['plugin:window|maximize', { label: 'main' }],
    ]);
  });

  it('keeps the build version when the framework refuses, and ignores refused window calls', async () => {
    const bridge = shellBridge()
      .answer('plugin:app|version', () => { throw 'not allowed'; })
      .answer('plugin:window|set_resizable', () => { throw 'not allowed'; });
    await mount(bridge);
    expect(screen.getByText('v0.1.4')).toBeTruthy();
    expect(bridge.commands()).toContain('plugin:window|maximize');
  });

  it('F11 toggles full screen, twice leaves it off, and the handler goes with the frame', async () => {
    const bridge = shellBridge();
    const { view } = await mount(bridge);
    const press = async () => {
      const event = new KeyboardEvent('keydown', { key: 'F11', cancelable: true });
      await act(async () => { window.dispatchEvent(event); });
      expect(event.defaultPrevented).toBe(true);
    };
    await press();
    await press();
    const sets = bridge.calls.filter((c) => c.cmd === 'plugin:window|set_fullscreen').map((c) => c.args.value);
    expect(sets).toEqual([true, false]);
    view.unmount();
    const late = new KeyboardEvent('keydown', { key: 'F11', cancelable: true });
    window.dispatchEvent(late);
    expect(late.defaultPrevented).toBe(false);
    expect(bridge.calls.filter((c) => c.cmd === 'plugin:window|set_fullscreen')).toHaveLength(2);
  });

  it('outside the shell makes no window call and keeps the build version', async () => {
    const bridge = new FakeBridge(false);
    await mount(bridge);
    fireEvent.keyDown(window, { key: 'F11' });
    expect(screen.getByText('v0.1.4')).toBeTruthy();
    expect(bridge.calls).toEqual([]);
  });

  it('hands the screens the message line', async () => {
    function Probe() {
      const frame = useFrame();
      return <button type="button" onClick={() => frame.setMessage('Address found: UQAAAA...BCDEFG.')}>probe</button>;
    }
    const { view } = await mount(new FakeBridge(false), { dialogs: <Probe /> });
    fireEvent.click(button('probe'));
    fireEvent.click(screen.getAllByRole('tab')[1]);
    expect(view.container.querySelector('.message-line')?.textContent).toBe('Address found: UQAAAA...BCDEFG.');
  });
});

describe('announceFound', () => {
  function fakeNotification(permission: NotificationPermission, answer: NotificationPermission) {
    const shown: Array<[string, NotificationOptions | undefined]> = [];
    class FakeNotification {
      static permission = permission;
      static requestPermission = vi.fn(async () => { FakeNotification.permission = answer; return answer; });
      constructor(title: string, options?: NotificationOptions) { shown.push([title, options]); }
    }
    vi.stubGlobal('Notification', FakeNotification);
    return { shown, FakeNotification };
  }

  afterEach(() => vi.unstubAllGlobals());

  it('asks for attention at the critical level and shows a notification once allowed', async () => {
    const { shown, FakeNotification } = fakeNotification('default', 'granted');
    const bridge = shellBridge();
    await announceFound('UQ' + 'A'.repeat(40) + 'BCDEFG', bridge);
    expect(bridge.calls).toEqual([
      { cmd: 'plugin:window|request_user_attention', args: { label: 'main', value: { type: 'Critical' } } },
    ]);
    expect(FakeNotification.requestPermission).toHaveBeenCalledTimes(1);
    expect(shown).toEqual([['Corvanite address found', { body: 'UQAAAA...BCDEFG' }]]);
  });

  it('shows nothing when notifications are denied, and never fails', async () => {
    const { shown, FakeNotification } = fakeNotification('denied', 'denied');
    const bridge = shellBridge().answer('plugin:window|request_user_attention', () => { throw 'refused'; });
    await expect(announceFound('UQ-x', bridge)).resolves.toBeUndefined();
    expect(FakeNotification.requestPermission).not.toHaveBeenCalled();
    expect(shown).toEqual([]);
  });

  it('makes no attention request outside the shell', async () => {
    fakeNotification('granted', 'granted');
    const bridge = new FakeBridge(false);
    await announceFound('UQ-x', bridge);
    expect(bridge.calls).toEqual([]);
  });
});

describe('copyText and openExternal', () => {
  it.each<[string, () => Promise<void>, string]>([
    ['success', () => Promise.resolve(), 'Copied.'],
    ['an error', () => Promise.reject(new Error('Document is not focused.')), 'Document is not focused.'],
    ['a plain value', () => Promise.reject('nope'), 'Clipboard copy failed.'],
  ])('copy with %s', async (_name, write, expected) => {
    Object.defineProperty(navigator, 'clipboard', { value: { writeText: vi.fn(write) }, configurable: true });
    const messages: string[] = [];
    await copyText('secret words', (m) => messages.push(m));
    expect(messages).toEqual([expected]);
  });

  it('opens through the opener inside the shell', async () => {
    const open = vi.spyOn(window, 'open').mockImplementation(() => null);
    const bridge = shellBridge().answer('plugin:opener|open_url', () => null);
    await openExternal('https://explorer.example/UQ', bridge);
    expect(bridge.calls).toEqual([{ cmd: 'plugin:opener|open_url', args: { url: 'https://explorer.example/UQ' } }]);
    expect(open).not.toHaveBeenCalled();
  });

  it.each<[string, FakeBridge]>([
    ['the opener refuses', shellBridge().answer('plugin:opener|open_url', () => { throw 'Not allowed to open url x'; })],
    ['outside the shell', new FakeBridge(false)],
  ])('falls back to a new window without opener or referrer when %s', async (_name, bridge) => {
    const open = vi.spyOn(window, 'open').mockImplementation(() => null);
    await openExternal('https://example.org/', bridge);
    expect(open).toHaveBeenCalledWith('https://example.org/', '_blank', 'noopener,noreferrer');
    if (!bridge.isDesktopShell()) expect(bridge.calls).toEqual([]);
  });
});

describe('DialogFrame', () => {
  function mountDialog(busy: boolean) {
    const onClose = vi.fn();
    const view = render(<DialogFrame title="Address Found" onClose={onClose} busy={busy}><p>inside</p></DialogFrame>);
    return { onClose, view };
  }

  it('closes on the backdrop and on "x", not inside the panel', () => {
    const { onClose, view } = mountDialog(false);
    fireEvent.mouseDown(screen.getByText('inside'));
    fireEvent.mouseDown(screen.getByRole('dialog'));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.mouseDown(view.container.querySelector('.dialog-backdrop')!);
    fireEvent.click(button('x'));
    expect(onClose).toHaveBeenCalledTimes(2);
    expect(screen.getByRole('heading', { name: 'Address Found' })).toBeTruthy();
  });

  it('stays open while its flow is busy', () => {
    const { onClose, view } = mountDialog(true);
    fireEvent.mouseDown(view.container.querySelector('.dialog-backdrop')!);
    fireEvent.click(button('x'));
    expect(onClose).not.toHaveBeenCalled();
  });
});

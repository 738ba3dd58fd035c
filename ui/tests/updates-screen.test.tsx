// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { ChannelLike } from '../src/bridge';
import { emptyMiningStats, type MiningStats } from '../src/records';
import { Root, createScreens } from '../src/Root';
import { LANGUAGE_KEY } from '../src/shell/preferences';
import { GeneratorStore } from '../src/store/generatorStore';
import { UpdateController, type DownloadEvent } from '../src/updates/updateController';
import { FakeBridge } from './helpers/fakeBridge';
import { FakeVaultDisk } from './helpers/fakeVaultPlugin';

const offered = { rid: 3, currentVersion: '0.2.0', version: '0.2.1', date: null, body: null, rawJson: {} };

interface Deferred<T> { promise: Promise<T>; resolve: (v: T) => void; reject: (e: unknown) => void }
function deferred<T>(): Deferred<T> {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => { resolve = res; reject = rej; });
  return { promise, resolve, reject };
}

async function mount(options: { check?: () => unknown; running?: boolean; inShell?: boolean } = {}) {
  let stats: MiningStats = { ...emptyMiningStats, running: options.running ?? false };
  const channels: Array<ChannelLike<DownloadEvent>> = [];
  const bridge = new FakeVaultDisk().install(new FakeBridge(options.inShell ?? true))
    .answer('mining_stats', () => stats)
    .answer('found_addresses', () => [])
    .answer('stop_mining', () => { stats = { ...stats, running: false }; return null; })
    .answer('plugin:app|version', () => '0.2.0')
    .answer('plugin:window|set_resizable', () => null)
    .answer('plugin:window|maximize', () => null)
    .answer('plugin:updater|check', options.check ?? (() => null));
  const store = new GeneratorStore({ bridge, logicalProcessors: 4 });
  const updates = new UpdateController({
    bridge,
    createChannel: <T,>(onmessage: (m: T) => void) => {
      const channel = { onmessage } as ChannelLike<T>;
      channels.push(channel as unknown as ChannelLike<DownloadEvent>);
      return channel;
    },
  });
  const screens = { ...createScreens(store, bridge), updates };
  render(<Root store={store} screens={screens} bridge={bridge} />);
  await act(async () => {});
  await act(() => store.refreshStats());
  return { bridge, store, updates, channels };
}

const tab = (name: string) => screen.getByRole('tab', { name: new RegExp(`^${name}`) });
const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;
const slot = (name: string) => document.querySelector(`[data-slot="${name}"]`);
const openUpdates = async () => { await act(async () => fireEvent.click(tab('Updates'))); };

beforeEach(() => localStorage.clear());
afterEach(() => cleanup());

describe('the updates tab', () => {
  it('checks silently at launch and marks the tab New when an update is offered', async () => {
    const { bridge } = await mount({ check: () => offered });
    expect(bridge.commands().filter((c) => c === 'plugin:updater|check')).toHaveLength(1);
    expect(tab('Updates').querySelector('.tab-badge')?.textContent).toBe('New');
  });

  it('opening it runs a visible check and shows the screen', async () => {
    const pending = deferred<unknown>();
    let calls = 0;
    await mount({ check: () => (++calls === 1 ? null : pending.promise) });
    await openUpdates();
    expect(screen.getByText('Production Updates')).toBeTruthy();
    expect(screen.getByRole('heading', { name: 'Desktop App Updates' })).toBeTruthy();
    expect(slot('current-version')?.textContent).toBe('Current version: v0.2.0');
    for (const line of ['Signed files', 'Public key is bundled in the app', 'Auto check', 'Runs when the app starts',
      'No reinstall', 'Download, install, restart']) expect(screen.getByText(line)).toBeTruthy();
    expect(slot('update-message')?.textContent).toBe('Checking for updates');
    expect(slot('update-status')?.textContent).toBe('checking');
    expect(button('Checking').disabled).toBe(true);
    expect(button('Update').disabled).toBe(true);
    await act(async () => pending.resolve(offered));
    expect(slot('update-status')?.textContent).toBe('available');
    expect(slot('update-message')?.textContent).toBe('Version available 0.2.1');
    expect(slot('update-version')?.textContent).toBe('v0.2.1');
    expect(button('Check').disabled).toBe(false);
    expect(button('Download').disabled).toBe(false);
    expect(tab('Updates').querySelector('.tab-badge')?.textContent).toBe('New');
  });

  it('shows the network failure when opened offline, and nothing before any check', async () => {
    let calls = 0;
    await mount({ check: () => { if (++calls > 1) throw 'error sending request for url: connection refused'; return new Promise(() => {}); } });
    expect(tab('Updates').querySelector('.tab-badge')).toBeNull();
    await openUpdates();
    expect(slot('update-status')?.textContent).toBe('error');
    expect(slot('update-message')?.textContent).toBe('error sending request for url: connection refused');
  });

  it('before any check the box says so; with nothing newer the install button stays disabled', async () => {
    await mount({ inShell: false });
    await openUpdates();
    expect(slot('update-message')?.textContent).toBe('Update check has not run yet');
    expect(slot('update-status')?.textContent).toBe('idle');
    cleanup();
    await mount({ check: () => null });
    await openUpdates();
    expect(slot('update-status')?.textContent).toBe('none');
    expect(button('Update').disabled).toBe(true);
  });

  it('keeps the install button disabled while a search runs, even with an update available', async () => {
    await mount({ check: () => offered, running: true });
    await openUpdates();
    expect(slot('update-status')?.textContent).toBe('available');
    expect(button('Download').disabled).toBe(true);
    expect(slot('update-search-running')?.textContent).toBe(
      'Generation is running. Install the update after stopping generation so the current search is not interrupted.');
  });

  it('installs with a progress bar and shows ready when the restart fails', async () => {
    const { bridge, channels } = await mount({ check: () => offered });
    const finish = deferred<unknown>();
    bridge
      .answer('plugin:updater|download_and_install', () => finish.promise)
      .answer('plugin:process|restart', () => { throw 'not allowed'; });
    await openUpdates();
    await act(async () => fireEvent.click(button('Download')));
    const bar = () => document.querySelector('[role="progressbar"]') as HTMLElement | null;
    expect(slot('update-status')?.textContent).toBe('downloading');
    expect(bar()?.getAttribute('aria-valuenow')).toBe('0');
    await act(async () => {
      channels.at(-1)!.onmessage!({ event: 'Started', data: { contentLength: 200 } });
      channels.at(-1)!.onmessage!({ event: 'Progress', data: { chunkLength: 50 } });
    });
    expect(bar()?.getAttribute('aria-valuenow')).toBe('25');
    expect((bar()?.firstElementChild as HTMLElement).style.width).toBe('25%');
    await act(async () => channels.at(-1)!.onmessage!({ event: 'Finished' }));
    expect(slot('update-status')?.textContent).toBe('installing');
    expect(slot('update-message')?.textContent).toBe('Installing update');
    expect(button('Update').disabled).toBe(true);
    await act(async () => finish.resolve(null));
    expect(slot('update-status')?.textContent).toBe('ready');
    expect(slot('update-message')?.textContent).toBe('Update installed. Restart the app.');
    expect(bar()?.getAttribute('aria-valuenow')).toBe('100');
    expect(slot('update-installed')?.textContent).toBe('Update installed. If automatic restart did not run, start the app again.');
    expect(bridge.commands()).toContain('plugin:process|restart');
  });

  it('speaks Russian', async () => {
    localStorage.setItem(LANGUAGE_KEY, 'ru');
    await mount({ check: () => null, running: true });
    await act(async () => fireEvent.click(screen.getByRole('tab', { name: 'Обновления' })));
    expect(screen.getByText('Production updates')).toBeTruthy();
    expect(screen.getByRole('heading', { name: 'Обновления desktop-приложения' })).toBeTruthy();
    expect(slot('current-version')?.textContent).toBe('Текущая версия: v0.2.0');
    expect(slot('update-message')?.textContent).toBe('Установлена актуальная версия');
    for (const line of ['Проверить', 'Обновить']) expect(button(line)).toBeTruthy();
    for (const line of ['Подписанные файлы', 'Публичный ключ встроен в приложение', 'Автопроверка',
      'Проверка идет при запуске', 'Без удаления', 'Скачивание, установка и перезапуск']) expect(screen.getByText(line)).toBeTruthy();
    expect(slot('update-search-running')?.textContent).toBe(
      'Генерация сейчас работает. Обновление можно скачать и установить после остановки генерации, чтобы не прерывать текущий поиск.');
  });
});

// @vitest-environment jsdom
// The account and leaderboard screens in the application frame, against the local service.
import { mnemonicWordList } from '@ton/crypto';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { createTestWallet } from '../../tests/account-service/testWallet.mjs';
import { mergeAddressRows } from '../src/account/addressRows';
import { formatDateTime } from '../src/account/formatDateTime';
import { SCROLL_ROOT_MARGIN } from '../src/account/AddressList';
import type { FoundAddress } from '../src/records';
import { Root, createScreens } from '../src/Root';
import { LANGUAGE_KEY } from '../src/shell/preferences';
import { GeneratorStore } from '../src/store/generatorStore';
import type { SavedSeed } from '../src/vault/vaultRecords';
import { FakeBridge } from './helpers/fakeBridge';
import { FakeTonConnect } from './helpers/fakeTonConnect';
import { control, resetService, setSwitches, startService, type AccountService } from './helpers/accountService';

let service: AccountService;

beforeAll(async () => {
  service = await startService();
});

afterAll(async () => {
  await service.close();
});

/** Intersection observers of the page, with a way to report the sentinel in range. */
const observers: Array<{ margin: string | undefined; callback: IntersectionObserverCallback; live: boolean; targets: Element[] }> = [];

beforeEach(async () => {
  await resetService(service);
  localStorage.clear();
  observers.length = 0;
  vi.stubGlobal('IntersectionObserver', class {
    private readonly entry;
    constructor(callback: IntersectionObserverCallback, options?: IntersectionObserverInit) {
      this.entry = { margin: options?.rootMargin, callback, live: true, targets: [] as Element[] };
      observers.push(this.entry);
    }
    observe(target: Element) { this.entry.targets.push(target); }
    disconnect() { this.entry.live = false; }
    unobserve() {}
    takeRecords() { return []; }
  });
  Object.defineProperty(navigator, 'clipboard', { value: { writeText: vi.fn(async () => {}) }, configurable: true });
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

function find(n: number): FoundAddress {
  return {
    address: createTestWallet(n.toString(16).padStart(64, '0')).friendlyAddress,
    mnemonic: Array.from({ length: 24 }, (_, i) => mnemonicWordList[(n * 89 + i * 37) % 2048]),
    targetId: null, attempts: 1234567, rawAttempts: 9_000_000, elapsedMs: 65_000, workerId: 1, walletId: 2147483409,
  };
}

async function mount({ language = 'en' } = {}) {
  localStorage.setItem(LANGUAGE_KEY, language);
  const bridge = new FakeBridge(false);
  const store = new GeneratorStore({ bridge, logicalProcessors: 4 });
  const library = new FakeTonConnect();
  library.approveOnOpen = service;
  const screens = createScreens(store, bridge, {
    settings: { accountServiceBaseUrl: service.url, explorerAddressPageUrl: 'https://tonviewer.com' },
    createTonConnect: async () => library,
  });
  render(<Root store={store} screens={screens} bridge={bridge} />);
  await act(async () => {});
  screens.vault.setPassphrase('correct horse battery');
  await act(() => screens.vault.unlock());
  return { store, screens, library, bridge };
}

async function logIn(view: Awaited<ReturnType<typeof mount>>) {
  await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Connect Wallet' })));
  await waitFor(() => expect(screen.getByText('Wallet Account')).toBeTruthy());
  await waitFor(() => expect(view.screens.account!.getState().loadingAccount).toBe(false));
}

const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;
const rowOf = (address: string) => document.querySelector(`.address-row[data-address="${address}"]`) as HTMLElement;

describe('the account tab', () => {
  it('logs in, syncs a find, highlights the wallet on the leaderboard and logs out on a 401', async () => {
    const view = await mount();
    expect(screen.getByText('Connect With TonConnect')).toBeTruthy();
    await logIn(view);
    const wallet = service.wallet.friendlyAddress;
    expect(document.querySelector('[data-slot="account-wallet"]')?.textContent).toBe(wallet);
    expect(document.querySelector('[data-slot="wallet"]')?.textContent).toBe(`${wallet.slice(0, 6)}...${wallet.slice(-6)}`);
    expect(screen.getByText('No synced addresses yet.')).toBeTruthy();

    const found = find(7);
    await act(async () => view.store.addFound(found));
    await waitFor(() => expect(view.screens.vault.getState().seeds[0]?.syncStatus).toBe('synced'));
    await waitFor(() => expect(rowOf(found.address)).toBeTruthy());
    const row = rowOf(found.address);
    expect(within(row).queryByText('local')).toBeNull();
    expect(within(row).getByText('1,234,567 attempts')).toBeTruthy();
    expect(within(row).getByText('1m 5s')).toBeTruthy();
    expect(within(row).getByRole('button', { name: 'Show Seed' })).toBeTruthy();
    await act(async () => fireEvent.click(within(row).getByRole('button', { name: 'Copy Seed' })));
    expect(navigator.clipboard.writeText).toHaveBeenCalledWith(found.mnemonic.join(' '));

    await act(async () => fireEvent.click(screen.getByRole('tab', { name: 'Leaderboard' })));
    // A find outside any target counts no symbols.
    await waitFor(() => expect(screen.getByRole('tab', { name: '0 symbols' })).toBeTruthy());
    await act(async () => fireEvent.click(screen.getByRole('tab', { name: '0 symbols' })));
    await waitFor(() => expect(document.querySelector('.leader-current')).toBeTruthy());
    const current = document.querySelector('.leader-current') as HTMLElement;
    expect(current.getAttribute('data-wallet')).toBe(wallet);
    expect(within(current).getByText('Your wallet')).toBeTruthy();
    expect(within(current).getByText('#1')).toBeTruthy();

    await act(async () => fireEvent.click(screen.getByRole('tab', { name: 'Account' })));
    await setSwitches(service, { status: 401 });
    await act(async () => fireEvent.click(button('Refresh')));
    await waitFor(() => expect(screen.getByRole('status').textContent).toBe('Session expired. Connect your wallet again.'));
    expect(screen.getByText('Connect With TonConnect')).toBeTruthy();
    expect(document.querySelector('[data-slot="wallet"]')?.textContent).toBe('Wallet not connected');
  });

  it('merges synced and local addresses, newest first, each address once', async () => {
    const view = await mount();
    const synced = find(1);
    const local = find(2);
    await logIn(view);
    await control(service, 'seed', {
      walletAddress: service.wallet.friendlyAddress,
      addresses: [
        { address: find(3).address, createdAt: '2026-01-01T10:00:00.000Z' },
        { address: synced.address, createdAt: '2026-01-03T10:00:00.000Z', attempts: '123456789012345678901' },
        ...Array.from({ length: 20 }, (_, i) => ({ address: find(40 + i).address, createdAt: '2025-06-01T00:00:00.000Z' })),
      ],
    });
    await control(service, 'balance', { ton: null });
    await setSwitches(service, { status: 500, paths: ['/api/account/addresses'] });
    // The local-only seed falls between the two synced rows in time.
    vi.useFakeTimers({ now: Date.parse('2026-01-02T10:00:00.000Z'), toFake: ['Date'] });
    await act(async () => view.screens.vault.saveFinds([local, synced], () => ({ pattern: 'A', patternMode: 'SUFFIX', targetId: null })));
    vi.useRealTimers();
    await waitFor(() => expect(view.screens.vault.getState().seeds.every((s) => s.syncStatus === 'failed')).toBe(true));
    await act(async () => fireEvent.click(button('Refresh')));
    await waitFor(() => expect(rowOf(synced.address)).toBeTruthy());

    const order = [...document.querySelectorAll('.address-row')].map((r) => r.getAttribute('data-address'));
    expect(order.slice(0, 3)).toEqual([synced.address, local.address, find(3).address]);
    expect(order.filter((a) => a === synced.address)).toHaveLength(1);
    expect(within(rowOf(synced.address)).queryByText('local')).toBeNull();
    expect(within(rowOf(synced.address)).getByText('123,456,789,012,345,678,901 attempts')).toBeTruthy();
    expect(within(rowOf(synced.address)).getByRole('button', { name: 'Delete Seed' })).toBeTruthy();
    expect(within(rowOf(local.address)).getByText('local')).toBeTruthy();
    expect(within(rowOf(find(3).address)).getByText('Seed is only on this device when generated here')).toBeTruthy();
    expect(document.querySelector('[data-metric="created"] strong')?.textContent).toBe('22');
    expect(document.querySelector('[data-metric="balance"] strong')?.textContent).toBe('-');
    expect(screen.getAllByRole('button', { name: 'Tonviewer' })).toHaveLength(order.length);
  });

  it('loads more addresses while the sentinel lies within 320 pixels, and stops when none are left', async () => {
    const view = await mount();
    await control(service, 'seed', {
      walletAddress: service.wallet.friendlyAddress,
      addresses: Array.from({ length: 25 }, (_, i) => ({ address: find(200 + i).address, createdAt: new Date(Date.UTC(2026, 0, 1, 0, 25 - i)).toISOString() })),
    });
    await logIn(view);
    expect(document.querySelectorAll('.address-row')).toHaveLength(10);
    expect(button('Load more')).toBeTruthy();
    const live = () => observers.filter((o) => o.live);
    expect(live()).toHaveLength(1);
    expect(live()[0].margin).toBe(SCROLL_ROOT_MARGIN);
    expect(SCROLL_ROOT_MARGIN).toBe('320px 0px');

    const inRange = (o: (typeof observers)[number]) =>
      o.callback([{ isIntersecting: true, target: o.targets[0] } as unknown as IntersectionObserverEntry], {} as IntersectionObserver);
    await act(async () => inRange(live()[0]));
    await waitFor(() => expect(document.querySelectorAll('.address-row')).toHaveLength(20));
    // A new observer for the new page; its first report finds the sentinel still in view.
    expect(live()).toHaveLength(1);
    await act(async () => inRange(live()[0]));
    await waitFor(() => expect(document.querySelectorAll('.address-row')).toHaveLength(25));
    expect(live()).toHaveLength(0);
    expect(screen.queryByRole('button', { name: 'Load more' })).toBeNull();
  });

  it('deletes a seed after the warning', async () => {
    const view = await mount();
    await logIn(view);
    const found = find(9);
    await act(async () => view.store.addFound(found));
    await waitFor(() => expect(rowOf(found.address)).toBeTruthy());
    await act(async () => fireEvent.click(within(rowOf(found.address)).getByRole('button', { name: 'Delete Seed' })));
    const dialog = screen.getByRole('dialog', { name: 'Delete Seed Phrase?' });
    expect(within(dialog).getByText(/^This action is irreversible\./)).toBeTruthy();
    await act(async () => fireEvent.click(within(dialog).getByRole('button', { name: 'Cancel' })));
    expect(screen.queryByRole('dialog', { name: 'Delete Seed Phrase?' })).toBeNull();
    await act(async () => fireEvent.click(within(rowOf(found.address)).getByRole('button', { name: 'Delete Seed' })));
    const asked = screen.getByRole('dialog', { name: 'Delete Seed Phrase?' });
    await act(async () => fireEvent.click(within(asked).getByRole('button', { name: 'Delete' })));
    expect(screen.queryByRole('dialog', { name: 'Delete Seed Phrase?' })).toBeNull();
    expect(view.screens.vault.getState().seeds).toEqual([]);
    expect(screen.getAllByRole('status')[0].textContent).toBe('Seed phrase deleted from this device.');
    await waitFor(() => expect(within(rowOf(found.address)).getByText('Seed is only on this device when generated here')).toBeTruthy());
  });

  it('shows its texts in Russian', async () => {
    const view = await mount({ language: 'ru' });
    expect(screen.getByText('Подключи кошелек через TonConnect')).toBeTruthy();
    expect(screen.getByText('Вход в приложение')).toBeTruthy();
    expect(screen.getByText('Прямой вход через TonConnect')).toBeTruthy();
    expect(screen.getByText(/^Desktop-приложение получает JWT-сессию только после подтверждения TonConnect\./)).toBeTruthy();
    await act(async () => fireEvent.click(button('Подключить кошелек')));
    await waitFor(() => expect(screen.getByText('Аккаунт кошелька')).toBeTruthy());
    await waitFor(() => expect(view.screens.account!.getState().loadingAccount).toBe(false));
    for (const text of ['Создано адресов', 'TON баланс', 'Регистрация', 'Сгенерированные адреса', 'Синхронизированных адресов пока нет.']) {
      expect(screen.getByText(text)).toBeTruthy();
    }
    expect(button('Новая генерация')).toBeTruthy();
    expect(button('Обновить')).toBeTruthy();
    expect(screen.getByRole('status').textContent).toBe('Кошелек подключен прямо в приложении.');
  });

  it('shows the reported wallet while its login is verified, with both buttons held', async () => {
    const view = await mount();
    view.library.approveOnOpen = null;
    await act(async () => fireEvent.click(button('Connect Wallet')));
    await setSwitches(service, { hang: true, paths: ['/auth/verify'] });
    await act(async () => view.library.report(service.wallet.approve(view.library.payload!, service.domain) as never));
    await waitFor(() => expect(screen.getByText(/^TonConnect: /)).toBeTruthy());
    const raw = service.wallet.rawAddress;
    expect(screen.getByText(/^TonConnect: /).textContent).toBe(`TonConnect: ${raw.slice(0, 6)}...${raw.slice(-6)}`);
    expect(button('QR / Reconnect').disabled).toBe(true);
    expect(button('Connecting').disabled).toBe(true);
  });
});

describe('the leaderboard tab', () => {
  async function openBoard(language = 'en') {
    const view = await mount({ language });
    await act(async () => fireEvent.click(screen.getByRole('tab', { name: language === 'ru' ? 'Рейтинг' : 'Leaderboard' })));
    return view;
  }

  it('without categories offers one "2 symbols" pill with the top-level leaders', async () => {
    await control(service, 'seed', { walletAddress: find(1).address, addresses: [{ address: find(2).address, lastGeneratedAt: '' }] });
    await setSwitches(service, { noCategories: true });
    await openBoard();
    await waitFor(() => expect(document.querySelectorAll('.leader-row')).toHaveLength(1));
    expect(screen.getAllByRole('tab', { name: '2 symbols' })).toHaveLength(1);
    expect(document.querySelector('.leader-current')).toBeNull();
    expect(screen.getByText('Generation Leaderboard')).toBeTruthy();
  });

  it('moves the selection to the first category when the chosen one disappears', async () => {
    await control(service, 'seed', { walletAddress: find(1).address, addresses: [{ address: find(2).address, usedSymbols: 4 }] });
    const view = await openBoard();
    await waitFor(() => expect(screen.getByRole('tab', { name: '4 symbols' })).toBeTruthy());
    expect(screen.getByRole('tab', { name: '2 symbols' }).getAttribute('aria-selected')).toBe('true');
    expect(screen.getByText('No leaderboard data yet.')).toBeTruthy();
    await act(async () => fireEvent.click(screen.getByRole('tab', { name: '4 symbols' })));
    expect(document.querySelectorAll('.leader-row')).toHaveLength(1);

    await resetService(service);
    await control(service, 'seed', { walletAddress: find(1).address, addresses: [{ address: find(2).address, usedSymbols: 3 }] });
    await act(async () => fireEvent.click(button('Refresh')));
    await waitFor(() => expect(screen.queryByRole('tab', { name: '4 symbols' })).toBeNull());
    expect(screen.getByRole('tab', { name: '2 symbols' }).getAttribute('aria-selected')).toBe('true');
    expect(view.screens.account!.getState().categories.map((c) => c.key)).toEqual(['symbols_2', 'symbols_3']);
  });

  it('opens the explorer page and copies the wallet of a row', async () => {
    const view = await openBoard();
    await control(service, 'seed', { walletAddress: find(1).address, addresses: [{ address: find(2).address }] });
    await act(async () => fireEvent.click(button('Refresh')));
    await waitFor(() => expect(document.querySelectorAll('.leader-row')).toHaveLength(1));
    const opened = vi.fn();
    vi.stubGlobal('open', opened);
    await act(async () => fireEvent.click(button('Open')));
    expect(opened).toHaveBeenCalledWith(`https://tonviewer.com/${find(1).address}`, '_blank', 'noopener,noreferrer');
    expect(view.bridge.calls).toEqual([]);
    await act(async () => fireEvent.click(button('Copy Address')));
    expect(navigator.clipboard.writeText).toHaveBeenCalledWith(find(1).address);
  });

  it('shows its texts in Russian with the Russian category labels', async () => {
    await control(service, 'seed', { walletAddress: find(1).address, addresses: [{ address: find(2).address }] });
    await openBoard('ru');
    await waitFor(() => expect(document.querySelectorAll('.leader-row')).toHaveLength(1));
    expect(screen.getByText('Лидерборд генераций')).toBeTruthy();
    expect(screen.getByText('Топ 50 кошельков по синхронизированным Corvanite адресам. Ваш кошелек выделяется цветом.')).toBeTruthy();
    expect(screen.getByRole('tab', { name: '2 символа' })).toBeTruthy();
    expect(screen.getByText(/^Последняя генерация /)).toBeTruthy();
    expect(button('Открыть')).toBeTruthy();
  });
});

describe('display helpers', () => {
  it('formats dates in the language, and "-" for none', () => {
    expect(formatDateTime('', 'en')).toBe('-');
    expect(formatDateTime(null, 'ru')).toBe('-');
    const when = '2026-03-04T05:06:00.000Z';
    expect(formatDateTime(when, 'en')).toBe(new Intl.DateTimeFormat('en-US', { dateStyle: 'medium', timeStyle: 'short' }).format(new Date(when)));
    expect(formatDateTime(when, 'ru')).toBe(new Intl.DateTimeFormat('ru-RU', { dateStyle: 'medium', timeStyle: 'short' }).format(new Date(when)));
  });

  it('keeps the first row of an address and takes local rows from the seed', () => {
    const seed = { address: 'UQB', mnemonic: [], attempts: 5, elapsedMs: 9, patternMode: 'MASK', createdAt: '2026-01-02T00:00:00Z' } as unknown as SavedSeed;
    const rows = mergeAddressRows([
      { id: 'a', address: 'UQA', pattern: '', patternMode: 'SUFFIX', usedSymbols: 1, attempts: '1', durationMs: 1, createdAt: '2026-01-01T00:00:00Z' },
      { id: 'b', address: 'UQA', pattern: '', patternMode: 'PREFIX', usedSymbols: 1, attempts: '2', durationMs: 1, createdAt: '2026-01-03T00:00:00Z' },
    ], [seed, { ...seed, attempts: 6 }]);
    expect(rows).toEqual([
      { id: 'local-UQB', address: 'UQB', patternMode: 'MASK', marker: 'local', attempts: '5', durationMs: 9, createdAt: '2026-01-02T00:00:00Z' },
      { id: 'a', address: 'UQA', patternMode: 'SUFFIX', marker: null, attempts: '1', durationMs: 1, createdAt: '2026-01-01T00:00:00Z' },
    ]);
  });
});

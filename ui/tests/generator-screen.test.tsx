// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Root, type Screens } from '../src/Root';
import { GeneratorScreenStore, bestRow } from '../src/generator/generatorScreenStore';
import { parseBenchmarkProfile } from '../src/generator/benchmarkProfile';
import { applySuggestion, cellText } from '../src/generator/poolEditing';
import { createPoolTarget, poolEntryTargets } from '../src/pattern/targets';
import { emptyMiningStats, type BenchmarkRow, type MinerConfig } from '../src/records';
import { BENCHMARK_PROFILE_KEY } from '../src/shell/preferences';
import { GeneratorStore } from '../src/store/generatorStore';
import { VaultController } from '../src/vault/vaultController';
import { VaultLayer } from '../src/vault/vaultLayer';
import { FakeBridge } from './helpers/fakeBridge';
import { FakeVaultDisk } from './helpers/fakeVaultPlugin';
import { addressEndingWith, foundRecord } from './helpers/records';

interface Rig {
  bridge: FakeBridge;
  store: GeneratorStore;
  screens: Screens;
  starts: MinerConfig[];
  prompts: string[];
  setRunning: (running: boolean) => void;
}

async function mount(options: { unlocked?: boolean; promptAnswer?: string | null; benchmark?: BenchmarkRow[] } = {}): Promise<Rig> {
  const disk = new FakeVaultDisk();
  let stats = { ...emptyMiningStats };
  const starts: MinerConfig[] = [];
  const bridge = disk.install(new FakeBridge(true))
    .answer('mining_stats', () => stats)
    .answer('found_addresses', () => [])
    .answer('init_words', (a) => (a.words as string[]).length)
    .answer('start_mining', (a) => { starts.push(a.config as MinerConfig); stats = { ...stats, running: true }; return null; })
    .answer('stop_mining', () => { stats = { ...stats, running: false }; return null; })
    .answer('set_mining_power', (a) => a.percent)
    .answer('benchmark_threads', () => options.benchmark ?? [])
    .answer('append_startup_log', () => null)
    .answer('plugin:app|version', () => '0.1.4')
    .answer('plugin:window|set_resizable', () => null)
    .answer('plugin:window|maximize', () => null)
    .answer('plugin:window|request_user_attention', () => null);
  const store = new GeneratorStore({ bridge, logicalProcessors: 8 });
  await store.initWords(Array.from({ length: 2048 }, (_, i) => `w${i}`));
  const vault = new VaultController({ vault: new VaultLayer(bridge), generator: store, reportFailure: () => {} });
  const prompts: string[] = [];
  const generatorScreen = new GeneratorScreenStore({
    generator: store, vault, processors: 8, profile: null,
    prompt: (message, value) => { prompts.push(`${message}|${value}`); return options.promptAnswer === undefined ? value : options.promptAnswer; },
  });
  const screens = { vault, generatorScreen };
  render(<Root store={store} screens={screens} bridge={bridge} />);
  await act(async () => {});
  if (options.unlocked ?? true) {
    vault.setPassphrase('correct horse battery');
    await act(() => vault.unlock());
  }
  await act(async () => fireEvent.click(screen.getByRole('tab', { name: 'Generate' })));
  return {
    bridge, store, screens, starts, prompts,
    setRunning: (running) => act(() => { stats = { ...stats, running }; store.setStats(stats); }),
  };
}

const cell = (pool: number, index: number) =>
  screen.getByLabelText(`pool ${pool} address character ${index + 1}`) as HTMLInputElement;
const typeInto = (input: HTMLInputElement, value: string) => fireEvent.change(input, { target: { value } });
const paste = (input: HTMLInputElement, text: string) =>
  fireEvent.paste(input, { clipboardData: { getData: () => text } });
const message = () => screen.queryAllByRole('status').map((n) => n.textContent).join('\n');
const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;
const understood = () => [...document.querySelectorAll('.understood li')].map((li) =>
  [li.getAttribute('data-mode'), li.querySelector('.pattern-text')?.textContent]);

beforeEach(() => {
  localStorage.clear();
  Object.defineProperty(navigator, 'hardwareConcurrency', { value: 8, configurable: true });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('the cell editor', () => {
  it('shows 48 cells in rows of 16 with U and Q fixed', async () => {
    await mount();
    const rows = document.querySelectorAll('[data-pool="1"] .cell-row');
    expect([...rows].map((r) => r.querySelectorAll('input').length)).toEqual([16, 16, 16]);
    expect(cell(1, 0).value).toBe('U');
    expect(cell(1, 1).readOnly).toBe(true);
    expect(cell(1, 2).placeholder).toBe('.');
  });

  it('typing L, O, L moves the focus on and gives one prefix target', async () => {
    await mount();
    cell(1, 2).focus();
    for (const [i, c] of [[2, 'L'], [3, 'O'], [4, 'L']] as const) {
      typeInto(cell(1, i), c);
      expect(document.activeElement).toBe(cell(1, i + 1));
    }
    expect(understood()).toEqual([['PREFIX', 'LOL']]);
    expect(screen.getByLabelText('Starts After UQ')).toHaveProperty('checked', true);
  });

  it('takes the last allowed character of the field and ignores others', async () => {
    await mount();
    typeInto(cell(1, 10), 'AB');
    expect(cell(1, 10).value).toBe('B');
    typeInto(cell(1, 11), '!');
    expect(cell(1, 11).value).toBe('');
    expect(document.activeElement).not.toBe(cell(1, 12));
  });

  it('pastes uqABC into cell 45 as A, B, C and detects a suffix; ABCDEF drops D, E, F', async () => {
    await mount();
    paste(cell(1, 45), 'uqABC');
    expect([45, 46, 47].map((i) => cell(1, i).value)).toEqual(['A', 'B', 'C']);
    expect(understood()).toEqual([['SUFFIX', 'ABC']]);
    paste(cell(1, 45), 'XYZDEF');
    expect([44, 45, 46, 47].map((i) => cell(1, i).value)).toEqual(['', 'X', 'Y', 'Z']);
  });

  it('backspace in an empty cell moves back and keeps the previous character', async () => {
    await mount();
    typeInto(cell(1, 5), 'Q');
    cell(1, 6).focus();
    fireEvent.keyDown(cell(1, 6), { key: 'Backspace' });
    expect(document.activeElement).toBe(cell(1, 5));
    expect(cell(1, 5).value).toBe('Q');
    cell(1, 2).focus();
    fireEvent.keyDown(cell(1, 2), { key: 'Backspace' });
    expect(document.activeElement).toBe(cell(1, 2));
  });

  it('keeps a chosen Contains across edits, but re-detects a chosen Ends With', async () => {
    await mount();
    typeInto(cell(1, 2), 'A');
    fireEvent.click(screen.getByLabelText('Contains'));
    typeInto(cell(1, 3), 'B');
    expect(screen.getByLabelText('Contains')).toHaveProperty('checked', true);
    fireEvent.click(screen.getByLabelText('Ends With'));
    expect(screen.getByLabelText('Ends With')).toHaveProperty('checked', true);
    typeInto(cell(1, 4), 'C');
    expect(screen.getByLabelText('Ends With')).toHaveProperty('checked', false);
    expect(understood().map((x) => x[0])).toEqual(['PREFIX', 'CONTAINS']);
  });
});

describe('pool entries and finds', () => {
  it('marks a found entry, counts what remains, and starts with the open targets only', async () => {
    const rig = await mount();
    paste(cell(1, 47), 'A');
    fireEvent.click(button('Add Target'));
    paste(cell(2, 47), 'B');
    await act(() => rig.screens.generatorScreen.start());
    expect(rig.starts[0].targets?.map((t) => t.pattern)).toEqual(['A', 'B']);
    await act(async () => rig.store.addFound(foundRecord(addressEndingWith('A'), { targetId: 'pool-1', totalTargets: 2 })));
    fireEvent.click(screen.getByRole('button', { name: 'x' }));
    const first = document.querySelector('[data-pool="1"]') as HTMLElement;
    expect(within(first).getByText('Found')).toBeTruthy();
    expect(document.querySelector('[data-pool="2"] .badge-found')).toBeNull();
    expect(document.querySelector('[data-figure="Remaining"]')?.textContent).toBe('1/2');
    await rig.setRunning(false);
    await act(() => rig.screens.generatorScreen.start());
    expect(rig.starts[1].targets?.map((t) => t.pattern)).toEqual(['B']);
  });

  it('announces a find once, with its count, and saves it in the vault', async () => {
    const rig = await mount();
    paste(cell(1, 47), 'A');
    await act(() => rig.screens.generatorScreen.start());
    const first = foundRecord(addressEndingWith('A'), { targetId: 'pool-1', totalTargets: 3, foundTargets: 2 });
    await act(async () => rig.store.addFound(first));
    expect(message()).toContain(`Address found: UQAAAA...AAAAAA (2/3).`);
    expect(screen.getByRole('dialog', { name: 'Address Found' })).toBeTruthy();
    expect(rig.screens.vault.getState().seeds.map((s) => [s.address, s.pattern, s.targetId])).toEqual([[first.address, 'A', 'pool-1']]);
    const attention = () => rig.bridge.commands().filter((c) => c === 'plugin:window|request_user_attention').length;
    expect(attention()).toBe(1);
    await act(async () => rig.store.setStats({ ...rig.store.getState().stats }));
    expect(attention()).toBe(1);
  });

  it('keeps the dialog on the first find and counts the second as new', async () => {
    const rig = await mount();
    paste(cell(1, 46), 'AB');
    await act(() => rig.screens.generatorScreen.start());
    const a = foundRecord(addressEndingWith('AB', 'C'), { totalTargets: 1 });
    const b = foundRecord(addressEndingWith('AB', 'D'), { totalTargets: 1 });
    await act(async () => rig.store.addFound(a));
    expect(message()).toContain('Address found: UQCCCC...CCCCAB.');
    await act(async () => rig.store.addFound(b));
    const dialog = screen.getByRole('dialog', { name: 'Address Found' });
    expect(within(dialog).getByText('2 found in this session')).toBeTruthy();
    expect(within(dialog).getByText('1 new')).toBeTruthy();
    expect(dialog.querySelector('[data-address]')?.getAttribute('data-address')).toBe(a.address);
    expect([...dialog.querySelectorAll('.mined')].map((n) => n.textContent).join('')).toBe('AB');
    fireEvent.click(within(dialog).getByRole('button', { name: '1. UQDDDD...DDDDAB' }));
    expect(within(dialog).queryByText('1 new')).toBeNull();
    expect(rig.screens.vault.getState().seeds.map((s) => s.address)).toEqual([b.address, a.address]);
  });

  it('opens the dialog on the find of a new search when it was left on one of an earlier search', async () => {
    const rig = await mount();
    paste(cell(1, 47), 'A');
    await act(() => rig.screens.generatorScreen.start());
    await act(async () => rig.store.addFound(foundRecord(addressEndingWith('A', 'B'))));
    await rig.setRunning(false);
    await act(() => rig.screens.generatorScreen.start());
    expect(screen.queryByRole('dialog')).toBeNull();
    const next = foundRecord(addressEndingWith('A', 'C'));
    await act(async () => rig.store.addFound(next));
    const dialog = screen.getByRole('dialog', { name: 'Address Found' });
    expect(dialog.querySelector('[data-address]')?.getAttribute('data-address')).toBe(next.address);
  });

  it('shows the seed phrase only on request, numbered, and copies it with single blanks', async () => {
    const rig = await mount();
    const writes: string[] = [];
    Object.defineProperty(navigator, 'clipboard', { value: { writeText: async (t: string) => { writes.push(t); } }, configurable: true });
    paste(cell(1, 47), 'A');
    await act(() => rig.screens.generatorScreen.start());
    const record = foundRecord(addressEndingWith('A'));
    await act(async () => rig.store.addFound(record));
    expect(document.body.textContent).not.toContain(record.mnemonic[0]);
    await act(async () => fireEvent.click(button('Show Seed Phrase')));
    const dialog = screen.getByRole('dialog', { name: 'Seed Phrase' });
    expect(screen.queryByRole('dialog', { name: 'Address Found' })).toBeNull();
    const words = [...dialog.querySelectorAll('[data-word]')].map((n) => n.textContent);
    expect(words).toEqual(record.mnemonic);
    expect(dialog.querySelector('li')?.textContent).toBe(`1 ${record.mnemonic[0]}`);
    await act(async () => fireEvent.click(within(dialog).getByRole('button', { name: 'Copy Seed Phrase' })));
    expect(writes).toEqual([record.mnemonic.join(' ')]);
    const stored = Object.keys(localStorage).map((k) => localStorage.getItem(k)).join('\n');
    expect(stored).not.toContain(record.mnemonic[0]);
    const logged = rig.bridge.calls.filter((c) => c.cmd === 'append_startup_log').map((c) => String(c.args.message)).join('\n');
    expect(logged).not.toContain(record.mnemonic[0]);
  });
});

describe('start, controls and benchmark', () => {
  it('asks for the vault before starting and for a character before that', async () => {
    const rig = await mount({ unlocked: false });
    await act(() => rig.screens.generatorScreen.start());
    expect(message()).toContain('Add at least one vanity character before starting.');
    paste(cell(1, 47), 'A');
    await act(() => rig.screens.generatorScreen.start());
    expect(screen.getByRole('tab', { name: 'Account' }).getAttribute('aria-selected')).toBe('true');
    expect(rig.starts).toEqual([]);
    expect(rig.screens.vault.getState().unlocked).toBe(false);
  });

  it('shows a plain-text refusal of start with the fixed text', async () => {
    const rig = await mount();
    rig.bridge.answer('start_mining', () => { throw 'search refused'; });
    paste(cell(1, 47), 'A');
    await act(() => rig.screens.generatorScreen.start());
    expect(message()).toContain('Unable to start search.');
  });

  it('steps the batch size by halves and doubles within 1..32768', async () => {
    await mount();
    const field = screen.getByRole('spinbutton', { name: 'Batch Size' }) as HTMLInputElement;
    fireEvent.change(field, { target: { value: '20000' } });
    fireEvent.click(button('Batch Size +'));
    expect(field.value).toBe('32768');
    expect(button('Batch Size +').disabled).toBe(true);
    fireEvent.change(field, { target: { value: '1025' } });
    fireEvent.click(button('Batch Size -'));
    expect(field.value).toBe('512');
    fireEvent.change(field, { target: { value: '1' } });
    expect(button('Batch Size -').disabled).toBe(true);
    fireEvent.change(screen.getByRole('spinbutton', { name: 'Workers' }), { target: { value: '99' } });
    expect(button('Workers +').disabled).toBe(true);
  });

  it('applies the power 140 ms after the last movement while a search runs', async () => {
    const rig = await mount();
    paste(cell(1, 47), 'A');
    await act(() => rig.screens.generatorScreen.start());
    vi.useFakeTimers();
    const slider = screen.getByRole('slider', { name: 'Generation power' });
    for (const v of ['90', '70', '50']) {
      fireEvent.change(slider, { target: { value: v } });
      await act(async () => { vi.advanceTimersByTime(100); });
    }
    expect(rig.bridge.calls.filter((c) => c.cmd === 'set_mining_power')).toEqual([]);
    await act(async () => { vi.advanceTimersByTime(40); });
    expect(rig.bridge.calls.filter((c) => c.cmd === 'set_mining_power').map((c) => c.args)).toEqual([{ percent: 50 }]);
  });

  it('takes the first of the fastest benchmark rows and saves it as the profile', async () => {
    const row = (threads: number, attemptsPerSec: number): BenchmarkRow => ({
      threads, batchSize: threads * 256, rawAttempts: 0, basicAttempts: 0, fullAttempts: 0, rawPerSec: 0, attemptsPerSec, elapsedMs: 3000,
    });
    expect(bestRow([row(1, 100), row(2, 250), row(3, 250)])?.threads).toBe(2);
    const rig = await mount({ benchmark: [row(1, 100), row(2, 250.456), row(3, 250.456)] });
    paste(cell(1, 47), 'A');
    await act(() => rig.screens.generatorScreen.benchmark());
    expect(message()).toContain('Best result: 2 workers, batch 512, 250.46/s.');
    expect((screen.getByRole('spinbutton', { name: 'Workers' }) as HTMLInputElement).value).toBe('2');
    const saved = JSON.parse(localStorage.getItem(BENCHMARK_PROFILE_KEY)!);
    expect(Object.keys(saved)).toEqual(['threads', 'batchSize', 'attemptsPerSec', 'savedAt']);
  });

  it('reads a saved profile within the machine limits, and none from bad text', () => {
    expect(parseBenchmarkProfile('{"threads":99.4,"batchSize":99999,"attemptsPerSec":-1}', 8, new Date(0)))
      .toEqual({ threads: 8, batchSize: 32768, attemptsPerSec: 0, savedAt: '1970-01-01T00:00:00.000Z' });
    expect(parseBenchmarkProfile('{"threads":"4","batchSize":1,"attemptsPerSec":1}', 8)).toBeNull();
    expect(parseBenchmarkProfile('not json', 8)).toBeNull();
  });
});

describe('templates', () => {
  it('saves up to five, then refuses; applies a saved pool', async () => {
    const rig = await mount();
    paste(cell(1, 47), 'Z');
    for (let i = 0; i < 5; i += 1) fireEvent.click(button('Save Template'));
    expect(rig.prompts[0]).toBe('Template name|Pool 1');
    expect(rig.prompts[4]).toBe('Template name|Pool 5');
    expect(screen.getByText('Templates (5/5)')).toBeTruthy();
    expect(button('Save Template').disabled).toBe(true);
    act(() => rig.screens.generatorScreen.saveTemplate());
    expect(message()).toContain('You can save up to 5 templates.');

    paste(cell(1, 40), 'Q');
    fireEvent.click(screen.getAllByRole('button', { name: 'Apply' })[0]);
    expect(message()).toContain('Template applied.');
    expect(cell(1, 40).value).toBe('');
    expect(cell(1, 47).value).toBe('Z');
    expect(rig.screens.generatorScreen.getState().form.poolTargets[0].id).toMatch(/^pool-template-\d+-0$/);
  });

  it('refuses to save while the vault is locked, and a blank name saves nothing', async () => {
    const rig = await mount({ unlocked: false, promptAnswer: '   ' });
    act(() => rig.screens.generatorScreen.saveTemplate());
    expect(message()).toContain('Unlock local vault before saving templates.');
    rig.screens.vault.setPassphrase('correct horse battery');
    await act(() => rig.screens.vault.unlock());
    act(() => rig.screens.generatorScreen.saveTemplate());
    expect(rig.screens.vault.getState().templates).toEqual([]);
  });
});

describe('applying a suggestion', () => {
  const entry = () => createPoolTarget({ id: 'pool-s' });
  const targets = (e: ReturnType<typeof entry>) => poolEntryTargets(e, 0).map((t) => [t.patternMode, t.pattern]);

  it('lays plain, wildcard, class and group patterns into cells', () => {
    const base = { visualSimilar: false, caseSensitive: false };
    expect(targets(applySuggestion(entry(), { ...base, pattern: 'LOL', mode: 'SUFFIX' }))).toEqual([['SUFFIX', 'LOL']]);
    expect(targets(applySuggestion(entry(), { ...base, pattern: 'LO*', mode: 'SUFFIX' }))[0][0]).toBe('MASK');
    expect(cellText('[lL1Ii][oO0Q]')).toBe('lo');
    expect(cellText('UQ(AI|Ai|aI)')).toBe('UQAI');
    expect(cellText('ab\nAB')).toBe('ab');
    const group = applySuggestion(entry(), { ...base, pattern: 'UQ(AI|Ai)', mode: 'PREFIX' });
    expect(targets(group)).toEqual([['PREFIX', 'AI']]);
    expect(group.caseSensitive).toBe(false);
  });
});


// State of the generator screen that outlives a tab switch (form, found and seed dialogs, last
// announced find) and the flows behind its buttons.
import type { BenchmarkRow, FoundAddress } from '../records';
import { clampInt, formatNumber, recommendedThreads, shortAddress } from '../pattern/format';
import { createPoolTarget, isActivePoolEntry, collectSearchTargets, type PoolTarget } from '../pattern/targets';
import type { PatternSuggestion } from '../estimates/suggestions';
import type { Tab } from '../shell/FrameContext';
import { pick, type Language } from '../shell/i18n';
import { writeBenchmarkProfile, type BenchmarkProfile } from '../shell/preferences';
import type { GeneratorStore } from '../store/generatorStore';
import { attributionOf } from '../vault/seedList';
import type { VaultController } from '../vault/vaultController';
import { TEMPLATE_LIMIT, copyPoolTarget, type PoolTemplate } from '../vault/vaultRecords';
import { BATCH_MAX, readBenchmarkProfile } from './benchmarkProfile';
import { attributedTarget, deriveForm, type DerivedForm, type GeneratorForm } from './derivedForm';
import {
  NO_FORMATS, applySuggestion, filledEntry, pasteIntoCell, removeEntry, toggleFormat, typeIntoCell, type FormatKey,
} from './poolEditing';

export const POWER_DELAY_MS = 140;
export const POWER_MIN = 10;
export const POWER_MAX = 100;

export interface ScreenState {
  form: GeneratorForm;
  foundDialogAddress: string | null;
  newCount: number;
  seedDialogAddress: string | null;
  /** A power change waits to be applied; meanwhile the slider shows it instead of the store's value. */
  powerPending: boolean;
}

export interface ScreenFrameHooks {
  language: () => Language;
  setMessage: (message: string | null) => void;
  setTab: (tab: Tab) => void;
  announceFound: (address: string) => Promise<void>;
}

export interface ScreenOptions {
  generator: GeneratorStore;
  vault: VaultController;
  processors?: number;
  profile?: BenchmarkProfile | null;
  now?: () => Date;
  prompt?: (message: string, value: string) => string | null;
  randomId?: () => string | null;
}

function browserProcessors(): number {
  const n = typeof navigator === 'undefined' ? 0 : navigator.hardwareConcurrency;
  return Number.isFinite(n) && n > 0 ? Math.floor(n) : 4;
}

function browserPrompt(message: string, value: string): string | null {
  return typeof window === 'undefined' || typeof window.prompt !== 'function' ? null : window.prompt(message, value);
}

function browserUuid(): string | null {
  return typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function' ? crypto.randomUUID() : null;
}

const ignore = () => {};

export class GeneratorScreenStore {
  readonly processors: number;
  readonly profile: BenchmarkProfile | null;
  private readonly generator: GeneratorStore;
  private readonly vault: VaultController;
  private readonly now: () => Date;
  private readonly prompt: (message: string, value: string) => string | null;
  private readonly randomId: () => string | null;
  private state: ScreenState;
  private readonly listeners = new Set<() => void>();
  private lastAnnounced: string | null = null;
  private lastFoundList: FoundAddress[] | null = null;
  private powerTimer: ReturnType<typeof setTimeout> | null = null;
  private frame: ScreenFrameHooks = {
    language: () => 'en', setMessage: ignore, setTab: ignore, announceFound: async () => {},
  };

  constructor(options: ScreenOptions) {
    this.generator = options.generator;
    this.vault = options.vault;
    this.processors = options.processors ?? browserProcessors();
    this.profile = options.profile === undefined ? readBenchmarkProfile(this.processors) : options.profile;
    this.now = options.now ?? (() => new Date());
    this.prompt = options.prompt ?? browserPrompt;
    this.randomId = options.randomId ?? browserUuid;
    const first = createPoolTarget({ id: 'pool-1', searchFormats: { ...NO_FORMATS } });
    const recommended = recommendedThreads(this.processors, this.processors);
    this.state = {
      form: {
        poolTargets: [first],
        activePoolTargetId: first.id,
        threads: this.profile ? Math.min(recommended, this.profile.threads) : recommended,
        batchSize: this.profile ? this.profile.batchSize : 1024,
        powerPercent: 100,
      },
      foundDialogAddress: null,
      newCount: 0,
      seedDialogAddress: null,
      powerPending: false,
    };
  }

  getState = (): ScreenState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  bindFrame(hooks: Partial<ScreenFrameHooks>): void {
    this.frame = { ...this.frame, ...hooks };
  }

  private update(patch: Partial<ScreenState>): void {
    this.state = { ...this.state, ...patch };
    for (const listener of [...this.listeners]) listener();
  }

  private setForm(patch: Partial<GeneratorForm>): void {
    this.update({ form: { ...this.state.form, ...patch } });
  }

  private get running(): boolean {
    return this.generator.getState().stats.running;
  }

  private say(en: string, ru?: string): void {
    this.frame.setMessage(ru === undefined ? en : pick(this.frame.language(), en, ru));
  }

  derived(): DerivedForm {
    return deriveForm(this.state.form, this.generator.getState().found);
  }

  // Pool entries and cells.

  private entryAt(position: number): PoolTarget | null {
    const raw = this.state.form.poolTargets[position];
    return raw ? filledEntry(raw, position) : null;
  }

  /** Answers whether a character was taken, so that the focus moves on. */
  typeCell(position: number, index: number, fieldValue: string): boolean {
    const entry = this.entryAt(position);
    if (!entry || this.running) return false;
    const result = typeIntoCell(entry, index, fieldValue);
    this.replaceAt(position, result.entry);
    return result.taken;
  }

  /** Answers the last cell written. */
  pasteCell(position: number, index: number, text: string): number {
    const entry = this.entryAt(position);
    if (!entry || this.running) return index;
    const result = pasteIntoCell(entry, index, text);
    this.replaceAt(position, result.entry);
    return result.last;
  }

  private replaceAt(position: number, next: PoolTarget): void {
    const pool = this.state.form.poolTargets.map((e, i) => (i === position ? next : e));
    this.setForm({ poolTargets: pool, activePoolTargetId: next.id });
  }

  selectEntry(position: number): void {
    const entry = this.entryAt(position);
    if (entry) this.setForm({ activePoolTargetId: entry.id });
  }

  addEntry(): void {
    if (this.running) return;
    const entry = createPoolTarget({ searchFormats: { ...NO_FORMATS } });
    this.setForm({ poolTargets: [...this.state.form.poolTargets, entry], activePoolTargetId: entry.id });
  }

  removeEntryAt(position: number): void {
    if (this.running) return;
    const { pool, activeId } = removeEntry(this.derived().pool, position);
    this.setForm({ poolTargets: pool, activePoolTargetId: activeId });
  }

  private changeActive(change: (entry: PoolTarget) => PoolTarget): void {
    if (this.running) return;
    const { active, activeIndex } = this.derived();
    if (!active) return;
    this.replaceAt(activeIndex, change(active));
  }

  setFormat(key: FormatKey, on: boolean): void {
    this.changeActive((e) => toggleFormat(e, key, on));
  }

  setIgnoreCase(ignoreCase: boolean): void {
    this.changeActive((e) => ({ ...e, caseSensitive: !ignoreCase }));
  }

  setVisualSimilar(on: boolean): void {
    this.changeActive((e) => ({ ...e, visualSimilar: on }));
  }

  applySuggestion(suggestion: PatternSuggestion): void {
    this.changeActive((e) => applySuggestion(e, suggestion));
  }

  // Workers, batch and power.

  setThreads(value: number): void {
    if (this.running) return;
    this.setForm({ threads: clampInt(value, 1, this.processors) });
  }

  setBatchSize(value: number): void {
    if (this.running) return;
    this.setForm({ batchSize: clampInt(value, 1, BATCH_MAX) });
  }

  setPower(value: number): void {
    const percent = clampInt(value, POWER_MIN, POWER_MAX);
    if (this.powerTimer !== null) clearTimeout(this.powerTimer);
    this.powerTimer = null;
    if (!this.running) {
      this.update({ form: { ...this.state.form, powerPercent: percent }, powerPending: false });
      return;
    }
    this.update({ form: { ...this.state.form, powerPercent: percent }, powerPending: true });
    this.powerTimer = setTimeout(() => {
      this.powerTimer = null;
      this.generator.setPowerPercent(percent)
        .catch((failure: unknown) => {
          this.say(failure instanceof Error ? failure.message : 'Unable to update generation power.');
        })
        .finally(() => {
          if (this.powerTimer === null) this.update({ powerPending: false });
        });
    }, POWER_DELAY_MS);
  }

  // Start, benchmark.

  async start(): Promise<void> {
    const d = this.derived();
    if (!d.ready) {
      if (d.allTargets.length === 0) this.say('Add at least one vanity character before starting.', 'Добавь хотя бы один символ для поиска.');
      else this.say('The address pattern is invalid. Check characters, brackets, and mask positions.', 'Шаблон адреса содержит ошибку. Проверь символы, скобки и маску.');
      return;
    }
    if (!this.vault.getState().unlocked) {
      this.say('Create or unlock the local vault in Account first.', 'Сначала создай или открой локальный vault в разделе Account.');
      this.frame.setTab('account');
      return;
    }
    this.say('Search started. Local workers are warming up.', 'Поиск запущен. Локальные потоки прогреваются.');
    try {
      await this.generator.start(d.startConfig);
      await this.generator.refreshStats();
    } catch (failure) {
      if (failure instanceof Error) {
        this.say(`Unable to start search: ${failure.message}`, `Не удалось запустить поиск: ${failure.message}`);
      } else {
        this.say('Unable to start search.', 'Не удалось запустить поиск.');
      }
    }
  }

  async benchmark(): Promise<void> {
    const d = this.derived();
    if (!d.ready) {
      this.say(d.allTargets.length === 0 ? 'Enter at least one vanity character before benchmark.' : 'Pattern is invalid.');
      return;
    }
    this.say(
      'Benchmarking performance profiles. The app will use the fastest result.',
      'Проверяю профили производительности. Приложение выберет самый быстрый результат.',
    );
    const rows = await this.generator.runBenchmark(d.startConfig);
    const best = bestRow(rows);
    if (!best) return;
    this.setForm({ threads: best.threads, batchSize: best.batchSize });
    writeBenchmarkProfile({ threads: best.threads, batchSize: best.batchSize, attemptsPerSec: best.attemptsPerSec }, this.now());
    this.say(`Best result: ${best.threads} workers, batch ${best.batchSize}, ${formatNumber(best.attemptsPerSec, 2)}/s.`);
  }

  // Templates.

  saveTemplate(): void {
    const { templates, unlocked } = this.vault.getState();
    if (!unlocked) {
      this.say('Unlock local vault before saving templates.');
      return;
    }
    if (templates.length >= TEMPLATE_LIMIT) {
      this.say(`You can save up to ${TEMPLATE_LIMIT} templates.`, `Можно сохранить максимум ${TEMPLATE_LIMIT} шаблонов.`);
      return;
    }
    const answer = this.prompt('Template name', `Pool ${templates.length + 1}`);
    const name = answer?.trim();
    if (!name) return;
    const at = this.now();
    const template: PoolTemplate = {
      id: this.randomId() ?? `template-${at.getTime()}`,
      name,
      targets: this.derived().pool.map(copyPoolTarget),
      createdAt: at.toISOString(),
      updatedAt: at.toISOString(),
    };
    this.vault.setTemplates([template, ...templates]);
  }

  renameTemplate(id: string): void {
    const { templates } = this.vault.getState();
    const template = templates.find((t) => t.id === id);
    if (!template) return;
    const name = this.prompt('Template name', template.name)?.trim();
    if (!name) return;
    const updatedAt = this.now().toISOString();
    this.vault.setTemplates(templates.map((t) => (t.id === id ? { ...t, name, updatedAt } : t)));
  }

  deleteTemplate(id: string): void {
    this.vault.setTemplates(this.vault.getState().templates.filter((t) => t.id !== id));
  }

  applyTemplate(id: string): void {
    if (this.running) return;
    const template = this.vault.getState().templates.find((t) => t.id === id);
    if (!template) return;
    const entries = (Array.isArray(template.targets) ? template.targets : []).map(filledEntry);
    if (!entries.some(isActivePoolEntry) || collectSearchTargets(entries).length === 0) {
      this.say('This template has no active targets.', 'В шаблоне нет активных целей.');
      return;
    }
    const stamp = this.now().getTime();
    const pool = entries.map((e, i) => createPoolTarget({
      id: `pool-template-${stamp}-${i}`,
      input: e.input,
      searchFormats: { ...e.searchFormats },
      containsManuallyEnabled: e.containsManuallyEnabled,
      caseSensitive: e.caseSensitive,
      visualSimilar: e.visualSimilar,
    }));
    this.setForm({ poolTargets: pool, activePoolTargetId: pool[0].id });
    this.say('Template applied.', 'Шаблон применен.');
  }

  // Finds and their dialogs.

  /** Runs on every change of the store's found list. */
  onFoundList(found: FoundAddress[]): void {
    if (found === this.lastFoundList) return;
    this.lastFoundList = found;
    if (found.length === 0) return;
    const { allTargets } = this.derived();
    this.vault.saveFinds(found, (record) => attributionOf(attributedTarget(record, allTargets), record));
    const first = found[0];
    if (first.address === this.lastAnnounced) return;
    this.lastAnnounced = first.address;
    const total = first.totalTargets ?? 1;
    const count = total > 1 ? ` (${first.foundTargets ?? 1}/${total})` : '';
    this.say(`Address found: ${shortAddress(first.address)}${count}.`);
    // A dialog left on a record of an earlier search shows nothing any more; the new find takes it.
    const shown = this.state.foundDialogAddress;
    const shownLive = shown !== null && found.some((f) => f.address === shown);
    if (shownLive && shown !== first.address) this.update({ newCount: this.state.newCount + 1 });
    else this.update({ foundDialogAddress: first.address, newCount: 0 });
    void this.frame.announceFound(first.address).catch(ignore);
  }

  showFound(address: string): void {
    this.update({ foundDialogAddress: address, newCount: 0 });
  }

  closeFoundDialog(): void {
    this.update({ foundDialogAddress: null, newCount: 0 });
  }

  openSeedDialog(address: string): void {
    this.update({ foundDialogAddress: null, newCount: 0, seedDialogAddress: address });
  }

  closeSeedDialog(): void {
    this.update({ seedDialogAddress: null });
  }

  /** After a seed is deleted, a seed dialog on that address closes. */
  forgetSeed(address: string): void {
    if (this.state.seedDialogAddress === address) this.update({ seedDialogAddress: null });
  }
}

/** The fastest row; of equal rates the first one. */
export function bestRow(rows: BenchmarkRow[]): BenchmarkRow | null {
  let best: BenchmarkRow | null = null;
  for (const row of rows) {
    if (best === null || row.attemptsPerSec > best.attemptsPerSec) best = row;
  }
  return best;
}

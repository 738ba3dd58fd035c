// The vault state of the application frame and the flows behind its cards and dialogs.
import type { FoundAddress } from '../records';
import type { Tab } from '../shell/FrameContext';
import { pick, type Language } from '../shell/i18n';
import { LEGACY_SEEDS_KEY, LEGACY_TOKEN_KEY, LEGACY_WALLET_KEY } from '../shell/preferences';
import type { GeneratorStore } from '../store/generatorStore';
import { SessionTokens } from './sessionToken';
import { addFinds, mergeSeedLists, parseLegacySeeds, type Attribution } from './seedList';
import { VaultLayer } from './vaultLayer';
import { validateNewVaultPassword } from './vaultPassword';
import {
  SEEDS_RECORD, TEMPLATES_RECORD, TEMPLATE_LIMIT, TOKEN_RECORD, WALLET_RECORD,
  type PoolTemplate, type SavedSeed,
} from './vaultRecords';

export interface VaultState {
  unlocked: boolean;
  /** Null until the first presence check has answered. */
  exists: boolean | null;
  passphrase: string;
  seeds: SavedSeed[];
  templates: PoolTemplate[];
  wallet: string | null;
  unlocking: boolean;
  resetting: boolean;
  changingPassword: boolean;
  changeDialogOpen: boolean;
  deleteDialogOpen: boolean;
  newPassword: string;
  repeatPassword: string;
}

/** What the flows need from the frame they run in. */
export interface FrameHooks {
  language: () => Language;
  setMessage: (message: string | null) => void;
  setTab: (tab: Tab) => void;
  /** Clears the account summary and address list that the account screens hold. */
  clearAccount: () => void;
}

export interface VaultControllerOptions {
  vault?: VaultLayer;
  tokens?: SessionTokens;
  generator: GeneratorStore;
  storage?: Pick<Storage, 'getItem' | 'removeItem'> | null;
  now?: () => Date;
  /** Where a write that nobody waits for reports its failure. */
  reportFailure?: (failure: unknown) => void;
}

function messageOf(failure: unknown): string | null {
  if (failure instanceof Error) return failure.message || null;
  if (typeof failure === 'string') return failure || null;
  return null;
}

function browserStorage(): Pick<Storage, 'getItem' | 'removeItem'> | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

const ignore = () => {};

export const initialVaultState: Readonly<VaultState> = Object.freeze({
  unlocked: false,
  exists: null,
  passphrase: '',
  seeds: [],
  templates: [],
  wallet: null,
  unlocking: false,
  resetting: false,
  changingPassword: false,
  changeDialogOpen: false,
  deleteDialogOpen: false,
  newPassword: '',
  repeatPassword: '',
});

export class VaultController {
  readonly vault: VaultLayer;
  readonly tokens: SessionTokens;
  private readonly generator: GeneratorStore;
  private readonly storage: Pick<Storage, 'getItem' | 'removeItem'> | null;
  private readonly now: () => Date;
  private readonly reportFailure: (failure: unknown) => void;
  private state: VaultState = { ...initialVaultState };
  private readonly listeners = new Set<() => void>();
  /** Seeds of finds whose write failed; they join the list at the next unlock. */
  private unsaved: SavedSeed[] = [];
  private frame: FrameHooks = {
    language: () => 'en',
    setMessage: ignore,
    setTab: ignore,
    clearAccount: ignore,
  };

  constructor(options: VaultControllerOptions) {
    this.vault = options.vault ?? new VaultLayer();
    this.tokens = options.tokens ?? new SessionTokens(this.vault);
    this.generator = options.generator;
    this.storage = options.storage === undefined ? browserStorage() : options.storage;
    this.now = options.now ?? (() => new Date());
    this.reportFailure = options.reportFailure ?? ((failure) => { void Promise.reject(failure); });
  }

  getState = (): VaultState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private update(patch: Partial<VaultState>): void {
    this.state = { ...this.state, ...patch };
    for (const listener of [...this.listeners]) listener();
  }

  bindFrame(hooks: Partial<FrameHooks>): void {
    this.frame = { ...this.frame, ...hooks };
  }

  private say(en: string, ru?: string): void {
    this.frame.setMessage(ru === undefined ? en : pick(this.frame.language(), en, ru));
  }

  private removeLocal(key: string): void {
    try {
      this.storage?.removeItem(key);
    } catch {
      // Storage disabled: nothing is kept there either.
    }
  }

  private readLocal(key: string): string | null {
    try {
      return this.storage?.getItem(key) ?? null;
    } catch {
      return null;
    }
  }

  /** At load: drop the old plain token and learn whether a vault file exists. */
  async start(): Promise<void> {
    this.removeLocal(LEGACY_TOKEN_KEY);
    const exists = await this.vault.checkVaultExists();
    if (this.state.exists === null) this.update({ exists });
  }

  setPassphrase(passphrase: string): void {
    this.update({ passphrase });
  }

  setWallet(wallet: string | null): void {
    this.update({ wallet });
  }

  private async stopSearch(): Promise<void> {
    if (!this.generator.getState().stats.running) return;
    await this.generator.stop().catch(ignore);
  }

  private async readList<T>(key: string, fallback: T[]): Promise<T[]> {
    const value = await this.vault.readVaultJson<unknown>(key, fallback);
    return Array.isArray(value) ? (value as T[]) : fallback;
  }

  async unlock(): Promise<void> {
    if (this.state.unlocking) return;
    const existedBefore = this.state.exists === true;
    this.update({ unlocking: true });
    try {
      await this.vault.unlockVault(this.state.passphrase);

      const recorded = (await this.vault.readVaultText(WALLET_RECORD))?.trim() || null;
      const wallet = recorded ?? this.state.wallet;
      const legacyWallet = this.readLocal(LEGACY_WALLET_KEY)?.trim() || null;
      const token = await this.tokens.getSessionToken();
      if (legacyWallet && !wallet) await this.vault.writeVaultText(WALLET_RECORD, legacyWallet);
      if (!token && (wallet || legacyWallet)) await this.vault.removeVaultRecord(WALLET_RECORD);
      this.removeLocal(LEGACY_WALLET_KEY);
      const shownWallet = token ? wallet ?? legacyWallet : null;

      const stored = await this.readList<SavedSeed>(SEEDS_RECORD, []);
      const legacy = parseLegacySeeds(this.readLocal(LEGACY_SEEDS_KEY));
      let seeds = mergeSeedLists(stored, legacy);
      let changed = legacy.length > 0 || seeds.length !== stored.length;
      const carried = this.unsaved.filter((s) => !seeds.some((k) => k.address === s.address));
      if (carried.length > 0) {
        seeds = mergeSeedLists(seeds, carried);
        changed = true;
      }
      if (changed) await this.vault.writeVaultJson(SEEDS_RECORD, seeds);
      this.unsaved = [];
      if (legacy.length > 0) this.removeLocal(LEGACY_SEEDS_KEY);

      const templates = (await this.readList<PoolTemplate>(TEMPLATES_RECORD, [])).slice(0, TEMPLATE_LIMIT);

      this.update({ wallet: shownWallet, seeds, templates, unlocked: true, exists: true, passphrase: '' });
      if (shownWallet) this.say('Local vault unlocked.');
      else if (existedBefore) this.say('Local vault unlocked. Connect wallet in the app.');
      else this.say('Local vault created. Connect wallet in the app.');
    } catch (failure) {
      // An unlock that failed half-way leaves nothing open behind a locked card.
      if (this.vault.isOpen) await this.vault.lockVault().catch(ignore);
      this.update({ unlocked: false });
      this.say(messageOf(failure) ?? 'Unable to unlock local vault.');
    } finally {
      this.update({ unlocking: false });
    }
  }

  private clearShown(): Partial<VaultState> {
    this.frame.clearAccount();
    return { wallet: null, seeds: [], templates: [] };
  }

  async lock(): Promise<void> {
    await this.stopSearch();
    this.tokens.forgetSessionToken();
    await this.vault.lockVault().catch(ignore);
    this.update({ ...this.clearShown(), unlocked: false });
    this.say('Local vault locked.', 'Локальный vault заблокирован.');
    this.frame.setTab('account');
  }

  openDeleteDialog(): void {
    this.update({ deleteDialogOpen: true });
  }

  closeDeleteDialog(): void {
    if (this.state.resetting) return;
    this.update({ deleteDialogOpen: false });
  }

  async reset(): Promise<void> {
    if (this.state.resetting) return;
    this.update({ resetting: true });
    try {
      await this.stopSearch();
      await this.vault.resetVault();
      this.tokens.forgetSessionToken();
      this.removeLocal(LEGACY_WALLET_KEY);
      this.removeLocal(LEGACY_SEEDS_KEY);
      this.unsaved = [];
      this.update({
        ...this.clearShown(), unlocked: false, exists: false, passphrase: '', deleteDialogOpen: false,
      });
      this.say('Local vault was reset. Create a new passphrase now.', 'Локальный vault сброшен. Теперь задай новый пароль.');
    } catch (failure) {
      this.say(messageOf(failure) ?? 'Unable to reset local vault.');
    } finally {
      this.update({ resetting: false });
    }
  }

  openChangeDialog(): void {
    this.update({ changeDialogOpen: true });
  }

  closeChangeDialog(): void {
    if (this.state.changingPassword) return;
    this.update({ changeDialogOpen: false, newPassword: '', repeatPassword: '' });
  }

  setNewPassword(newPassword: string, repeatPassword: string): void {
    this.update({ newPassword, repeatPassword });
  }

  async changePassword(): Promise<void> {
    if (this.state.changingPassword) return;
    if (!this.state.unlocked) {
      this.say('Unlock the local vault first.', 'Сначала открой локальный vault.');
      return;
    }
    const check = validateNewVaultPassword(this.state.newPassword, this.state.repeatPassword);
    if (!check.valid) {
      this.say(check.en, check.ru);
      return;
    }
    this.update({ changingPassword: true });
    let backedUp = false;
    try {
      const wallet = (await this.vault.readVaultText(WALLET_RECORD))?.trim() || null;
      const token = await this.vault.readVaultText(TOKEN_RECORD);
      const seeds = await this.readList<SavedSeed>(SEEDS_RECORD, this.state.seeds);
      const templates = await this.readList<PoolTemplate>(TEMPLATES_RECORD, this.state.templates);

      backedUp = await this.vault.backupVault();
      await this.vault.resetVault();
      this.tokens.forgetSessionToken();
      await this.vault.unlockVault(check.passphrase);

      await this.vault.writeVaultText(WALLET_RECORD, wallet);
      await this.vault.writeVaultText(TOKEN_RECORD, token);
      await this.vault.writeVaultJson(SEEDS_RECORD, seeds);
      await this.vault.writeVaultJson(TEMPLATES_RECORD, templates);
      await this.vault.clearVaultBackup().catch(ignore);

      this.update({
        wallet: wallet ?? this.state.wallet, seeds, templates, unlocked: true, exists: true,
        changeDialogOpen: false, newPassword: '', repeatPassword: '',
      });
      this.say(
        'Vault password changed. Seed phrases stayed in the local vault.',
        'Пароль vault изменен. Seed-фразы остались в локальном vault.',
      );
    } catch (failure) {
      this.tokens.forgetSessionToken();
      await this.vault.lockVault().catch(ignore);
      if (backedUp) await this.vault.restoreVaultBackup().catch(ignore);
      const exists = backedUp ? true : await this.vault.checkVaultExists();
      this.update({ ...this.clearShown(), unlocked: false, exists, passphrase: '' });
      this.frame.setTab('account');
      const text = messageOf(failure);
      if (text) {
        this.say(
          `${text} The old vault was restored from backup. Unlock it with the old password.`,
          `${text} Старый vault восстановлен из backup. Открой его старым паролем.`,
        );
      } else {
        this.say(
          'Unable to change password. The old vault was restored from backup.',
          'Не удалось изменить пароль. Старый vault восстановлен из backup.',
        );
      }
    } finally {
      this.update({ changingPassword: false });
    }
  }

  private writeInBackground(write: Promise<void>, onFailure?: () => void): void {
    write.catch((failure: unknown) => {
      onFailure?.();
      this.reportFailure(failure);
    });
  }

  /** Keeps every find not yet saved; answers the seeds that were added. */
  saveFinds(finds: FoundAddress[], attribute: (found: FoundAddress) => Attribution): SavedSeed[] {
    const next = addFinds(this.state.seeds, finds, attribute, this.now());
    if (next === null) return [];
    const known = new Set(this.state.seeds.map((s) => s.address));
    const added = next.filter((s) => !known.has(s.address));
    this.update({ seeds: next });
    this.writeInBackground(this.vault.writeVaultJson(SEEDS_RECORD, next), () => {
      for (const seed of added) {
        if (!this.unsaved.some((s) => s.address === seed.address)) this.unsaved.push(seed);
      }
    });
    return added;
  }

  /** Merges the given keys into the seed of that address, as a sync result does. */
  updateSeed(address: string, patch: Partial<SavedSeed>, dropKeys: Array<keyof SavedSeed> = []): void {
    const seeds = this.state.seeds.map((seed) => {
      if (seed.address !== address) return seed;
      const merged: SavedSeed = { ...seed, ...patch };
      for (const key of dropKeys) delete merged[key];
      return merged;
    });
    this.update({ seeds });
    this.writeInBackground(this.vault.writeVaultJson(SEEDS_RECORD, seeds));
  }

  async deleteSeed(address: string): Promise<void> {
    const seeds = this.state.seeds.filter((seed) => seed.address !== address);
    this.update({ seeds });
    await this.vault.writeVaultJson(SEEDS_RECORD, seeds);
    this.say('Seed phrase deleted from this device.', 'Сид-фраза удалена с этого устройства.');
  }

  setTemplates(templates: PoolTemplate[]): void {
    const kept = templates.slice(0, TEMPLATE_LIMIT);
    this.update({ templates: kept });
    this.writeInBackground(this.vault.writeVaultJson(TEMPLATES_RECORD, kept));
  }
}

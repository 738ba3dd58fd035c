// The interface's side of the local vault: one snapshot file of the vault plugin, one client in it,
// and text records in that client's store. Outside the desktop shell an in-memory map stands in.
import { desktopBridge, type Bridge } from '../bridge';
import { PASSPHRASE_MINIMUM, VAULT_CLIENT, VAULT_FILE_NAME } from './vaultRecords';

export const PASSPHRASE_TOO_SHORT = 'Use at least 12 characters for the local vault passphrase.';
export const VAULT_LOCKED = 'Unlock the local vault first.';

/** The framework's number for the app data base directory. */
export const APP_DATA_DIRECTORY = 14;

const encoder = new TextEncoder();
const decoder = new TextDecoder('utf-8');

function toByteArray(text: string): number[] {
  return Array.from(encoder.encode(text));
}

function fromByteArray(bytes: unknown): string | null {
  if (bytes === null || bytes === undefined) return null;
  if (Array.isArray(bytes)) return decoder.decode(Uint8Array.from(bytes as number[]));
  if (bytes instanceof Uint8Array) return decoder.decode(bytes);
  throw new Error('The vault answered a record that is not a list of bytes.');
}

const ignore = () => {};

export class VaultLayer {
  private readonly bridge: Bridge;
  private snapshotPath: string | null = null;
  private clientOpen = false;
  private memoryOpen = false;
  private readonly memory = new Map<string, string>();

  constructor(bridge: Bridge = desktopBridge) {
    this.bridge = bridge;
  }

  private get native(): boolean {
    return this.bridge.isDesktopShell();
  }

  get isOpen(): boolean {
    return this.native ? this.clientOpen && this.snapshotPath !== null : this.memoryOpen;
  }

  async checkVaultExists(): Promise<boolean> {
    if (!this.native) return this.memory.size > 0;
    try {
      return (await this.bridge.invoke<boolean>('secure_vault_exists')) === true;
    } catch {
      return false;
    }
  }

  private async vaultPath(): Promise<string> {
    const base = await this.bridge.invoke<string>('plugin:path|resolve_directory', { directory: APP_DATA_DIRECTORY });
    return this.bridge.invoke<string>('plugin:path|join', { paths: [base, VAULT_FILE_NAME] });
  }

  async unlockVault(passphrase: string): Promise<void> {
    const password = passphrase.trim();
    if (password.length < PASSPHRASE_MINIMUM) throw new Error(PASSPHRASE_TOO_SHORT);
    if (!this.native) {
      this.memoryOpen = true;
      return;
    }
    const snapshotPath = await this.vaultPath();
    await this.bridge.invoke('plugin:vault|initialize', { snapshotPath, password });
    try {
      await this.bridge.invoke('plugin:vault|load_client', { snapshotPath, client: VAULT_CLIENT });
    } catch {
      // A new snapshot has no client yet: make it and write the file at once, so the vault exists.
      await this.bridge.invoke('plugin:vault|create_client', { snapshotPath, client: VAULT_CLIENT });
      await this.bridge.invoke('plugin:vault|save', { snapshotPath });
    }
    this.snapshotPath = snapshotPath;
    this.clientOpen = true;
  }

  async lockVault(): Promise<void> {
    const snapshotPath = this.snapshotPath;
    this.clientOpen = false;
    this.snapshotPath = null;
    this.memoryOpen = false;
    this.memory.clear();
    if (snapshotPath !== null && this.native) {
      await this.bridge.invoke('plugin:vault|destroy', { snapshotPath }).catch(ignore);
    }
  }

  private openPath(): string {
    if (!this.isOpen || this.snapshotPath === null) throw new Error(VAULT_LOCKED);
    return this.snapshotPath;
  }

  async readVaultText(key: string): Promise<string | null> {
    if (!this.native) {
      if (!this.memoryOpen) throw new Error(VAULT_LOCKED);
      return this.memory.get(key) ?? null;
    }
    const snapshotPath = this.openPath();
    const bytes = await this.bridge.invoke('plugin:vault|get_store_record', { snapshotPath, client: VAULT_CLIENT, key });
    return fromByteArray(bytes);
  }

  async writeVaultText(key: string, text: string | null): Promise<void> {
    if (!this.native) {
      if (!this.memoryOpen) throw new Error(VAULT_LOCKED);
      if (text === null) this.memory.delete(key);
      else this.memory.set(key, text);
      return;
    }
    const snapshotPath = this.openPath();
    if (text === null) {
      await this.bridge.invoke('plugin:vault|remove_store_record', { snapshotPath, client: VAULT_CLIENT, key });
    } else {
      await this.bridge.invoke('plugin:vault|save_store_record', {
        snapshotPath, client: VAULT_CLIENT, key, value: toByteArray(text),
      });
    }
    await this.bridge.invoke('plugin:vault|save', { snapshotPath });
  }

  removeVaultRecord(key: string): Promise<void> {
    return this.writeVaultText(key, null);
  }

  async readVaultJson<T>(key: string, fallback: T): Promise<T> {
    const text = await this.readVaultText(key);
    if (text === null) return fallback;
    try {
      return JSON.parse(text) as T;
    } catch {
      return fallback;
    }
  }

  writeVaultJson(key: string, value: unknown): Promise<void> {
    return this.writeVaultText(key, JSON.stringify(value));
  }

  async backupVault(): Promise<boolean> {
    if (!this.native) return false;
    return (await this.bridge.invoke<boolean>('backup_secure_vault')) === true;
  }

  async restoreVaultBackup(): Promise<boolean> {
    await this.lockVault().catch(ignore);
    if (!this.native) return false;
    return (await this.bridge.invoke<boolean>('restore_secure_vault_backup')) === true;
  }

  async clearVaultBackup(): Promise<void> {
    if (!this.native) return;
    await this.bridge.invoke('clear_secure_vault_backup');
  }

  async resetVault(): Promise<void> {
    await this.lockVault().catch(ignore);
    this.memory.clear();
    if (!this.native) return;
    await this.bridge.invoke('reset_secure_vault');
  }
}

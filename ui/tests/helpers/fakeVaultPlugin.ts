// A stand-in for the vault plugin and the native vault file commands over an in-memory disk.
import { FakeBridge } from './fakeBridge';

type Store = Map<string, number[]>;
interface Snapshot { password: string; clients: Map<string, Store> }

const APP_DATA = '/appdata';
export const VAULT_PATH = `${APP_DATA}/corvanite.vault`;

function copy(s: Snapshot): Snapshot {
  return {
    password: s.password,
    clients: new Map([...s.clients].map(([name, store]) => [name, new Map([...store].map(([k, v]) => [k, [...v]]))])),
  };
}

export class FakeVaultDisk {
  vault: Snapshot | null = null;
  backup: Snapshot | null = null;
  loaded = new Map<string, Snapshot>();
  /** Commands that fail from now on, with the text they fail with. */
  readonly failing = new Map<string, string>();
  /** A save that fails once a given number of saves have passed. */
  failSaveAfter: number | null = null;
  saves = 0;

  record(client: string, key: string): string | null {
    const bytes = this.vault?.clients.get(client)?.get(key);
    return bytes ? new TextDecoder().decode(Uint8Array.from(bytes)) : null;
  }

  install(bridge: FakeBridge): FakeBridge {
    const guard = (cmd: string, fn: (args: Record<string, unknown>) => unknown) =>
      bridge.answer(cmd, (args) => {
        const failure = this.failing.get(cmd);
        if (failure !== undefined) throw failure;
        return fn(args);
      });
    const snapshot = (args: Record<string, unknown>) => {
      const s = this.loaded.get(args.snapshotPath as string);
      if (!s) throw 'snapshot not loaded';
      return s;
    };
    const store = (args: Record<string, unknown>) => {
      const c = snapshot(args).clients.get(args.client as string);
      if (!c) throw 'client not loaded';
      return c;
    };
    guard('plugin:path|resolve_directory', (args) => {
      if (args.directory !== 14) throw 'unexpected base directory';
      return APP_DATA;
    });
    guard('plugin:path|join', (args) => (args.paths as string[]).join('/'));
    guard('plugin:vault|initialize', (args) => {
      if (args.snapshotPath !== VAULT_PATH) throw 'unexpected snapshot path';
      if (this.vault && this.vault.password !== args.password) throw 'invalid vault password';
      this.loaded.set(VAULT_PATH, this.vault ? copy(this.vault) : { password: args.password as string, clients: new Map() });
      return null;
    });
    guard('plugin:vault|load_client', (args) => {
      store(args);
      return null;
    });
    guard('plugin:vault|create_client', (args) => {
      snapshot(args).clients.set(args.client as string, new Map());
      return null;
    });
    guard('plugin:vault|save', (args) => {
      if (this.failSaveAfter !== null && this.saves >= this.failSaveAfter) throw 'disk full';
      this.saves += 1;
      this.vault = copy(snapshot(args));
      return null;
    });
    guard('plugin:vault|get_store_record', (args) => store(args).get(args.key as string) ?? null);
    guard('plugin:vault|save_store_record', (args) => {
      if ('lifetime' in args) throw 'no lifetime expected';
      store(args).set(args.key as string, args.value as number[]);
      return null;
    });
    guard('plugin:vault|remove_store_record', (args) => {
      store(args).delete(args.key as string);
      return null;
    });
    guard('plugin:vault|destroy', (args) => {
      const s = this.loaded.get(args.snapshotPath as string);
      if (s) this.vault = copy(s);
      this.loaded.delete(args.snapshotPath as string);
      return null;
    });
    guard('secure_vault_exists', () => this.vault !== null);
    guard('backup_secure_vault', () => {
      if (!this.vault) return false;
      this.backup = copy(this.vault);
      return true;
    });
    guard('restore_secure_vault_backup', () => {
      if (!this.backup) return false;
      this.vault = this.backup;
      this.backup = null;
      return true;
    });
    guard('clear_secure_vault_backup', () => {
      this.backup = null;
      return null;
    });
    guard('reset_secure_vault', () => {
      this.vault = null;
      return null;
    });
    return bridge;
  }
}

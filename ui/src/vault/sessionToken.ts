// The account session token: kept in the vault, cached for the page's life.
import type { VaultLayer } from './vaultLayer';
import { TOKEN_RECORD } from './vaultRecords';

const LOCKED_FAILURE = /unlock the local vault/i;

function failureText(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}

export class SessionTokens {
  private cached: string | null = null;

  constructor(private readonly vault: VaultLayer) {}

  /** The cached token, else the vault's record; a locked vault gives none. */
  async getSessionToken(): Promise<string | null> {
    if (this.cached !== null) return this.cached;
    try {
      const token = await this.vault.readVaultText(TOKEN_RECORD);
      this.cached = token && token.length > 0 ? token : null;
      return this.cached;
    } catch (failure) {
      if (LOCKED_FAILURE.test(failureText(failure))) return null;
      throw failure;
    }
  }

  /** Caches the token and writes or removes its record; clearing while locked only drops the cache. */
  async setSessionToken(token: string | null): Promise<void> {
    this.cached = token;
    try {
      await this.vault.writeVaultText(TOKEN_RECORD, token);
    } catch (failure) {
      if (token === null && LOCKED_FAILURE.test(failureText(failure))) return;
      throw failure;
    }
  }

  forgetSessionToken(): void {
    this.cached = null;
  }
}

// A TON Connect library stand-in: the wallet it reports is set by the test, or by "approving" in the
// selection dialog with the local service's test wallet over the current ton_proof payload.
import type { ConnectRequestParameters, TonConnectLike, TonWallet } from '../../src/account/tonConnect';
import type { AccountService } from './accountService';

export class FakeTonConnect implements TonConnectLike {
  wallet: TonWallet | null = null;
  connectionRestored: Promise<boolean> = Promise.resolve(false);
  parameters: ConnectRequestParameters = null;
  readonly parameterHistory: ConnectRequestParameters[] = [];
  modalOpened = 0;
  disconnected = 0;
  /** When set, opening the dialog approves the login with the service's test wallet. */
  approveOnOpen: AccountService | null = null;
  private readonly listeners = new Set<(wallet: TonWallet | null) => void>();

  onStatusChange(callback: (wallet: TonWallet | null) => void): () => void {
    this.listeners.add(callback);
    return () => this.listeners.delete(callback);
  }

  get subscribers(): number {
    return this.listeners.size;
  }

  setConnectRequestParameters(parameters: ConnectRequestParameters): void {
    this.parameters = parameters;
    this.parameterHistory.push(parameters);
  }

  /** The ton_proof payload the next approval signs. */
  get payload(): string | null {
    return this.parameters?.state === 'ready' ? this.parameters.value.tonProof : null;
  }

  async openModal(): Promise<void> {
    this.modalOpened += 1;
    const service = this.approveOnOpen;
    if (service && this.payload) {
      const approved = service.wallet.approve(this.payload, service.domain) as TonWallet;
      setTimeout(() => this.report(approved), 0);
    }
  }

  async disconnect(): Promise<void> {
    this.disconnected += 1;
    this.report(null);
  }

  report(wallet: TonWallet | null): void {
    this.wallet = wallet;
    for (const listener of [...this.listeners]) listener(wallet);
  }
}

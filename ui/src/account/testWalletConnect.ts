// Stands in for the TON Connect library in end-to-end test builds only: "approving" asks the local
// test service's wallet to sign the current ton_proof payload, as a real wallet would after the user
// said yes. Production builds never construct it.
import type { ConnectRequestParameters, CreateTonConnect, TonConnectLike, TonWallet } from './tonConnect';

export function createTestWalletConnect(serviceUrl: string): CreateTonConnect {
  return async () => {
    let wallet: TonWallet | null = null;
    let payload: string | null = null;
    const listeners = new Set<(wallet: TonWallet | null) => void>();
    const report = (next: TonWallet | null) => {
      wallet = next;
      setTimeout(() => { for (const listener of [...listeners]) listener(next); }, 0);
    };
    const library: TonConnectLike = {
      get wallet() { return wallet; },
      connectionRestored: Promise.resolve(false),
      onStatusChange(callback) {
        listeners.add(callback);
        return () => listeners.delete(callback);
      },
      setConnectRequestParameters(parameters: ConnectRequestParameters) {
        payload = parameters?.state === 'ready' ? parameters.value.tonProof : null;
      },
      async openModal() {
        const asked = payload;
        if (!asked) return;
        const answer = await fetch(`${serviceUrl.replace(/\/+$/, '')}/__test/wallet/approve`, {
          method: 'POST',
          body: JSON.stringify({ payload: asked }),
        });
        report((await answer.json()) as TonWallet);
      },
      async disconnect() {
        report(null);
      },
    };
    return library;
  };
}

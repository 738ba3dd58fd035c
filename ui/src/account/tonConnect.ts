// What the login needs of the TON Connect library, and the ton_proof rules read off its wallet.
import { loadTonLibrary } from '../ton/loadTonLibrary';

export interface TonProof {
  timestamp: number;
  domain: { lengthBytes: number; value: string };
  payload: string;
  signature: string;
}

export type TonProofItem =
  | { name: 'ton_proof'; proof: TonProof }
  | { name: 'ton_proof'; error: { code?: number; message?: string } };

/** The wallet as the library reports it; only the fields the login reads. */
export interface TonWallet {
  account: {
    address: string;
    chain: string;
    publicKey?: string;
    walletStateInit?: string;
  };
  connectItems?: { tonProof?: TonProofItem };
}

export type ConnectRequestParameters =
  | { state: 'loading' }
  | { state: 'ready'; value: { tonProof: string } }
  | null;

export interface TonConnectLike {
  readonly wallet: TonWallet | null;
  readonly connectionRestored: Promise<boolean>;
  onStatusChange(callback: (wallet: TonWallet | null) => void): () => void;
  setConnectRequestParameters(parameters: ConnectRequestParameters): void;
  openModal(): Promise<void>;
  disconnect(): Promise<void>;
}

export type CreateTonConnect = (manifestUrl: string) => Promise<TonConnectLike>;

/** The published library with its own wallet-selection dialog, loaded on first use. */
export const createTonConnectUI: CreateTonConnect = async (manifestUrl) => {
  const library = await loadTonLibrary();
  return new library.TonConnectUI({ manifestUrl }) as unknown as TonConnectLike;
};

/** The ton_proof item's proof, when the wallet gave one without an error. */
export function proofOf(wallet: TonWallet): TonProof | null {
  const item = wallet.connectItems?.tonProof;
  if (!item || 'error' in item || !('proof' in item) || !item.proof) return null;
  return item.proof;
}

export function hasFreshProof(wallet: TonWallet): boolean {
  return Boolean(wallet.account.publicKey && wallet.account.walletStateInit && proofOf(wallet));
}

export function proofKey(wallet: TonWallet, proof: TonProof): string {
  return [wallet.account.address, wallet.account.chain, proof.payload, proof.signature].join(':');
}

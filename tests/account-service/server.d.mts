// Types of the local account service for the TypeScript tests that start it.
export const DEFAULT_DOMAIN: string;

export interface TestWalletReply {
  account: { address: string; chain: string; publicKey: string; walletStateInit: string };
  connectItems: {
    tonProof: {
      name: 'ton_proof';
      proof: { timestamp: number; domain: { lengthBytes: number; value: string }; payload: string; signature: string };
    };
  };
}

export interface TestWallet {
  publicKey: string;
  rawAddress: string;
  friendlyAddress: string;
  walletStateInit: string;
  approve(payload: string, domain: string, timestamp?: number): TestWalletReply;
}

export interface RecordedRequest {
  method: string;
  path: string;
  headers: Record<string, string | string[] | undefined>;
  body: string;
}

export interface ServiceSwitches {
  status: number | null;
  paths: string[] | null;
  down: boolean;
  hang: boolean;
  noCategories: boolean;
  noToken: boolean;
}

export interface ServiceState {
  requests: RecordedRequest[];
  switches: ServiceSwitches;
  sessions: Map<string, string>;
  tonBalance: string | null;
}

export interface AccountService {
  url: string;
  port: number;
  wallet: TestWallet;
  domain: string;
  state(): ServiceState;
  close(): Promise<void>;
}

export function startAccountService(options?: {
  port?: number;
  host?: string;
  domain?: string;
  now?: () => number;
}): Promise<AccountService>;

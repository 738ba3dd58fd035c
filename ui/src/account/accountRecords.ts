// Records of the account service as the interface reads and sends them.

export interface AddressPage {
  hasMore: boolean;
  nextCursor: string | null;
  limit: number;
  total: number;
}

export interface SyncedAddress {
  id: string;
  address: string;
  pattern: string;
  patternMode: string;
  usedSymbols: number;
  /** Decimal text: the count may exceed what a double holds exactly. */
  attempts: string;
  durationMs: number;
  createdAt: string;
}

export interface AccountSummary {
  walletAddress: string;
  tonBalance?: { ton?: string | number | null } | null;
  registeredAt: string;
  addresses: SyncedAddress[];
  addressesPage: AddressPage;
}

export interface LeaderboardEntry {
  rank: number;
  walletAddress: string;
  count: number;
  lastGeneratedAt: string;
  isCurrentUser: boolean;
}

export interface LeaderboardCategory {
  key: string;
  labelEn: string;
  labelRu: string;
  leaders: LeaderboardEntry[];
}

export interface ChallengeAnswer {
  payload: string;
}

export interface VerifyAnswer {
  user?: { walletAddress?: string };
  desktopToken?: string;
}

export interface AddressListAnswer {
  addresses: SyncedAddress[];
  page: AddressPage;
}

export interface SyncAnswer {
  account: AccountSummary;
}

export interface LeaderboardAnswer {
  leaders?: LeaderboardEntry[];
  categories?: LeaderboardCategory[];
}

/** The body of one address upload: public data only, never the seed phrase. */
export interface SyncRecord {
  walletAddress: string;
  address: string;
  pattern: string;
  patternMode: string;
  usedSymbols: number;
  sessionId: null;
  attempts: number;
  durationMs: number;
}

/** What a wallet login produced. */
export interface VerifiedLogin {
  walletAddress: string;
  desktopToken: string;
}

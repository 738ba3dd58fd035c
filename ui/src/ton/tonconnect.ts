// Loaded on demand: TON Connect's user interface and SDK, and the TON mnemonic helpers with the
// BIP-39 English word list.
import '../polyfills';

export { TonConnectUI, THEME } from '@tonconnect/ui';
export { mnemonicWordList, mnemonicValidate, mnemonicToWalletKey } from '@ton/crypto';

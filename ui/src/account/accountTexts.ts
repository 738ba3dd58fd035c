// Messages of the login, account and sync flows, with their Russian forms.
import type { Language } from '../shell/i18n';

export const VAULT_FIRST = 'Create or unlock the local vault first.';
export const CHOOSE_WALLET = 'Choose a wallet in TonConnect and approve the connection.';
export const OLD_SESSION = 'TonConnect restored an old session without a fresh proof. Scan the QR and approve login again.';
export const WALLET_CONNECTED = 'Wallet connected in the desktop app.';
export const SCAN_QR = 'Scan the QR and approve TonConnect login.';
export const SESSION_EXPIRED = 'Session expired. Connect your wallet again.';
export const LOGGED_OUT = 'Logged out of the desktop account.';
export const SERVER_UNAVAILABLE = 'Server or database is temporarily unavailable. Cannot refresh account.';
export const CANNOT_CONNECT = 'Cannot connect to the server. Check that the backend is running and reachable.';
export const UNABLE_TO_LOAD_ACCOUNT = 'Unable to load account.';
export const UNABLE_TO_LOAD_ADDRESSES = 'Unable to load addresses.';
export const SAVED_LOCALLY = 'Saved locally. Will sync when the server is reachable.';

// Shown in both languages.
export const UNABLE_TO_CONNECT = 'Unable to connect TON wallet.';
export const UNABLE_TO_OPEN_MODAL = 'Unable to open TonConnect modal.';
export const UNABLE_TO_SYNC = 'Unable to sync generated address.';

const RUSSIAN: Readonly<Record<string, string>> = {
  [VAULT_FIRST]: 'Сначала создай или открой local vault.',
  [CHOOSE_WALLET]: 'Выбери кошелек в TonConnect и подтверди подключение.',
  [OLD_SESSION]: 'TonConnect восстановил старую сессию без свежей подписи. Отсканируй QR и подтверди вход заново.',
  [WALLET_CONNECTED]: 'Кошелек подключен прямо в приложении.',
  [SCAN_QR]: 'Отсканируй QR и подтверди TonConnect вход.',
  [SESSION_EXPIRED]: 'Сессия истекла. Подключи кошелек заново.',
  [LOGGED_OUT]: 'Вы вышли из desktop аккаунта.',
  [SERVER_UNAVAILABLE]: 'Сервер или база данных временно недоступны. Не могу обновить аккаунт.',
  [CANNOT_CONNECT]: 'Не могу подключиться к серверу. Проверь, что backend запущен и доступен.',
  [UNABLE_TO_LOAD_ACCOUNT]: 'Не удалось загрузить аккаунт.',
  [UNABLE_TO_LOAD_ADDRESSES]: 'Не удалось загрузить адреса.',
  [SAVED_LOCALLY]: 'Адрес сохранен локально. Синхронизирую позже.',
};

/** A message of these flows in the language; texts of the service or the client stay as they are. */
export function accountMessage(text: string, language: Language): string {
  return language === 'ru' ? RUSSIAN[text] ?? text : text;
}

import { PASSPHRASE_MINIMUM } from './vaultRecords';

export type NewPasswordCheck =
  | { valid: true; passphrase: string }
  | { valid: false; en: string; ru: string };

const TOO_SHORT = {
  en: 'Use at least 12 characters for the vault password.',
  ru: 'Пароль vault должен быть минимум 12 символов.',
};
const MISMATCH = {
  en: 'Password confirmation does not match.',
  ru: 'Подтверждение пароля не совпадает.',
};

/** Both fields trimmed; the new one long enough and repeated exactly. */
export function validateNewVaultPassword(password: string, repeated: string): NewPasswordCheck {
  const next = password.trim();
  if (next.length < PASSPHRASE_MINIMUM) return { valid: false, ...TOO_SHORT };
  if (next !== repeated.trim()) return { valid: false, ...MISMATCH };
  return { valid: true, passphrase: next };
}

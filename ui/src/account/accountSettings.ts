// The account service, TON Connect manifest and explorer of this build. Defaults come from the
// project's settings file; a build may override each through a VITE_CORVANITE_* variable.
import defaults from '../../../config/settings.json';

export interface AccountSettings {
  accountServiceBaseUrl: string;
  tonConnectManifestUrl: string;
  explorerAddressPageUrl: string;
  explorerName: string;
}

function pickSetting(override: string | undefined, fallback: string): string {
  return override && override.trim() ? override.trim() : fallback;
}

const env = import.meta.env as Record<string, string | undefined>;

export const accountSettings: Readonly<AccountSettings> = Object.freeze({
  accountServiceBaseUrl: pickSetting(env.VITE_CORVANITE_ACCOUNT_SERVICE_BASE_URL, defaults.accountServiceBaseUrl),
  tonConnectManifestUrl: pickSetting(env.VITE_CORVANITE_TON_CONNECT_MANIFEST_URL, defaults.tonConnectManifestUrl),
  explorerAddressPageUrl: pickSetting(env.VITE_CORVANITE_EXPLORER_ADDRESS_PAGE_URL, defaults.explorerAddressPageUrl),
  explorerName: pickSetting(env.VITE_CORVANITE_EXPLORER_NAME, defaults.explorerName),
});

/** The base URL without its trailing "/" characters. */
export function trimBaseUrl(url: string): string {
  return url.replace(/\/+$/, '');
}

/** The explorer page of an address: the base, "/" and the URL-encoded address. */
export function explorerPageUrl(address: string, base: string = accountSettings.explorerAddressPageUrl): string {
  return `${trimBaseUrl(base)}/${encodeURIComponent(address)}`;
}

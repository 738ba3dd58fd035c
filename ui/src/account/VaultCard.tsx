// Create or unlock the local vault.
import { useFrame } from '../shell/FrameContext';
import { pick } from '../shell/i18n';
import type { VaultController } from '../vault/vaultController';
import { PASSPHRASE_MINIMUM } from '../vault/vaultRecords';
import { useVaultState } from '../generator/useStores';

export function VaultCard({ vault }: { vault: VaultController }) {
  const { language } = useFrame();
  const state = useVaultState(vault);
  const create = state.exists === false;
  const tooShort = state.passphrase.trim().length < PASSPHRASE_MINIMUM;
  const p = (en: string, ru: string) => pick(language, en, ru);
  return (
    <section className="card vault-card" data-card="vault" data-mode={create ? 'create' : 'unlock'}>
      <p className="kicker">{p('Local Vault', 'Локальный vault')}</p>
      <h2 className="card-title">{create ? p('Create Local Vault', 'Создай локальный vault') : p('Unlock Local Vault', 'Открой локальный vault')}</h2>
      <p className="muted">
        {create
          ? p('No vault was found on this PC. Create a new passphrase: it stays local and protects the desktop token and found seed phrases.',
            'Vault еще не найден на этом ПК. Придумай новый пароль: он будет нужен только локально для защиты desktop-token и найденных seed-фраз.')
          : p('A vault already exists on this PC. Enter the passphrase you used when it was created.',
            'Vault уже есть на этом ПК. Введи пароль, который ты задавал при создании vault.')}
      </p>
      {state.exists === null ? (
        <p className="muted">{p('Checking whether a vault exists on this PC...', 'Проверяю, есть ли vault на этом ПК...')}</p>
      ) : null}
      <form
        className="vault-form"
        onSubmit={(event) => {
          event.preventDefault();
          if (!state.unlocking && !tooShort) void vault.unlock();
        }}
      >
        <label className="field">
          <span>{create ? p('New Vault Passphrase', 'Новый пароль vault') : p('Vault Passphrase', 'Пароль vault')}</span>
          <input
            type="password"
            name="vault-passphrase"
            autoFocus
            minLength={PASSPHRASE_MINIMUM}
            autoComplete={create ? 'new-password' : 'current-password'}
            value={state.passphrase}
            onChange={(event) => vault.setPassphrase(event.target.value)}
          />
          <span className="muted hint">
            {create
              ? p('Minimum 12 characters. This passphrase cannot be recovered from the server.', 'Минимум 12 символов. Этот пароль нельзя восстановить на сервере.')
              : p('This is a local passphrase, not your website password or wallet seed phrase.', 'Это локальный пароль, не пароль сайта и не seed-фраза кошелька.')}
          </span>
        </label>
        <button type="submit" className="button primary" disabled={state.unlocking || tooShort}>
          {state.unlocking ? p('Opening', 'Открываю') : create ? p('Create Vault', 'Создать vault') : p('Unlock Vault', 'Открыть vault')}
        </button>
      </form>
      {state.exists === true ? (
        <div className="box warning-box">
          <p>{p('If you did not create this vault or do not know the passphrase, reset the local vault and create a new one.',
            'Если ты не создавал vault или не знаешь пароль, сбрось локальный vault и задай новый.')}</p>
          <button type="button" className="button danger" disabled={state.unlocking} onClick={() => vault.openDeleteDialog()}>
            {p('Delete Local Vault', 'Удалить локальный vault')}
          </button>
        </div>
      ) : null}
    </section>
  );
}

// The "Change Vault Password" and "Delete Local Vault?" dialogs.
import { DialogFrame } from '../shell/DialogFrame';
import { useFrame } from '../shell/FrameContext';
import { pick } from '../shell/i18n';
import type { VaultController } from '../vault/vaultController';
import { validateNewVaultPassword } from '../vault/vaultPassword';
import { PASSPHRASE_MINIMUM } from '../vault/vaultRecords';
import { useVaultState } from '../generator/useStores';

export function ChangePasswordDialog({ vault }: { vault: VaultController }) {
  const { language } = useFrame();
  const state = useVaultState(vault);
  if (!state.changeDialogOpen) return null;
  const p = (en: string, ru: string) => pick(language, en, ru);
  const busy = state.changingPassword;
  const valid = validateNewVaultPassword(state.newPassword, state.repeatPassword).valid;
  return (
    <DialogFrame title={p('Change Vault Password', 'Изменить пароль vault')} busy={busy} onClose={() => vault.closeChangeDialog()}>
      <form
        className="vault-form"
        onSubmit={(event) => {
          event.preventDefault();
          if (!busy && valid) void vault.changePassword();
        }}
      >
        <p className="muted">{p(
          'The vault is currently unlocked, so the app can safely re-encrypt local seed phrases, the desktop token, and templates with a new password. Seed phrases are not sent to the server.',
          'Vault сейчас открыт, поэтому приложение может безопасно перепаковать локальные seed-фразы, desktop-token и шаблоны под новый пароль. Seed-фразы не отправляются на сервер.')}</p>
        <label className="field">
          <span>{p('New Vault Password', 'Новый пароль vault')}</span>
          <input
            type="password"
            name="new-vault-password"
            autoFocus
            minLength={PASSPHRASE_MINIMUM}
            autoComplete="new-password"
            value={state.newPassword}
            onChange={(event) => vault.setNewPassword(event.target.value, state.repeatPassword)}
          />
          <span className="muted hint">{p('Minimum 12 characters. Do not use a seed phrase as the password.', 'Минимум 12 символов. Не используй seed-фразу как пароль.')}</span>
        </label>
        <label className="field">
          <span>{p('Repeat New Password', 'Повтори новый пароль')}</span>
          <input
            type="password"
            name="repeat-vault-password"
            autoComplete="new-password"
            value={state.repeatPassword}
            onChange={(event) => vault.setNewPassword(state.newPassword, event.target.value)}
          />
        </label>
        <div className="row-buttons">
          <button type="button" className="button" disabled={busy} onClick={() => vault.closeChangeDialog()}>{p('Cancel', 'Отмена')}</button>
          <button type="submit" className="button primary" disabled={busy || !valid}>
            {busy ? p('Saving', 'Сохраняю') : p('Change Password', 'Изменить пароль')}
          </button>
        </div>
      </form>
    </DialogFrame>
  );
}

export function DeleteVaultDialog({ vault }: { vault: VaultController }) {
  const { language } = useFrame();
  const state = useVaultState(vault);
  if (!state.deleteDialogOpen) return null;
  const p = (en: string, ru: string) => pick(language, en, ru);
  const busy = state.resetting;
  return (
    <DialogFrame title={p('Delete Local Vault?', 'Удалить локальный vault?')} busy={busy} onClose={() => vault.closeDeleteDialog()}>
      <p className="warning">
        {p('Yes, that is the correct logic: deleting the local vault removes access to seed phrases saved only on this device.',
          'Да, ты правильно понял: если удалить локальный vault, приложение потеряет доступ к seed-фразам, которые были сохранены только на этом устройстве.')}
        {' '}
        {p('The public addresses of your account on the server are not deleted.', 'Публичные адреса твоего аккаунта на сервере не удаляются.')}
      </p>
      <div className="box">
        <strong>{p('Deleted locally:', 'Что будет удалено локально:')}</strong>
        <ul>
          <li>{state.seeds.length} {p('seed phrases in this vault', 'seed-фраз в этом vault')}</li>
          <li>{p('desktop account login token', 'desktop-token входа в аккаунт')}</li>
          <li>{p('local search-pool templates', 'локальные шаблоны пула поиска')}</li>
        </ul>
      </div>
      <p>{p('If seed phrases are not backed up somewhere safe, do not delete the vault.', 'Если seed-фразы не сохранены в другом надежном месте, не удаляй vault.')}</p>
      <div className="row-buttons">
        <button type="button" className="button" disabled={busy} onClick={() => vault.closeDeleteDialog()}>{p('Keep Vault', 'Оставить vault')}</button>
        <button type="button" className="button danger" disabled={busy} onClick={() => void vault.reset()}>
          {busy ? p('Deleting', 'Удаляю') : p('Delete Vault', 'Удалить vault')}
        </button>
      </div>
    </DialogFrame>
  );
}

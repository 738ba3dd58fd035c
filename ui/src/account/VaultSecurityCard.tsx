import { useFrame } from '../shell/FrameContext';
import { pick } from '../shell/i18n';
import type { VaultController } from '../vault/vaultController';
import { useVaultState } from '../generator/useStores';

export function seedCountText(count: number, language: 'en' | 'ru'): string {
  return language === 'ru'
    ? `В vault сохранено seed-фраз: ${count}. Пароль можно изменить без потери seed-фраз, пока vault открыт. Удаление vault удалит локальный доступ к ним.`
    : `${count} seed phrases are saved in the vault. You can change the password without losing them while the vault is unlocked. Deleting the vault removes local access to them.`;
}

export function VaultSecurityCard({ vault }: { vault: VaultController }) {
  const { language } = useFrame();
  const { seeds } = useVaultState(vault);
  const p = (en: string, ru: string) => pick(language, en, ru);
  return (
    <section className="card vault-security-card" data-card="vault-security">
      <p className="kicker">{p('Local Vault Security', 'Защита локального vault')}</p>
      <h2 className="card-title">{p('Seed phrases are encrypted on this device', 'Seed-фразы зашифрованы на этом устройстве')}</h2>
      <p className="muted" data-seed-count={seeds.length}>{seedCountText(seeds.length, language)}</p>
      <div className="row-buttons">
        <button type="button" className="button" onClick={() => vault.openChangeDialog()}>{p('Change Password', 'Изменить пароль')}</button>
        <button type="button" className="button danger" onClick={() => vault.openDeleteDialog()}>{p('Delete Vault', 'Удалить vault')}</button>
      </div>
    </section>
  );
}

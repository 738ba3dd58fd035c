import { DialogFrame } from '../shell/DialogFrame';
import { useFrame } from '../shell/FrameContext';
import { pick } from '../shell/i18n';
import type { AccountController } from './accountController';
import { messageOf } from './apiError';
import { useAccountState } from './useAccountState';

export interface DeleteSeedDialogProps {
  account: AccountController;
  /** Runs the seed deletion of the vault for that address. */
  onDelete: (address: string) => Promise<void> | void;
}

export function DeleteSeedDialog({ account, onDelete }: DeleteSeedDialogProps) {
  const { language, setMessage } = useFrame();
  const { deleteSeedAddress } = useAccountState(account);
  if (!deleteSeedAddress) return null;
  const say = (en: string, ru: string) => pick(language, en, ru);
  const close = () => account.closeDeleteSeed();
  return (
    <DialogFrame title={say('Delete Seed Phrase?', 'Удалить сид-фразу?')} onClose={close}>
      <p className="warning">
        {say(
          'This action is irreversible. Make sure this seed phrase is already saved in a secure wallet before deleting it from this device.',
          'Это действие необратимо. Убедись, что эта сид-фраза уже сохранена в защищенном кошельке перед удалением с этого устройства.',
        )}
      </p>
      <div className="row-buttons">
        <button type="button" className="button" onClick={close}>{say('Cancel', 'Отменить')}</button>
        <button type="button" className="button danger" onClick={async () => {
          try {
            await onDelete(deleteSeedAddress);
          } catch (failure) {
            setMessage(messageOf(failure));
          } finally {
            close();
          }
        }}>
          {say('Delete', 'Удалить')}
        </button>
      </div>
    </DialogFrame>
  );
}

// The "account" tab as far as the vault goes: the security card while unlocked, the vault card while
// locked; the login and account cards plug in below the security card.
import type { ReactNode } from 'react';
import { useEffect } from 'react';
import { useFrame } from '../shell/FrameContext';
import { MessageLine } from '../shell/MessageLine';
import { useVaultState } from '../generator/useStores';
import type { VaultController } from '../vault/vaultController';
import { VaultCard } from './VaultCard';
import { ChangePasswordDialog, DeleteVaultDialog } from './VaultDialogs';
import { VaultSecurityCard } from './VaultSecurityCard';

export function AccountTab({ vault, signedIn }: { vault: VaultController; signedIn?: ReactNode }) {
  const { message } = useFrame();
  const { unlocked } = useVaultState(vault);
  // The vault flows report only through the message line, so it stays in view under the vault cards.
  return (
    <section className="tab-section account-screen" data-section="account">
      {unlocked ? <VaultSecurityCard vault={vault} /> : null}
      {unlocked ? signedIn ?? null : <VaultCard vault={vault} />}
      <MessageLine message={message} />
    </section>
  );
}

/** Always mounted: hands the frame to the vault flows, runs the presence check, shows the dialogs. */
export function VaultEffects({ vault, clearAccount }: { vault: VaultController; clearAccount?: () => void }) {
  const frame = useFrame();
  useEffect(() => {
    vault.bindFrame({
      language: () => frame.language,
      setMessage: frame.setMessage,
      setTab: frame.setTab,
      ...(clearAccount ? { clearAccount } : {}),
    });
  });
  useEffect(() => {
    void vault.start();
  }, [vault]);
  return (
    <>
      <ChangePasswordDialog vault={vault} />
      <DeleteVaultDialog vault={vault} />
    </>
  );
}

// Ties the account flows to the frame they run in: its message line, language and tab, the
// triggers of the account for the frame's life, and the tab-selection refresh.
import { useEffect, useRef } from 'react';
import { useFrame } from '../shell/FrameContext';
import type { AccountController } from './accountController';

export function AccountFrameLink({ account }: { account: AccountController }) {
  const frame = useFrame();
  const language = useRef(frame.language);
  language.current = frame.language;

  useEffect(() => {
    account.bindFrame({
      language: () => language.current,
      setMessage: frame.setMessage,
      setTab: frame.setTab,
    });
  }, [account, frame.setMessage, frame.setTab]);

  useEffect(() => account.start(), [account]);

  const firstTab = useRef(true);
  useEffect(() => {
    // The tab shown at start is not a selection; the start itself loads what it needs.
    if (firstTab.current) {
      firstTab.current = false;
      return;
    }
    account.tabSelected(frame.tab);
  }, [account, frame.tab]);

  return null;
}

// The "Generate" tab, and the pieces of it that live above the tabs: the find handling and its dialogs.
import { useEffect } from 'react';
import { useFrame, useGeneratorState } from '../shell/FrameContext';
import type { VaultController } from '../vault/vaultController';
import { GeneratorCard } from './GeneratorCard';
import { FoundDialog, SeedDialog } from './FoundDialogs';
import type { GeneratorScreenStore } from './generatorScreenStore';
import { SidePanels } from './SidePanels';
import { useScreenState, useVaultState } from './useStores';

export interface GeneratorProps {
  screen: GeneratorScreenStore;
  vault: VaultController;
}

export function GeneratorScreen({ screen, vault }: GeneratorProps) {
  const { store } = useFrame();
  // Every change of the generator, the form or the vault recomputes what the screen derives.
  useGeneratorState(store);
  useScreenState(screen);
  useVaultState(vault);
  const derived = screen.derived();
  return (
    <section className="tab-section generator-screen" data-section="generate">
      <GeneratorCard screen={screen} vault={vault} derived={derived} />
      <SidePanels screen={screen} derived={derived} />
    </section>
  );
}

/** Always mounted: hands the frame to the screen's flows and reacts to every change of the found list. */
export function GeneratorEffects({ screen, vault }: GeneratorProps) {
  const frame = useFrame();
  const { store } = frame;
  useEffect(() => {
    screen.bindFrame({
      language: () => frame.language,
      setMessage: frame.setMessage,
      setTab: frame.setTab,
      announceFound: frame.announceFound,
    });
  });
  useEffect(() => {
    screen.onFoundList(store.getState().found);
    return store.subscribe(() => screen.onFoundList(store.getState().found));
  }, [screen, store]);
  return (
    <>
      <FoundDialog screen={screen} vault={vault} />
      <SeedDialog screen={screen} vault={vault} />
    </>
  );
}

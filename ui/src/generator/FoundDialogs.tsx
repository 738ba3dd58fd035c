// The found dialog and the seed-phrase dialog, shown over every tab.
import type { FoundAddress } from '../records';
import { formatDuration, formatNumber, shortAddress } from '../pattern/format';
import { highlightPositions } from '../estimates/preview';
import { DialogFrame } from '../shell/DialogFrame';
import { useFrame, useGeneratorState } from '../shell/FrameContext';
import { pick } from '../shell/i18n';
import type { VaultController } from '../vault/vaultController';
import { phraseText, type SavedSeed } from '../vault/vaultRecords';
import { savedSeedFromFound } from '../vault/seedList';
import { targetForFound } from '../estimates/preview';
import type { GeneratorScreenStore } from './generatorScreenStore';
import { HighlightedAddress } from './HighlightedAddress';
import { useScreenState, useVaultState } from './useStores';

interface DialogProps {
  screen: GeneratorScreenStore;
  vault: VaultController;
}

export function FoundDialog({ screen, vault }: DialogProps) {
  const { t, store, copyText } = useFrame();
  const generator = useGeneratorState(store);
  const { foundDialogAddress, newCount } = useScreenState(screen);
  const { seeds } = useVaultState(vault);
  if (foundDialogAddress === null) return null;
  const records = generator.found;
  const record = records.find((r) => r.address === foundDialogAddress);
  if (!record) return null;

  const { allTargets } = screen.derived();
  const saved = seeds.find((s) => s.address === record.address);
  const target = targetForFound(record, allTargets);
  const highlight = target ?? (saved && saved.pattern ? { pattern: saved.pattern, patternMode: saved.patternMode } : null);
  const marked = highlight ? highlightPositions(record.address, highlight.pattern, highlight.patternMode) : new Set<number>();

  return (
    <DialogFrame title={t.modalFoundTitle} onClose={() => screen.closeFoundDialog()}>
      {records.length > 1 ? (
        <div className="found-list">
          <div className="card-row">
            <span>{records.length} found in this session</span>
            {newCount > 0 ? <span className="badge badge-running">{newCount} new</span> : null}
          </div>
          <div className="row-buttons wrap">
            {records.map((r, i) => (
              <button
                type="button"
                key={r.address}
                className={r.address === record.address ? 'small-button primary' : 'small-button'}
                onClick={() => screen.showFound(r.address)}
              >
                {i + 1}. {shortAddress(r.address)}
              </button>
            ))}
          </div>
        </div>
      ) : null}
      <h3 className="panel-title">{t.foundAddress}</h3>
      <p className="found-address"><HighlightedAddress address={record.address} marked={marked} /></p>
      <p className="muted">
        {formatNumber(record.attempts)} attempts | {formatDuration(record.elapsedMs)} | {formatNumber(generator.stats.attemptsPerSec, 1)}/s
      </p>
      <p className="warning">{t.seedWarning}</p>
      <div className="row-buttons">
        <button type="button" className="button" onClick={() => void copyText(record.address)}>{t.copyAddress}</button>
        <button type="button" className="button" onClick={() => void copyText(record.mnemonic.join(' '))}>{t.copySeed}</button>
        <button type="button" className="button primary" onClick={() => screen.openSeedDialog(record.address)}>{t.showSeed}</button>
      </div>
    </DialogFrame>
  );
}

/** The saved seed of an address, else its live find as a seed not yet synced. */
export function seedForAddress(address: string, seeds: SavedSeed[], found: FoundAddress[], now = new Date()): SavedSeed | null {
  const saved = seeds.find((s) => s.address === address);
  if (saved) return saved;
  const live = found.find((f) => f.address === address);
  if (!live) return null;
  return savedSeedFromFound(live, { pattern: '', patternMode: 'SUFFIX', targetId: live.targetId ?? null }, now);
}

export function SeedDialog({ screen, vault }: DialogProps) {
  const { t, language, store, copyText } = useFrame();
  const generator = useGeneratorState(store);
  const { seedDialogAddress } = useScreenState(screen);
  const { seeds } = useVaultState(vault);
  if (seedDialogAddress === null) return null;
  const seed = seedForAddress(seedDialogAddress, seeds, generator.found);
  if (!seed) return null;
  return (
    <DialogFrame title={pick(language, 'Seed Phrase', 'Сид-фраза')} onClose={() => screen.closeSeedDialog()}>
      <p className="warning">{t.seedWarning}</p>
      <ol className="seed-grid" data-seed-for={seed.address}>
        {seed.mnemonic.map((word, i) => (
          <li key={i} className="seed-word"><span className="muted">{i + 1}</span> <span className="mono" data-word>{word}</span></li>
        ))}
      </ol>
      <button type="button" className="button" onClick={() => void copyText(phraseText(seed))}>{t.copySeed}</button>
    </DialogFrame>
  );
}

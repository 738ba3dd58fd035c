// The left column: target pool, templates, search options, what was understood, and the controls.
import { formatNumber } from '../pattern/format';
import { poolEntryTargets } from '../pattern/targets';
import { estimateAttempts } from '../estimates/estimate';
import { useFrame, useGeneratorState } from '../shell/FrameContext';
import { MessageLine } from '../shell/MessageLine';
import { pick } from '../shell/i18n';
import { localizeGeneratorText } from '../store/generatorStore';
import type { VaultController } from '../vault/vaultController';
import { TEMPLATE_LIMIT } from '../vault/vaultRecords';
import { BATCH_MAX } from './benchmarkProfile';
import type { DerivedForm } from './derivedForm';
import { POWER_MAX, POWER_MIN, type GeneratorScreenStore } from './generatorScreenStore';
import { PoolCard } from './PoolCard';
import { useScreenState, useVaultState } from './useStores';

export interface GeneratorCardProps {
  screen: GeneratorScreenStore;
  vault: VaultController;
  derived: DerivedForm;
}

const AUTO_DETECT_HELP_EN = 'Auto detect: tail cells enable Ends With, cells after UQ enable Starts After UQ, mixed positions enable Exact Mask. Contains is manual only.';
const AUTO_DETECT_HELP_RU = 'Автоопределение: ячейки в конце включают «Заканчивается на», ячейки сразу после UQ — «Начинается после UQ», смешанные позиции — «Точная маска». «Содержит» включается только вручную.';

export function GeneratorCard({ screen, vault, derived }: GeneratorCardProps) {
  const { t, language, store, message } = useFrame();
  const generator = useGeneratorState(store);
  const { form, powerPending } = useScreenState(screen);
  const { templates } = useVaultState(vault);
  const { stats } = generator;
  const running = stats.running;
  const active = derived.active;
  const n = screen.processors;
  // A change still waiting for its 140 ms shows as moved, so the slider does not jump back under the pointer.
  const power = running && !powerPending ? stats.powerPercent : form.powerPercent;
  const cpu = stats.cpuUsage === null ? 'n/a' : `${formatNumber(stats.cpuUsage, 1)}%`;
  const status = running ? (stats.paused ? t.pause : pick(language, 'Running', 'Работает')) : pick(language, 'Idle', 'Ожидание');

  const warnings: string[] = [];
  if (generator.error) warnings.push(localizeGeneratorText(generator.error, language));
  if (stats.lastError) warnings.push(stats.lastError);
  if (!derived.ready) {
    warnings.push(derived.allTargets.length === 0
      ? pick(language, 'Enter at least one vanity character.', 'Введи хотя бы один символ для поиска.')
      : pick(language, 'Pattern contains invalid tokens.', 'Паттерн содержит ошибку.'));
  }

  const formatBox = (key: 'mask' | 'prefix' | 'suffix' | 'contains', label: string) => (
    <label className="check" key={key}>
      <input
        type="checkbox"
        checked={active.searchFormats[key]}
        disabled={running}
        onChange={(event) => screen.setFormat(key, event.target.checked)}
      />
      {label}
    </label>
  );

  return (
    <section className="card generator-card" aria-label={pick(language, 'Address Generator', 'Генерация адреса')}>
      <header className="card-head">
        <div>
          <p className="kicker">W5 / V5R1 - MAINNET - UQ...</p>
          <h2 className="card-title">{pick(language, 'Address Generator', 'Генерация адреса')}</h2>
          <p className="muted">{t.compactIntro}</p>
        </div>
        <span className={running ? 'badge badge-running' : 'badge'} data-status>{status}</span>
      </header>

      <div className="step">
        <h3 className="step-title"><span className="step-number">1</span>{t.desiredAddress}</h3>
        <div className="pool-list">
          {derived.pool.map((entry, position) => {
            const targets = poolEntryTargets(entry, position).filter((x) => !derived.foundIds.has(x.id));
            const found = derived.foundEntries.has(position) || poolEntryTargets(entry, position).some((x) => derived.foundIds.has(x.id));
            return (
              <PoolCard
                key={entry.id}
                screen={screen}
                entry={entry}
                position={position}
                active={position === derived.activeIndex}
                found={found}
                openTargets={targets}
                removable={derived.pool.length > 1}
                running={running}
                language={language}
              />
            );
          })}
        </div>
        <button type="button" className="button" disabled={running} onClick={() => screen.addEntry()}>
          {pick(language, 'Add Target', 'Добавить цель')}
        </button>
      </div>

      <button
        type="button"
        className="button"
        disabled={running || derived.pool.length === 0 || templates.length >= TEMPLATE_LIMIT}
        onClick={() => screen.saveTemplate()}
      >
        Save Template
      </button>
      {templates.length > 0 ? (
        <div className="box templates">
          <strong>Templates ({templates.length}/{TEMPLATE_LIMIT})</strong>
          {templates.map((template) => (
            <div className="template-row" key={template.id}>
              <span>{template.name}</span>
              <span className="row-buttons">
                <button type="button" className="small-button" disabled={running} onClick={() => screen.applyTemplate(template.id)}>Apply</button>
                <button type="button" className="small-button" disabled={running} onClick={() => screen.renameTemplate(template.id)}>Rename</button>
                <button type="button" className="small-button" disabled={running} onClick={() => screen.deleteTemplate(template.id)}>Delete</button>
              </span>
            </div>
          ))}
        </div>
      ) : null}
      <p className="muted hint">{t.compactHint}</p>

      <div className="step">
        <h3 className="step-title"><span className="step-number">2</span>{pick(language, 'How To Search', 'Как искать')}</h3>
        <div className="checks">
          {formatBox('mask', t.formatMask)}
          {formatBox('prefix', t.formatPrefix)}
          {formatBox('suffix', t.formatSuffix)}
          {formatBox('contains', t.formatContains)}
        </div>
        <p className="muted hint">{pick(language, AUTO_DETECT_HELP_EN, AUTO_DETECT_HELP_RU)}</p>
        <div className="checks">
          <label className="check">
            <input type="checkbox" checked={!active.caseSensitive} disabled={running} onChange={(e) => screen.setIgnoreCase(e.target.checked)} />
            {pick(language, 'Ignore Case', 'Не учитывать регистр')}
          </label>
          <label className="check">
            <input type="checkbox" checked={active.visualSimilar} disabled={running} onChange={(e) => screen.setVisualSimilar(e.target.checked)} />
            {pick(language, 'Visual Similar Characters', 'Визуально похожие символы')}
          </label>
        </div>
      </div>

      <div className="step">
        <h3 className="step-title"><span className="step-number">3</span>{t.understoodAs}</h3>
        {derived.activeTargets.length === 0 ? (
          <p className="muted">{pick(language, 'Fill at least one cell and enable at least one search format.', 'Заполни хотя бы одну ячейку и включи хотя бы один формат поиска.')}</p>
        ) : (
          <ul className="understood">
            {derived.activeTargets.map((target) => (
              <li key={`${target.patternMode}:${target.pattern}`} data-mode={target.patternMode}>
                <strong>{language === 'ru' ? target.labelRu : target.labelEn}</strong>
                <span className="muted"> {formatNumber(estimateAttempts(target.pattern, target.patternMode, target.caseSensitive))} avg</span>
                <div className="mono pattern-text">{target.pattern}</div>
                <div className="muted">{language === 'ru' ? target.descriptionRu : target.descriptionEn}</div>
              </li>
            ))}
          </ul>
        )}
      </div>

      <div className="step">
        <h3 className="step-title"><span className="step-number">4</span>{t.startSearch}</h3>
        <div className="controls-grid">
          <label className="control">
            <span>{t.workers}</span>
            <span className="stepper">
              <button type="button" className="small-button" aria-label={`${t.workers} -`} disabled={running || form.threads <= 1} onClick={() => screen.setThreads(form.threads - 1)}>-</button>
              <input type="number" min={1} max={n} value={form.threads} disabled={running} aria-label={t.workers} onChange={(e) => screen.setThreads(Number(e.target.value))} />
              <button type="button" className="small-button" aria-label={`${t.workers} +`} disabled={running || form.threads >= n} onClick={() => screen.setThreads(form.threads + 1)}>+</button>
            </span>
          </label>
          <label className="control">
            <span>{t.batchSize}</span>
            <span className="stepper">
              <button type="button" className="small-button" aria-label={`${t.batchSize} -`} disabled={running || form.batchSize <= 1} onClick={() => screen.setBatchSize(Math.floor(form.batchSize / 2))}>-</button>
              <input type="number" min={1} max={BATCH_MAX} value={form.batchSize} disabled={running} aria-label={t.batchSize} onChange={(e) => screen.setBatchSize(Number(e.target.value))} />
              <button type="button" className="small-button" aria-label={`${t.batchSize} +`} disabled={running || form.batchSize >= BATCH_MAX} onClick={() => screen.setBatchSize(form.batchSize * 2)}>+</button>
            </span>
          </label>
        </div>
        <div className="power">
          <div className="power-head">
            <span>{pick(language, 'Generation Power', 'Мощность генерации')}</span>
            <strong data-power>{power}%</strong>
          </div>
          <input
            type="range"
            min={POWER_MIN}
            max={POWER_MAX}
            step={5}
            value={power}
            aria-label={pick(language, 'Generation power', 'Мощность генерации')}
            onChange={(e) => screen.setPower(Number(e.target.value))}
          />
          <div className="power-scale muted"><span>10%</span><span>{pick(language, 'lower CPU load', 'ниже нагрузка CPU')}</span><span>100%</span></div>
          <p className="muted">Requested {power}% · CPU {cpu}</p>
        </div>
        <div className="run-buttons">
          <button type="button" className="button primary" disabled={!(generator.initializedWords > 0 && !running && derived.ready)} onClick={() => void screen.start()}>{t.startSearch}</button>
          <button type="button" className="button" disabled={!running} onClick={() => { if (store.getState().stats.running) void store.stop(); }}>{t.stop}</button>
          <button type="button" className="button" disabled={!running || stats.paused} onClick={() => void store.pause()}>{t.pause}</button>
          <button type="button" className="button" disabled={!running || !stats.paused} onClick={() => void store.resume()}>{t.resume}</button>
          <button type="button" className="button" disabled={!derived.ready || running} onClick={() => void screen.benchmark()}>Adaptive Benchmark</button>
        </div>
      </div>

      {warnings.map((w, i) => <p key={i} className="warning" role="alert">{w}</p>)}
      <MessageLine message={message} />
    </section>
  );
}

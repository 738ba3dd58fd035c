// The right column: statistics, preview, estimate, suggestions and recent results.
import { formatDuration, formatNumber, shortAddress } from '../pattern/format';
import { readableText } from '../pattern/normalize';
import { difficultyOf, estimatePanel } from '../estimates/estimate';
import { highlightPositions, previewAddress } from '../estimates/preview';
import { smartSuggestions } from '../estimates/suggestions';
import { useFrame, useGeneratorState } from '../shell/FrameContext';
import { pick } from '../shell/i18n';
import type { DerivedForm } from './derivedForm';
import type { GeneratorScreenStore } from './generatorScreenStore';
import { HighlightedAddress } from './HighlightedAddress';
import { RiseFigure } from './RiseFigure';
import { useScreenState } from './useStores';

const SHOWN_SUGGESTIONS = 4;

export function SidePanels({ screen, derived }: { screen: GeneratorScreenStore; derived: DerivedForm }) {
  const { t, language, store } = useFrame();
  const generator = useGeneratorState(store);
  const { form } = useScreenState(screen);
  const { stats } = generator;
  const running = stats.running;
  const profile = screen.profile;
  const cpu = stats.cpuUsage === null ? 'n/a' : `${formatNumber(stats.cpuUsage, 1)}%`;
  const power = running ? stats.powerPercent : form.powerPercent;

  const { primary } = derived;
  const preview = previewAddress(primary.pattern, primary.mode);
  const marked = highlightPositions(preview, primary.pattern, primary.mode);

  const openIds = new Set(derived.openTargets.map((x) => x.id));
  const foundIds = new Set(derived.allTargets.filter((x) => !openIds.has(x.id)).map((x) => x.id));
  const panel = estimatePanel(derived.allTargets, foundIds, stats.attemptsPerSec, generator.benchmark);
  const average = panel.averageAttempts;
  const difficulty = difficultyOf(average, language);

  const suggestions = smartSuggestions(readableText(derived.active.input), primary.mode, primary.caseSensitive, language)
    .slice(0, SHOWN_SUGGESTIONS);
  const recent = generator.found.slice(1, 5);

  return (
    <div className="side-column">
      <section className="card" aria-label={pick(language, 'Stats', 'Статистика')}>
        <div className="card-row">
          <h3 className="panel-title">{pick(language, 'Stats', 'Статистика')}</h3>
          <span className="badge" data-badge="workers">
            {form.threads} workers / {form.batchSize} batch
            {profile ? ` · recommended ${formatNumber(profile.attemptsPerSec, 1)}/s` : ''}
          </span>
        </div>
        <div className="figures">
          <RiseFigure label={pick(language, 'Compatible', 'Совместимые')} value={formatNumber(stats.fullAttempts)} />
          <RiseFigure label={pick(language, 'Speed', 'Скорость')} value={`${formatNumber(stats.attemptsPerSec, 1)}/s`} />
          <RiseFigure label="Raw/sec" value={`${formatNumber(stats.rawPerSec)}/s`} />
          <RiseFigure label={pick(language, 'Elapsed', 'Время')} value={formatDuration(stats.elapsedMs)} />
          <RiseFigure label="CPU" value={cpu} />
          <RiseFigure label={pick(language, 'Power', 'Мощность')} value={`${power}%`} />
        </div>
        <p className="muted hint">
          {pick(language,
            'If Raw/sec is moving, the generator is working. Speed shows fully checked address attempts.',
            'Если Raw/sec растет, генератор работает. Speed показывает полные проверенные попытки адресов.')}
        </p>
      </section>

      <section className="card" aria-label={t.preview}>
        <div className="card-row">
          <h3 className="panel-title">{t.preview}</h3>
          <span className="muted">{pick(language, 'highlighted characters are mined', 'выделено то, что ищем')}</span>
        </div>
        <HighlightedAddress address={preview} marked={marked} />
      </section>

      <section className="card" aria-label={pick(language, 'Search Estimate', 'Оценка поиска')}>
        <h3 className="panel-title">{pick(language, 'Search Estimate', 'Оценка поиска')}</h3>
        <div className="figures">
          <RiseFigure label={pick(language, 'Difficulty', 'Сложность')} value={difficulty.label} />
          <RiseFigure label={pick(language, 'Remaining', 'Осталось целей')} value={`${derived.remaining}/${derived.activeEntryCount}`} />
          <RiseFigure label={pick(language, 'Average Attempts', 'Средние попытки')} value={formatNumber(average)} />
          <RiseFigure label={pick(language, 'Chance 50%', 'Шанс 50%')} value={formatNumber(panel.chance50)} />
          <RiseFigure label={pick(language, 'Find Any Avg', 'Найти любой')} value={panel.findAnyAverage} />
        </div>
        <p className="muted hint">{difficulty.description}</p>
      </section>

      {suggestions.length > 0 ? (
        <section className="card" aria-label={t.smartSuggestions}>
          <h3 className="panel-title">{t.smartSuggestions}</h3>
          <p className="muted hint">{t.suggestionsNote}</p>
          {suggestions.map((s) => (
            <div className="suggestion" key={`${s.title}:${s.pattern}`}>
              <div>
                <strong>{s.title}</strong>
                <div className="muted">{s.description}</div>
                <div className="mono pattern-text">{s.pattern}</div>
              </div>
              <button type="button" className="small-button" disabled={running} onClick={() => screen.applySuggestion(s)}>{t.apply}</button>
            </div>
          ))}
        </section>
      ) : null}

      {generator.found.length > 1 ? (
        <section className="card" aria-label={t.recentResults}>
          <h3 className="panel-title">{t.recentResults}</h3>
          {recent.map((record) => (
            <button type="button" className="recent-row" key={record.address} onClick={() => screen.openSeedDialog(record.address)}>
              <span className="mono">{shortAddress(record.address)}</span>
              <span className="muted">{formatNumber(record.attempts)} / {formatDuration(record.elapsedMs)}</span>
            </button>
          ))}
        </section>
      ) : null}
    </div>
  );
}

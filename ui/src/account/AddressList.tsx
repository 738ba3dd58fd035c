// The "Generated Addresses" list with its infinite scroll.
import { useEffect, useRef } from 'react';
import { formatDuration } from '../pattern/format';
import { useFrame } from '../shell/FrameContext';
import { pick } from '../shell/i18n';
import { phraseText, type SavedSeed } from '../vault/vaultRecords';
import type { AddressPage } from './accountRecords';
import { accountSettings, explorerPageUrl } from './accountSettings';
import { formatAttempts, type AddressRow } from './addressRows';
import { formatDateTime } from './formatDateTime';

export const SCROLL_ROOT_MARGIN = '320px 0px';

export interface AddressListProps {
  rows: AddressRow[];
  seeds: SavedSeed[];
  page: AddressPage | null;
  loadingMore: boolean;
  onLoadMore: () => void;
  onShowSeed: (address: string) => void;
  onDeleteSeed: (address: string) => void;
  explorerName?: string;
  explorerBase?: string;
}

export function AddressList(props: AddressListProps) {
  const { language, copyText, openExternal } = useFrame();
  const say = (en: string, ru: string) => pick(language, en, ru);
  const sentinel = useRef<HTMLDivElement | null>(null);
  const hasMore = Boolean(props.page?.hasMore);
  const loadMore = useRef(props.onLoadMore);
  loadMore.current = props.onLoadMore;

  // A new observer for each page: its first report tells whether the sentinel is still in range,
  // so the list keeps filling the view until it is not.
  useEffect(() => {
    const target = sentinel.current;
    if (!hasMore || !target || typeof IntersectionObserver === 'undefined') return undefined;
    const observer = new IntersectionObserver((entries) => {
      if (entries.some((entry) => entry.isIntersecting)) loadMore.current();
    }, { rootMargin: SCROLL_ROOT_MARGIN });
    observer.observe(target);
    return () => observer.disconnect();
  }, [hasMore, props.page, props.loadingMore]);

  const explorerName = props.explorerName ?? accountSettings.explorerName;
  const seedsByAddress = new Map<string, SavedSeed>();
  for (const seed of props.seeds) if (!seedsByAddress.has(seed.address)) seedsByAddress.set(seed.address, seed);

  return (
    <section className="card address-list" data-card="generated-addresses">
      <h3 className="card-title">{say('Generated Addresses', 'Сгенерированные адреса')}</h3>
      {props.rows.length === 0 ? (
        <p className="muted">{say('No synced addresses yet.', 'Синхронизированных адресов пока нет.')}</p>
      ) : (
        <ul className="address-rows">
          {props.rows.map((row) => {
            const seed = seedsByAddress.get(row.address);
            const hasWords = Boolean(seed && Array.isArray(seed.mnemonic) && seed.mnemonic.length > 0);
            return (
              <li key={row.id} className="address-row" data-address={row.address}>
                <div className="address-line">
                  <span className="mono address-full">{row.address}</span>
                  <span className="muted">{formatDateTime(row.createdAt, language)}</span>
                </div>
                <div className="tags">
                  <span className="tag">{row.patternMode}</span>
                  {row.marker ? <span className="tag tag-local">{row.marker}</span> : null}
                  <span className="tag">{formatAttempts(row.attempts)} {say('attempts', 'попыток')}</span>
                  <span className="tag">{formatDuration(row.durationMs)}</span>
                </div>
                <div className="row-buttons">
                  <button type="button" className="small-button" onClick={() => void copyText(row.address)}>
                    {say('Copy Address', 'Копировать адрес')}
                  </button>
                  <button type="button" className="small-button" data-action="explorer"
                    onClick={() => void openExternal(explorerPageUrl(row.address, props.explorerBase))}>
                    {explorerName}
                  </button>
                  {seed && hasWords ? (
                    <>
                      <button type="button" className="small-button" onClick={() => void copyText(phraseText(seed))}>
                        {say('Copy Seed', 'Копировать сид')}
                      </button>
                      <button type="button" className="small-button" onClick={() => props.onShowSeed(row.address)}>
                        {say('Show Seed', 'Показать сид')}
                      </button>
                      <button type="button" className="small-button danger" onClick={() => props.onDeleteSeed(row.address)}>
                        {say('Delete Seed', 'Удалить сид')}
                      </button>
                    </>
                  ) : (
                    <span className="muted note">
                      {say('Seed is only on this device when generated here', 'Сид доступен только на этом устройстве, если адрес создан здесь')}
                    </span>
                  )}
                </div>
              </li>
            );
          })}
        </ul>
      )}
      <div className="scroll-sentinel" ref={sentinel} data-slot="sentinel">
        {props.loadingMore ? (
          <span className="muted">{say('Loading 10 more addresses...', 'Загрузка еще 10 адресов...')}</span>
        ) : hasMore ? (
          <button type="button" className="small-button" onClick={props.onLoadMore}>{say('Load more', 'Загрузить еще')}</button>
        ) : null}
      </div>
    </section>
  );
}

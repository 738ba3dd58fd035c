// One target of the pool: its header and its 48 cells in rows of 16.
import { useRef, type ClipboardEvent, type KeyboardEvent } from 'react';
import { ADDRESS_LENGTH } from '../pattern/alphabet';
import { formatNumber } from '../pattern/format';
import type { PoolTarget, SearchTarget } from '../pattern/targets';
import { combineEstimates } from '../estimates/estimate';
import { pick, type Language } from '../shell/i18n';
import { FIRST_EDITABLE_CELL, LAST_CELL, entryCells } from './poolEditing';
import type { GeneratorScreenStore } from './generatorScreenStore';

const ROW = 16;

export interface PoolCardProps {
  screen: GeneratorScreenStore;
  entry: PoolTarget;
  position: number;
  active: boolean;
  found: boolean;
  openTargets: SearchTarget[];
  removable: boolean;
  running: boolean;
  language: Language;
}

export function PoolCard({ screen, entry, position, active, found, openTargets, removable, running, language }: PoolCardProps) {
  const cells = entryCells(entry);
  const refs = useRef<Array<HTMLInputElement | null>>([]);
  const number = position + 1;
  const focus = (index: number) => refs.current[Math.max(FIRST_EDITABLE_CELL, Math.min(LAST_CELL, index))]?.focus();

  const onKeyDown = (index: number) => (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Backspace' && cells[index] === '' && index > FIRST_EDITABLE_CELL) {
      event.preventDefault();
      focus(index - 1);
    }
  };
  const onPaste = (index: number) => (event: ClipboardEvent<HTMLInputElement>) => {
    event.preventDefault();
    const last = screen.pasteCell(position, index, event.clipboardData.getData('text'));
    focus(last);
  };

  const rows: number[][] = [];
  for (let start = 0; start < ADDRESS_LENGTH; start += ROW) {
    rows.push(Array.from({ length: ROW }, (_, k) => start + k));
  }

  return (
    <div
      className={active ? 'pool-card pool-card-active' : 'pool-card'}
      data-pool={number}
      onClick={() => screen.selectEntry(position)}
    >
      <div className="pool-card-head">
        <strong>{pick(language, 'Target ', 'Цель ')}{number}</strong>
        {found ? <span className="badge badge-found">Found</span> : null}
        <span className="muted pool-avg">{formatNumber(combineEstimates(openTargets))} avg</span>
        {removable ? (
          <button
            type="button"
            className="small-button"
            aria-label={`remove pool ${number}`}
            disabled={running}
            onClick={(event) => { event.stopPropagation(); screen.removeEntryAt(position); }}
          >
            x
          </button>
        ) : null}
      </div>
      <div className="cell-grid">
        {rows.map((row) => (
          <div className="cell-row" key={row[0]}>
            {row.map((index) => (
              <input
                key={index}
                ref={(el) => { refs.current[index] = el; }}
                className={cells[index] ? 'cell mono cell-filled' : 'cell mono'}
                aria-label={`pool ${number} address character ${index + 1}`}
                value={cells[index]}
                placeholder="."
                readOnly={index < FIRST_EDITABLE_CELL}
                disabled={running && index >= FIRST_EDITABLE_CELL}
                autoComplete="off"
                spellCheck={false}
                onChange={(event) => {
                  if (index < FIRST_EDITABLE_CELL) return;
                  if (screen.typeCell(position, index, event.target.value)) focus(index + 1);
                }}
                onKeyDown={onKeyDown(index)}
                onPaste={onPaste(index)}
              />
            ))}
          </div>
        ))}
      </div>
    </div>
  );
}

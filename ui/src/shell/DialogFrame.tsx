import type { ReactNode } from 'react';

export interface DialogFrameProps {
  title: string;
  onClose: () => void;
  /** While the dialog's own flow runs, neither the backdrop nor "x" closes it. */
  busy?: boolean;
  children?: ReactNode;
}

export function DialogFrame({ title, onClose, busy = false, children }: DialogFrameProps) {
  const close = () => {
    if (!busy) onClose();
  };
  return (
    <div className="dialog-backdrop" onMouseDown={(event) => { if (event.target === event.currentTarget) close(); }}>
      <div className="dialog-panel" role="dialog" aria-modal="true" aria-label={title}>
        <div className="dialog-head">
          <h2 className="dialog-title">{title}</h2>
          <button type="button" className="dialog-close" onClick={close}>x</button>
        </div>
        <div className="dialog-body">{children}</div>
      </div>
    </div>
  );
}

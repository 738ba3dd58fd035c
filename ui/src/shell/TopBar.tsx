import type { Dictionary } from './i18n';

export function logicalCpuBadge(cpuBrand: string, logicalProcessors: number | undefined): string {
  if (cpuBrand) return cpuBrand;
  return `${logicalProcessors || 4} logical CPUs`;
}

export interface TopBarProps {
  t: Dictionary;
  version: string;
  cpuBrand: string;
}

export function TopBar({ t, version, cpuBrand }: TopBarProps) {
  const processors = typeof navigator === 'undefined' ? undefined : navigator.hardwareConcurrency;
  return (
    <header className="top-bar">
      <div className="brand">
        <img className="brand-image" src="/corvanite.png" width={48} height={48} alt="" />
        <div>
          <h1 className="brand-title">{t.appTitle}</h1>
          <p className="brand-subtitle">{t.appSubtitle}</p>
        </div>
      </div>
      <div className="badges">
        <span className="badge" data-badge="version">v{version}</span>
        <span className="badge" data-badge="seed-local">{t.seedLocal}</span>
        <span className="badge" data-badge="cpu">{logicalCpuBadge(cpuBrand, processors)}</span>
      </div>
    </header>
  );
}

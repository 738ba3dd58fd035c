/** A figure that plays its short rise each time the value shown changes. */
export function RiseFigure({ label, value }: { label: string; value: string }) {
  return (
    <div className="figure">
      <span className="figure-label">{label}</span>
      <span key={value} className="figure-value rise" data-figure={label}>{value}</span>
    </div>
  );
}

export function HighlightedAddress({ address, marked }: { address: string; marked: ReadonlySet<number> }) {
  return (
    <span className="address mono" data-address={address}>
      {[...address].map((c, i) => (
        <span key={i} className={marked.has(i) ? 'address-char mined' : 'address-char'}>{c}</span>
      ))}
    </span>
  );
}

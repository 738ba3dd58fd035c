export function MessageLine({ message }: { message: string | null }) {
  if (!message) return null;
  return <p className="message-line" role="status">{message}</p>;
}

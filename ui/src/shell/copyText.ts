export const COPIED = 'Copied.';
export const COPY_FAILED = 'Clipboard copy failed.';

export async function copyText(text: string, setMessage: (message: string) => void): Promise<void> {
  try {
    await navigator.clipboard.writeText(text);
    setMessage(COPIED);
  } catch (failure) {
    setMessage(failure instanceof Error ? failure.message : COPY_FAILED);
  }
}

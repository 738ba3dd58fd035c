type TonLibrary = typeof import('./tonconnect');

let loading: Promise<TonLibrary> | null = null;

export function loadTonLibrary(): Promise<TonLibrary> {
  // A failed load is not kept, so that a later call tries again.
  loading ??= import('./tonconnect').catch((failure: unknown) => {
    loading = null;
    throw failure;
  });
  return loading;
}

/** The 2048 BIP-39 English words in their standard order. */
export async function loadMnemonicWordList(): Promise<string[]> {
  const library = await loadTonLibrary();
  return [...library.mnemonicWordList];
}

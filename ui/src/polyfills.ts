// The TON libraries expect Node's Buffer as a global; the web view has none.
import { Buffer } from 'buffer';

const scope = globalThis as typeof globalThis & { Buffer?: typeof Buffer };
if (!scope.Buffer) scope.Buffer = Buffer;

export { Buffer };

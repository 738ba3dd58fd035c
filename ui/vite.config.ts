import { defineConfig } from 'vitest/config';

// The shell serves dist/ from its own origin and also loads it from a file table, so every
// reference stays relative. The TON library is one on-demand chunk. The Buffer shim is a second
// entry, so that it stays one chunk which both the main script and the TON chunk import, and the
// bundler's own helpers go along with it instead of into a seventh file.
export default defineConfig({
  base: './',
  oxc: { jsx: { runtime: 'automatic' } },
  server: { host: '127.0.0.1', port: 1420, strictPort: true },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2022',
    modulePreload: { polyfill: false },
    chunkSizeWarningLimit: 1024,
    rolldownOptions: {
      input: { index: 'index.html', polyfills: 'src/polyfills.ts' },
    },
  },
  test: {
    include: ['tests/**/*.test.{ts,tsx}'],
    setupFiles: ['tests/helpers/loopbackOnly.ts'],
    environment: 'node',
    testTimeout: 20000,
    hookTimeout: 60000,
  },
});

import { defineConfig } from 'vitest/config';

// The shell serves dist/ from its own origin and also loads it from a file table, so every
// reference stays relative. The TON library is one on-demand chunk; the Buffer shim is its own
// chunk that both the main script and the TON chunk import.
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
      output: {
        codeSplitting: {
          groups: [
            {
              // The bundler's own helpers ride along with the shim that every chunk already imports.
              name: 'polyfills',
              test: /rolldown\/runtime|[\\/]node_modules[\\/](buffer|base64-js|ieee754)[\\/]|[\\/]src[\\/]polyfills\.ts$/,
            },
          ],
        },
      },
    },
  },
  test: {
    include: ['tests/**/*.test.{ts,tsx}'],
    environment: 'node',
    testTimeout: 20000,
    hookTimeout: 60000,
  },
});

import { defineConfig } from 'vitest/config';

// The end-to-end run drives the built application; it is not part of the quick unit run.
export default defineConfig({
  test: {
    include: ['e2e/**/*.e2e.test.ts'],
    environment: 'node',
    fileParallelism: false,
    testTimeout: 180000,
    hookTimeout: 60000,
  },
});

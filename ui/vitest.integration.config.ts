import { defineConfig } from "vitest/config";

// Data-layer tests in Node against the real bridge (kithra-serve) and the real local cloud.
export default defineConfig({
  test: {
    environment: "node",
    include: ["tests/integration/**/*.test.ts"],
    globalSetup: ["tests/integration/global-setup.ts"],
    fileParallelism: false,
    testTimeout: 120_000,
    hookTimeout: 120_000,
  },
});

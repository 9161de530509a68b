import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    include: ["tests/**/*.test.ts"],
    globalSetup: ["tests/global-setup.ts"],
    testTimeout: 120_000,
    hookTimeout: 240_000,
    // Test files share one instance; a few at a time keeps the machine usable.
    maxWorkers: 2,
    // The official client warns once per file that Node 20 is old; that is known and expected.
    onConsoleLog: (log) => !log.includes("Node.js 20 and below are deprecated"),
  },
});

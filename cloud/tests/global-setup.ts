// A throwaway instance for the whole test run: its own cluster in a temporary folder, one
// server as `make cloud` runs it and one with sign-up confirmation on and a small assistant
// quota. Everything is removed afterwards.
import { chmodSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { TestProject } from "vitest/node";
import { settingsFromEnv, type Settings } from "../server/settings.ts";
import { startCloud, type RunningCloud } from "../server/start.ts";

export interface CloudInfo {
  url: string;
  strictUrl: string;
  anonKey: string;
  quota: number;
  jwtSecret: string;
  /** The cluster itself, for tests that must hold transactions open. */
  pgPort: number;
  pgPassword: string;
}

declare module "vitest" {
  export interface ProvidedContext {
    cloud: CloudInfo;
  }
}

let cloud: RunningCloud | null = null;
let dir = "";

export async function setup(project: TestProject) {
  dir = mkdtempSync(join(tmpdir(), "kithra-cloud-test-"));
  chmodSync(dir, 0o711);
  const base: Settings = {
    ...settingsFromEnv({}),
    port: 0,
    publicUrl: "",
    // Most tests talk from 127.0.0.1; the per-address request limit is covered by the unit tests,
    // the limits on tries by tests that call from addresses of their own (127.0.0.x).
    rate: { authPerAddress: 100_000, attemptsPerEmail: 8, attemptsPerAddress: 30, emailIntervalSec: 60 },
  };
  const quiet = () => {};
  cloud = await startCloud(join(dir, "instance"), base, quiet, { fsync: false });
  const strict = await cloud.addServer({ ...base, confirmSignup: true, ai: { ...base.ai, dailyQuota: 3 } });
  // The throwaway instance's secret lets tests make expired tokens.
  project.provide("cloud", {
    url: cloud.url,
    strictUrl: strict.url,
    anonKey: cloud.anonKey,
    quota: 3,
    jwtSecret: cloud.secrets.jwtSecret,
    pgPort: cloud.pgPort,
    pgPassword: cloud.secrets.pgPassword,
  });
}

export async function teardown() {
  await cloud?.stop();
  if (dir) rmSync(dir, { recursive: true, force: true });
}

// One local cloud for the whole run of the data-layer tests.
import type { TestProject } from "vitest/node";

import { startTestCloud, type CloudAccess, type TestCloud } from "./cloudHarness";

declare module "vitest" {
  export interface ProvidedContext {
    cloud: CloudAccess;
  }
}

let cloud: TestCloud | null = null;

export async function setup(project: TestProject) {
  cloud = await startTestCloud();
  project.provide("cloud", { url: cloud.url, anonKey: cloud.anonKey, dir: cloud.dir });
}

export async function teardown() {
  await cloud?.stop();
}

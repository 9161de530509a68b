// The web view's profile persists: what the interface keeps in local storage is there next run.
import assert from "node:assert/strict";
import { test } from "node:test";

import { startSession, tempHome } from "./harness.mjs";

test("local storage survives a restart", async () => {
  const home = tempHome();
  try {
    const first = await startSession(home.env);
    await first.waitForLoad();
    const value = `v-${Date.now()}`;
    await first.execute("localStorage.setItem('kithra_probe', arguments[0])", value);
    await first.close();

    const second = await startSession(home.env);
    try {
      await second.waitForLoad();
      assert.equal(await second.execute("return localStorage.getItem('kithra_probe')"), value);
    } finally {
      await second.close();
    }
  } finally {
    home.remove();
  }
});

// The .deb as a user gets it: `cpack` builds it from the build tree, lintian finds no error, and
// the executable unpacked from it into a temporary root opens the interface under Xvfb (the
// interface's files are built into the executable, so it needs nothing beside it).
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { startSession, tempHome, waitUntil } from "../desktop/harness.mjs";

const BUILD = process.env.KITHRA_BUILD_DIR ?? new URL("../../../build", import.meta.url).pathname;

let deb;
let root;

before(() => {
  execFileSync("cpack", ["-G", "DEB"], { cwd: BUILD, stdio: "ignore" });
  const arch = execFileSync("dpkg", ["--print-architecture"], { encoding: "utf8" }).trim();
  const version = /CPACK_PACKAGE_VERSION "([^"]+)"/.exec(readFileSync(join(BUILD, "CPackConfig.cmake"), "utf8"))[1];
  deb = join(BUILD, `kithra_${version}_${arch}.deb`);
  root = mkdtempSync(join(tmpdir(), "kithra-package-"));
  execFileSync("dpkg-deb", ["-x", deb, root]);
});

after(() => rmSync(root, { recursive: true, force: true }));

test("lintian reports no error", () => {
  const run = spawnSync("lintian", ["--fail-on", "error", deb], { encoding: "utf8" });
  assert.equal(run.status, 0, run.stdout + run.stderr);
  assert.doesNotMatch(run.stdout, /^E: /m);
});

test("it holds the executable, the desktop entry and the icons, and depends on what the executable links", () => {
  for (const file of [
    "usr/bin/kithra",
    "usr/share/applications/com.brenmoor.kithra.desktop",
    "usr/share/icons/hicolor/scalable/apps/com.brenmoor.kithra.svg",
    "usr/share/doc/kithra/copyright",
  ]) {
    assert.ok(existsSync(join(root, file)), file);
  }
  const sizes = readdirSync(join(root, "usr/share/icons/hicolor")).sort();
  assert.deepEqual(sizes, ["128x128", "256x256", "32x32", "scalable"]);
  const depends = execFileSync("dpkg-deb", ["-f", deb, "Depends"], { encoding: "utf8" });
  for (const lib of ["libwebkit2gtk-4.1-0", "libgtk-3-0", "libsqlite3-0", "libsecret-1-0", "libglib2.0-0"]) {
    assert.match(depends, new RegExp(`\\b${lib}\\b`), depends);
  }
  assert.equal(execFileSync("dpkg-deb", ["-f", deb, "Recommends"], { encoding: "utf8" }).trim(), "fonts-noto-cjk");
});

test("the unpacked executable opens the interface", async () => {
  const home = tempHome();
  const session = await startSession(
    { ...home.env, LANGUAGE: "", LC_ALL: "", LC_MESSAGES: "", LANG: "en_US.UTF-8" },
    join(root, "usr/bin/kithra"),
  );
  try {
    await session.waitForLoad();
    const badge = await waitUntil(
      () => session.execute(`return document.querySelector(".account-badge")?.textContent ?? null`),
      "the account badge",
    );
    assert.match(badge, /Local mode/);
  } finally {
    await session.close();
    home.remove();
  }
});

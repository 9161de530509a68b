import { expect, test } from "vitest";

import { e2eeView, passphraseReady, pushProgress } from "./syncRules";

test.each([
  [
    { enabled: false, unlocked: false },
    { badge: null, action: "enable" },
  ],
  [
    { enabled: true, unlocked: false },
    { badge: "locked", action: "unlock" },
  ],
  [
    { enabled: true, unlocked: true },
    { badge: "on", action: null },
  ],
])("encryption %j shows %j", (e2ee, view) => {
  expect(e2eeView(e2ee)).toEqual(view);
});

test.each([
  ["1234567", false, false],
  ["12345678", false, true],
  ["12345678", true, false],
  ["密码密码密码密码", false, true],
  ["😀😀😀😀", false, true],
])("the passphrase %j (busy %s) may be used: %s", (passphrase, busy, ready) => {
  expect(passphraseReady(passphrase, busy)).toBe(ready);
});

test.each([
  [1000, 1000, 0],
  [1000, 250, 0.75],
  [1000, 0, 1],
  [0, 0, 1],
  [10, 12, 0],
])("from %i pending to %i the push is %f done", (start, now, done) => {
  expect(pushProgress(start, now)).toBe(done);
});

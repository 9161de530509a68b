import { expect, test } from "vitest";

import type { RefusedChange } from "../../data/refusals";
import { translate } from "../../i18n";
import { refusedItems, retryToast } from "./refusedRules";

const change = (over: Partial<RefusedChange>): RefusedChange => ({
  table: "contacts",
  key: "k1",
  label: "李雷",
  reason: 'invalid input syntax for type integer: "abc"',
  refused_at: "2025-01-01T00:00:00.000Z",
  ...over,
});

test.each([
  [change({}), { kind: "sync.refused.kind.contact", label: "李雷" }],
  [change({ table: "rel_categories", label: "  球友 " }), { kind: "sync.refused.kind.tag", label: "球友" }],
  // A reminder is named by its contact; one whose contact is gone, or blank, has no name.
  [change({ table: "reminders", label: null }), { kind: "sync.refused.kind.reminder", label: null }],
  [change({ label: "   " }), { kind: "sync.refused.kind.contact", label: null }],
])("%j is listed as %j", (c, shown) => {
  expect(refusedItems([c])).toEqual([
    { id: `${c.table}:${c.key}`, ref: { table: c.table, key: c.key }, reason: c.reason, ...shown },
  ]);
});

test("the same key in two tables is two entries", () => {
  const ids = refusedItems([change({}), change({ table: "reminders" })]).map((i) => i.id);
  expect(new Set(ids).size).toBe(2);
});

const say = (key: Parameters<typeof translate>[1], values?: Parameters<typeof translate>[2]) =>
  translate("zh", key, values);

test.each([
  ["sent", [], { msg: "已重新发送，云端已接收", type: "ok" }],
  ["queued", [], { msg: "已放回待同步，下次同步时发送", type: "ok" }],
  ["refused", [change({ reason: "too long" })], { msg: "云端仍然拒收：too long", type: "err" }],
] as const)("sending again that ends %s says %j", (outcome, after, toast) => {
  expect(retryToast(outcome, { table: "contacts", key: "k1" }, after, say)).toEqual(toast);
});

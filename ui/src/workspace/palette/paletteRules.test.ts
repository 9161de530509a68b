import { describe, expect, test } from "vitest";

import type { Contact } from "../../data/records";
import { PALETTE_ACTIONS } from "../actions/actionList";
import { actionViews } from "../actions/actionViews";
import { translate, type Lang, type MessageKey, type MessageValues } from "../../i18n";
import { WorkspaceStore } from "../store";
import { choosable, CLOSED, paletteRows, paletteStep, type PaletteEvent, type PaletteRow } from "./paletteRules";

/** A workspace still waiting for its data source: refresh cannot run yet, the rest can. */
const waiting = new WorkspaceStore(
  {
    createDataSource: () => new Promise(() => {}),
    isDesktopHost: () => true,
    fallbackReason: () => null,
    deviceId: "d",
    signOut: () => {},
  },
  null,
);
const commandsIn = (lang: Lang) => {
  const t = (key: MessageKey, values?: MessageValues) => translate(lang, key, values);
  return actionViews(waiting, waiting.getState(), t, "Linux x86_64", PALETTE_ACTIONS);
};
const commands = commandsIn("zh");
const contact = (name: string, strength: number, company: string | null = null, city: string | null = null) =>
  ({ id: name, name, company, city, strength }) as Contact;
const contacts = [
  ...Array.from({ length: 9 }, (_, i) => contact(`Ann ${i}`, i * 10)),
  contact("Bob", 50, "ACME 图书"),
  contact("Eve", 99, null, "Annecy"),
  contact("Zoë", 50, "Zed"),
  contact("Zed", 50),
];
const rows = (q: string) =>
  paletteRows(q, contacts, commands).map((r) => (r.kind === "command" ? r.command.id : r.contact.name));

describe("rows", () => {
  test.each([
    ["", ["graph", "contacts", "insights", "refresh", "managecats"]],
    ["   ", ["graph", "contacts", "insights", "refresh", "managecats"]],
    // Nine match: the seven strongest, and no command.
    ["ann", ["Ann 8", "Ann 7", "Ann 6", "Ann 5", "Ann 4", "Ann 3", "Ann 2"]],
    ["ANN 1", ["Ann 1"]],
    // Companies match too; a city never does.
    ["acme", ["Bob"]],
    ["annecy", []],
    ["图", ["Bob", "graph"]],
    ["前往", ["graph", "contacts", "insights"]],
    ["zzz", []],
    // Equal strengths keep the list's order.
    ["zed", ["Zoë", "Zed"]],
  ])("%j → %j", (q, expected) => expect(rows(q)).toEqual(expected));
});

describe("highlight", () => {
  const down = (rows: number): PaletteEvent => ({ type: "down", rows });
  const up = (rows: number): PaletteEvent => ({ type: "up", rows });
  test.each<[string, PaletteEvent[], number]>([
    ["down stops at the last row", [down(3), down(3), down(3), down(3)], 2],
    ["up stops at the first row", [down(5), up(5), up(5)], 0],
    ["typing after three downs goes back to the first", [down(9), down(9), down(9), { type: "type", query: "a" }], 0],
    ["opening again starts at the first", [down(5), down(5), { type: "open" }], 0],
    ["no rows stays at the first", [down(0)], 0],
    ["the pointer highlights its row, the arrows go on from there", [{ type: "hover", index: 3 }, down(5)], 4],
  ])("%s", (_, events, highlight) => expect(events.reduce(paletteStep, CLOSED).highlight).toBe(highlight));

  test("opening empties the query", () => {
    const typed = paletteStep(CLOSED, { type: "type", query: "ann" });
    expect(paletteStep(typed, { type: "open" })).toEqual({ query: "", highlight: 0 });
  });
});

test.each<[lang: Lang, labels: string[]]>([
  ["zh", ["前往 图谱", "前往 人脉", "前往 洞察", "刷新数据", "管理分类"]],
  ["en", ["Go to Graph", "Go to People", "Go to Insights", "Refresh", "Manage tags"]],
  ["de", ["Zu Graph wechseln", "Zu Personen wechseln", "Zu Einblicke wechseln", "Aktualisieren", "Tags verwalten"]],
])("the commands in %s read %j and are found by what they read", (lang, labels) => {
  const listed = commandsIn(lang);
  expect(listed.map((c) => c.label)).toEqual(labels);
  expect(paletteRows(labels[1]!.slice(-4), [], listed).map((r) => r.kind === "command" && r.command.id)).toContain(
    "contacts",
  );
});

test.each<[string, PaletteRow | undefined, boolean]>([
  ["no row", undefined, false],
  ["a contact", { kind: "contact", contact: contacts[0]! }, true],
  ["a command that can run", { kind: "command", command: commands[0]! }, true],
  ["a command that cannot run yet", { kind: "command", command: commands[3]! }, false],
])("choosing %s does something: %s", (_, row, does) => {
  expect(choosable(row)).toBe(does);
});

test("each command shows its shortcut with the platform's modifier", () => {
  expect(commands.map((c) => [c.id, c.keys, c.enabled])).toEqual([
    ["graph", "Ctrl+1", true],
    ["contacts", "Ctrl+2", true],
    ["insights", "Ctrl+3", true],
    ["refresh", "Ctrl+R", false],
    ["managecats", null, true],
  ]);
});

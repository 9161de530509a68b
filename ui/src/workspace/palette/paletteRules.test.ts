import { expect, test } from "vitest";

import type { Contact } from "../../data/records";
import type { PaletteCommand } from "../commands";
import { paletteRows } from "./paletteRules";

const commands: PaletteCommand[] = [
  { id: "graph", label: "前往 图谱", hint: "视图", run: () => {} },
  { id: "contacts", label: "前往 人脉", hint: "视图", run: () => {} },
  { id: "insights", label: "前往 洞察", hint: "视图", run: () => {} },
  { id: "refresh", label: "刷新数据", run: () => {} },
  { id: "managecats", label: "管理分类", run: () => {} },
];
const contact = (name: string, strength: number, company: string | null = null, city: string | null = null) =>
  ({ id: name, name, company, city, strength }) as Contact;
const contacts = [
  ...Array.from({ length: 9 }, (_, i) => contact(`Ann ${i}`, i * 10)),
  contact("Bob", 50, "ACME 图书"),
  contact("Eve", 99, null, "Annecy"),
];
const rows = (q: string) =>
  paletteRows(q, contacts, commands).map((r) => (r.kind === "command" ? r.command.id : r.contact.name));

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
])("%j → %j", (q, expected) => expect(rows(q)).toEqual(expected));

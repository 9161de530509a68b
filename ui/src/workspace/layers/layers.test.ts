import { expect, test } from "vitest";

import { newContactRecord } from "../../data/records";
import { escapeStep, inDrawingOrder, topLayer, withLayer, type Layer } from "./layers";

const ann = newContactRecord({ id: "a", user_id: "u", name: "Ann" });
const L = {
  menu: { kind: "accountMenu" },
  tags: { kind: "tagManager" },
  sync: { kind: "syncSettings" },
  newContact: { kind: "newContact" },
  palette: { kind: "palette" },
  assistant: { kind: "assistant", contact: ann, from: "panel" },
  signIn: { kind: "signIn" },
  importing: { kind: "transfer", dialog: { kind: "import" }, held: true },
} satisfies Record<string, Layer>;
const kinds = (layers: readonly Layer[]) => layers.map((l) => l.kind);

test.each<[string, Layer[], string[]]>([
  [
    "a higher level covers a lower one, whatever opened first",
    [L.signIn, L.palette, L.tags],
    ["tagManager", "palette", "signIn"],
  ],
  [
    "within level 50 the listed order holds",
    [L.newContact, L.sync, L.tags],
    ["tagManager", "syncSettings", "newContact"],
  ],
  ["within level 60 the later opened is on top", [L.assistant, L.palette], ["assistant", "palette"]],
  ["… either way round", [L.palette, L.assistant], ["palette", "assistant"]],
  ["the account menu lies under every overlay", [L.tags, L.menu], ["accountMenu", "tagManager"]],
])("%s", (_, layers, order) => {
  expect(kinds(inDrawingOrder(layers))).toEqual(order);
  expect(topLayer(layers)?.kind).toBe(order.at(-1));
});

test.each<[string, Layer[], boolean, ReturnType<typeof escapeStep>]>([
  ["nothing open, a contact selected: deselects", [], true, { close: null, deselect: true }],
  ["nothing open, nothing selected: nothing", [], false, { close: null, deselect: false }],
  ["a dialog over the panel: the dialog only", [L.newContact], true, { close: "newContact", deselect: false }],
  [
    "the palette over the assistant: the palette only",
    [L.assistant, L.palette],
    true,
    { close: "palette", deselect: false },
  ],
  [
    "the tag manager under the palette: the palette only",
    [L.tags, L.palette],
    true,
    { close: "palette", deselect: false },
  ],
  ["the account menu: it closes and the selection clears", [L.menu], true, { close: "accountMenu", deselect: true }],
  ["an import being written: nothing", [L.importing], true, { close: null, deselect: false }],
])("Escape with %s", (_, layers, selected, step) => {
  expect(escapeStep(layers, selected)).toEqual(step);
});

test("one layer per kind: opening it again replaces its contents in place", () => {
  const pair: Layer = { kind: "merge", pair: ["a", "b"] };
  const other: Layer = { kind: "merge", pair: ["c", "d"] };
  expect(withLayer(withLayer([pair, L.palette], other), L.tags)).toEqual([other, L.palette, L.tags]);
});

import { expect, test } from "vitest";

import { newContactRecord } from "../../data/records";
import { contactsByName, initial, picksOf } from "./weeklyRules";

const pick = (name: string) => ({ name, reason: "r", opener: "o" });

test.each([
  [{ picks: ["a", "b", "c", "d", "e"].map(pick) }, ["a", "b", "c"]],
  [{ picks: [pick("a")] }, ["a"]],
  [{}, []],
  [{ picks: "nonsense" }, []],
])("an answer %j gives the picks %j", (data, names) => {
  expect(picksOf(data).map((p) => p.name)).toEqual(names);
});

test("a pick with a name two contacts share means the later one; unnamed contacts are never matched", () => {
  const contacts = [
    newContactRecord({ id: "1", user_id: "u", name: "Ann" }),
    newContactRecord({ id: "2", user_id: "u", name: "" }),
    newContactRecord({ id: "3", user_id: "u", name: "Ann" }),
  ];
  const byName = contactsByName(contacts);
  expect(byName.get("Ann")?.id).toBe("3");
  expect(byName.has("")).toBe(false);
  expect([initial("王小明"), initial(""), initial(null), initial("😀x")]).toEqual(["王", "·", "·", "😀"]);
});

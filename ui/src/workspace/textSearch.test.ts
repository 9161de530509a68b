import { expect, test } from "vitest";

import { newContactRecord } from "../data/records";
import { strongestMatches } from "./contactOrder";
import { shownRows } from "./people/peopleRules";
import { keyMatches, queryOf, textKey } from "./textSearch";

test.each<[text: string, typed: string, found: boolean]>([
  ["林晓", "linxiao", true],
  ["林晓", "lx", true],
  ["林晓", "linx", true],
  ["林晓", "lxiao", true],
  ["林晓", "xiao", true],
  ["林晓", "LinXiao", true],
  ["林晓", "lin xiao", true],
  ["林晓", "林", true],
  ["林晓", "", true],
  ["林晓", "xl", false],
  ["林晓", "liu", false],
  ["林晓", "linxiaoo", false],
  // Every reading of a character counts: surnames and places read otherwise than the common word.
  ["曾晓", "zengxiao", true],
  ["曾晓", "cengxiao", true],
  ["重庆", "chongqing", true],
  ["重庆", "cq", true],
  ["吕方", "lvfang", true],
  ["吕方", "lufang", true],
  ["字节跳动", "zjtd", true],
  ["字节跳动", "tiaodong", true],
  ["字节跳动", "zd", false],
  ["北京", "bj", true],
  ["銀行", "yinhang", true],
  ["ACME 图书", "acme", true],
  ["ACME 图书", "ts", true],
  ["ACME 图书", "at", false],
  // Latin names without their accents, in any case.
  ["José Álvarez", "jose", true],
  ["José Álvarez", "JOSÉ alv", true],
  ["Zoë", "zoe", true],
  ["Müller", "muller", true],
  ["Anna", "nn", true],
  ["Anna", "ana", false],
])("%s is found by %j: %s", (text, typed, found) => {
  expect(keyMatches(textKey(text), queryOf(typed))).toBe(found);
});

const contact = (id: string, name: string, over: Record<string, string> = {}) =>
  newContactRecord({ id, user_id: "u", name, strength: 50, ...over });
const network = [
  contact("a", "林晓", { company: "字节跳动", role: "产品经理", city: "北京" }),
  contact("b", "José Álvarez", { company: "Telefónica", city: "Madrid" }),
  contact("c", "刘洋", { company: "腾讯", city: "深圳" }),
];

test.each<[typed: string, people: string[], searches: string[]]>([
  ["lx", ["a"], ["a"]],
  ["zjtd", ["a"], ["a"]],
  // A city is searched in the people list only.
  ["shenzhen", ["c"], []],
  ["bj", ["a"], []],
  ["产品经理 字节", ["a"], []],
  ["telefonica", ["b"], ["b"]],
  ["jose", ["b"], ["b"]],
  ["ly", ["c"], ["c"]],
])("%j: the people list shows %j, the palette and the graph's search find %j", (typed, people, searches) => {
  expect(shownRows(network, typed).map((c) => c.id)).toEqual(people);
  expect(strongestMatches(network, typed, 7).map((c) => c.id)).toEqual(searches);
});

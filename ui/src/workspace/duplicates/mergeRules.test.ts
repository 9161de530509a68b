import { describe, expect, test } from "vitest";

import { newContactRecord, type Contact } from "../../data/records";
import { defaultChoices, defaultSide, mergePatch, movedReminder, type MergeField } from "./mergeRules";

const OLD = "2026-01-01T00:00:00.000Z";
const NEW = "2026-03-01T00:00:00.000Z";

const contact = (id: string, fields: Partial<Contact>): Contact =>
  newContactRecord({ id, user_id: "u", name: "Ana Li", ...fields });

describe("which value wins per field", () => {
  test.each<[string, MergeField, Partial<Contact>, Partial<Contact>, "kept" | "other"]>([
    ["only the other has it", "email", { email: null }, { email: "a@x.io" }, "other"],
    ["only the kept has it", "email", { email: "a@x.io" }, { email: null }, "kept"],
    ["blank counts as empty", "city", { city: "  " }, { city: "Lyon" }, "other"],
    [
      "both have it, the other is newer",
      "company",
      { company: "Acme", updated_at: OLD },
      { company: "Initech", updated_at: NEW },
      "other",
    ],
    [
      "both have it, the kept is newer",
      "company",
      { company: "Acme", updated_at: NEW },
      { company: "Initech", updated_at: OLD },
      "kept",
    ],
    [
      "both have it, same age: the kept",
      "role",
      { role: "CTO", updated_at: OLD },
      { role: "CEO", updated_at: OLD },
      "kept",
    ],
    ["neither has it: the kept", "notes", { notes: null }, { notes: "" }, "kept"],
  ])("%s", (_, field, kept, other, side) => {
    expect(defaultSide(contact("k", kept), contact("o", other), field)).toBe(side);
  });
});

describe("the merged contact", () => {
  const kept = contact("k", {
    email: null,
    company: "Acme",
    interaction_count: 3,
    last_contact_at: OLD,
    category_id: "tag-k",
    updated_at: OLD,
  });
  const other = contact("o", {
    email: "a@x.io",
    company: "Initech",
    interaction_count: 4,
    last_contact_at: NEW,
    category_id: "tag-o",
    updated_at: NEW,
  });

  test("by default: newer non-empty values, counts summed, later last contact, kept tag", () => {
    const patch = mergePatch(kept, other, defaultChoices(kept, other));
    expect(patch).toEqual({ email: "a@x.io", company: "Initech", interaction_count: 7, last_contact_at: NEW });
    expect(patch).not.toHaveProperty("category_id");
  });

  test("a field the user gives back to the kept contact stays as it was", () => {
    const choices = { ...defaultChoices(kept, other), company: "kept" as const };
    expect(mergePatch(kept, other, choices)).not.toHaveProperty("company");
  });

  test("the kept contact's later last contact stays", () => {
    const patch = mergePatch(
      { ...kept, last_contact_at: NEW },
      { ...other, last_contact_at: OLD },
      defaultChoices(kept, other),
    );
    expect(patch).not.toHaveProperty("last_contact_at");
  });

  test("a never-contacted kept contact takes the other's last contact", () => {
    const patch = mergePatch({ ...kept, last_contact_at: null }, other, defaultChoices(kept, other));
    expect(patch.last_contact_at).toBe(NEW);
  });
});

describe("the reminder", () => {
  test.each<
    [
      string,
      { frequency_days: number; enabled: number } | null,
      { frequency_days: number; enabled: number } | null,
      unknown,
    ]
  >([
    [
      "moves when the kept contact has none",
      null,
      { frequency_days: 14, enabled: 1 },
      { frequency_days: 14, enabled: 1 },
    ],
    [
      "moves over a switched-off one",
      { frequency_days: 30, enabled: 0 },
      { frequency_days: 14, enabled: 1 },
      { frequency_days: 14, enabled: 1 },
    ],
    ["the kept contact's own stays", { frequency_days: 30, enabled: 1 }, { frequency_days: 14, enabled: 1 }, null],
    ["nothing to move", null, null, null],
    ["a switched-off one does not move", null, { frequency_days: 14, enabled: 0 }, null],
  ])("%s", (_, kept, other, expected) => {
    expect(movedReminder(kept, other)).toEqual(expected);
  });
});

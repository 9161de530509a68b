import { afterEach, expect, test } from "vitest";

import type { Invoke } from "../../data/bridge";
import { newContactRecord } from "../../data/records";
import type { WorkspaceState } from "../store";
import { NOTIFIED_KEY } from "./deviceSettings";
import { notifyDue } from "./reminderNotifier";

const NOW = Date.parse("2026-06-30T12:00:00.000Z");
const ago = (days: number) => new Date(NOW - days * 86_400_000).toISOString();

afterEach(() => localStorage.clear());

/** Due contacts, each [id, name, days since last contact], with a 7-day reminder. */
function stateWith(rows: [string, string, number][]): () => WorkspaceState {
  const contacts = rows.map(([id, name, days]) =>
    newContactRecord({ id, user_id: "u", name, last_contact_at: ago(days), created_at: ago(400) }),
  );
  const reminders = Object.fromEntries(rows.map(([id]) => [id, { frequency_days: 7, enabled: 1 }]));
  return () => ({ contacts, reminders }) as unknown as WorkspaceState;
}

test("a notification the host refuses does not stop the others, and only it is tried again", async () => {
  const shown: string[] = [];
  const warned: unknown[][] = [];
  // The host answers each notice on its own; this one it cannot show (no service, say).
  const contactOf = (args: unknown) => String((args as { contactId?: unknown }).contactId);
  const invoke: Invoke = async (_cmd, args) => {
    if (contactOf(args) === "b") throw new Error("the notification service did not answer");
    shown.push(contactOf(args));
    return null;
  };
  const deps = {
    invoke,
    getState: stateWith([
      ["a", "Ana", 30],
      ["b", "Ben", 20],
      ["c", "Cy", 10],
    ]),
    subscribe: () => () => {},
    now: () => NOW,
    warn: (...args: unknown[]) => warned.push(args),
  };
  expect(await notifyDue(deps)).toBe(2);
  expect(shown).toEqual(["a", "c"]);
  expect(warned).toEqual([["[reminders]", "the notification service did not answer"]]);
  expect(Object.keys(JSON.parse(localStorage.getItem(NOTIFIED_KEY)!) as object).sort()).toEqual(["a", "c"]);

  // The next check shows only the one that failed, once the host takes it.
  shown.length = 0;
  const next = {
    ...deps,
    invoke: (async (_cmd, args) => void shown.push(contactOf(args))) as Invoke,
  };
  expect(await notifyDue(next)).toBe(1);
  expect(shown).toEqual(["b"]);
  expect(await notifyDue(next)).toBe(0);
});

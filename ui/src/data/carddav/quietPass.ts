// When a pass may stop after its first question to the server: the last pass left both sides
// equal, the server names no change since, and no contact here changed. Then reading every link and
// every contact would only find that again.
import type { BookChanges } from "./davClient";
import type { QuietMark } from "./linkStore";

/** Whether the pass has nothing to do: `changes` since the account's token, `contacts` their version now. */
export function isQuiet(
  mark: QuietMark | null,
  syncToken: string | null,
  changes: BookChanges | null,
  contacts: string,
): boolean {
  return (
    mark !== null &&
    syncToken !== null &&
    mark.token === syncToken &&
    changes !== null &&
    changes.changed.size === 0 &&
    changes.deleted.length === 0 &&
    mark.contacts === contacts
  );
}

/** What a full pass did, as far as whether it left both sides equal. */
export interface PassDone {
  /** Contacts created, changed or deleted here. */
  wroteHere: boolean;
  declined: number;
  /** Cards to write and delete, and how many were written and deleted without a second read. */
  planned: number;
  done: number;
  token: string | null;
}

/**
 * The mark a full pass leaves: only one that wrote nothing here (its own writes would look like a
 * user's change, and one made meanwhile must not be taken for its own), asked nothing the user
 * declined and wrote every card as planned.
 */
export function markAfter(pass: PassDone, contacts: string): QuietMark | null {
  if (pass.wroteHere || pass.declined > 0 || pass.done !== pass.planned || pass.token === null) return null;
  return { token: pass.token, contacts };
}

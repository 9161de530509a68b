// Which local rows were written while a sync pass was under way. A push marks as synchronised only
// the rows that nothing wrote after it selected them; everything else goes out with a later pass.

interface Entry {
  table: string;
  ids: Set<string> | null; // null: the write touched rows not known by id
  finished: number | null;
}

export class WriteLog {
  private clock = 0;
  private entries: Entry[] = [];

  /** Records a write that is about to run; call the result once its statement has completed. */
  begin(table: string, ids: Iterable<string> | null): () => void {
    const entry: Entry = { table, ids: ids ? new Set(ids) : null, finished: null };
    this.entries.push(entry);
    return () => {
      entry.finished = ++this.clock;
    };
  }

  /** A point in time: writes that complete after it count as later than it. */
  now(): number {
    return ++this.clock;
  }

  /** Whether a write may have changed the row after `since` (or is still running). */
  touchedSince(table: string, id: string, since: number): boolean {
    return this.entries.some(
      (e) => e.table === table && (e.finished === null || e.finished > since) && (e.ids === null || e.ids.has(id)),
    );
  }

  /** Forgets writes that completed; called when a new pass starts, before it selects anything. */
  prune(): void {
    this.entries = this.entries.filter((e) => e.finished === null);
  }
}

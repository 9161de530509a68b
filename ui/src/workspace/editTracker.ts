/**
 * Keeps loads from taking back edits. A load that ran while an edit was being written may have
 * read the data before the edit, so it waits for edits under way and reads again when one began
 * meanwhile.
 */
export class EditTracker {
  private begun = 0;
  private open = 0;
  private idle: (() => void)[] = [];

  /** Runs an edit (its change on screen and its write), counted from start to end. */
  async run<T>(edit: () => Promise<T>): Promise<T> {
    this.begun++;
    this.open++;
    try {
      return await edit();
    } finally {
      if (--this.open === 0) for (const wake of this.idle.splice(0)) wake();
    }
  }

  /**
   * Loads once no edit is under way, again while edits begin during the load; after `tries`
   * loads that all overlapped an edit, the last one is taken.
   */
  async load<T>(load: () => Promise<T>, tries = 5): Promise<T> {
    for (let attempt = 1; ; attempt++) {
      if (this.open > 0) await new Promise<void>((wake) => this.idle.push(wake));
      const begun = this.begun;
      const data = await load();
      if (begun === this.begun || attempt >= tries) return data;
    }
  }
}

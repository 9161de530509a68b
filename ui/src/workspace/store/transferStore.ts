// The store's imports, exports and backups: writing an import in batches, reading every row for
// a backup, and putting a backup back.
import type { AllRows } from "../../data/dataSource";
import type { ContactPatch, Contact } from "../../data/records";
import type { ImportWrites } from "../../cards/importPlan";
import { runImport, type ImportOutcome } from "../../cards/runImport";
import { TagEditStore } from "./tagEdits";

export class TransferStore extends TagEditStore {
  /** Whether the data source can take imports and backups (the local store can). */
  canTransfer(): boolean {
    const ds = this.state.dataSource;
    return !!(ds?.createContacts && ds.mergeContacts && ds.allRows && ds.restoreRows) && !this.state.sealed;
  }

  /**
   * Writes an import in batches. The list takes what was stored once at the end (also after a
   * stop or a failure): redrawing ten thousand rows after every batch would cost more than the
   * writes themselves. The whole import is one edit, so no load lands between its batches and
   * the end.
   */
  importContacts = async (
    writes: ImportWrites,
    progress: (done: number, total: number) => void,
    stopRequested: () => boolean,
  ): Promise<ImportOutcome> => {
    const ds = this.state.dataSource;
    if (!ds?.createContacts || !ds.mergeContacts || this.state.sealed) {
      return { added: 0, merged: 0, skipped: writes.skipped, stopped: false, error: "unavailable" };
    }
    const uid = this.uid;
    const created: Contact[] = [];
    const patches = new Map<string, ContactPatch>();
    const outcome = await this.edits.run(async () => {
      const outcome = await runImport(
        writes,
        {
          createContacts: async (batch) => {
            await ds.createContacts!(uid, batch);
            created.push(...batch);
          },
          mergeContacts: async (batch) => {
            await ds.mergeContacts!(uid, batch);
            for (const m of batch) patches.set(m.id, m.patch);
          },
        },
        progress,
        stopRequested,
      );
      const merged = this.state.contacts.map((c) => (patches.has(c.id) ? { ...c, ...patches.get(c.id) } : c));
      this.set({ contacts: [...created.reverse(), ...merged] });
      return outcome;
    });
    void this.refreshPending();
    return outcome;
  };

  /** Every live row, for a backup; null where the data source cannot give them. */
  allRows = async (): Promise<AllRows | null> => {
    const ds = this.state.dataSource;
    return ds?.allRows ? ds.allRows(this.uid) : null;
  };

  restoreBackup = async (rows: AllRows) => {
    const ds = this.state.dataSource;
    if (!ds?.restoreRows) throw new Error("unavailable");
    const uid = this.uid;
    const written = await this.edits.run(() => ds.restoreRows!(uid, rows));
    await this.refresh(true);
    await this.refreshPending();
    return written;
  };
}

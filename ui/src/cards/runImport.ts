// Writes an import batch after batch. A stop asked for while a batch is written takes effect
// after it, so no batch is ever left half written; a failed batch wrote nothing, and the ones
// before it stay.
import type { Contact } from "../data/records";
import { errorMessage } from "../data/records";
import { inBatches, type ContactMerge, type ImportWrites } from "./importPlan";

// 1,000 rows of 23 values stay under SQLite's limit of 32,766 values in one statement.
export const IMPORT_BATCH = 1000;

export interface ImportSink {
  createContacts(batch: Contact[]): Promise<void>;
  mergeContacts(batch: ContactMerge[]): Promise<void>;
}

export interface ImportOutcome {
  added: number;
  merged: number;
  skipped: number;
  stopped: boolean;
  error: string | null;
}

export async function runImport(
  writes: ImportWrites,
  sink: ImportSink,
  progress: (done: number, total: number) => void,
  stopRequested: () => boolean,
  batchSize = IMPORT_BATCH,
): Promise<ImportOutcome> {
  const outcome: ImportOutcome = { added: 0, merged: 0, skipped: writes.skipped, stopped: false, error: null };
  const steps: (() => Promise<void>)[] = [
    ...inBatches(writes.creates, batchSize).map((batch) => async () => {
      await sink.createContacts(batch);
      outcome.added += batch.length;
    }),
    ...inBatches(writes.merges, batchSize).map((batch) => async () => {
      await sink.mergeContacts(batch);
      outcome.merged += batch.length;
    }),
  ];
  const total = writes.creates.length + writes.merges.length;
  progress(0, total);
  for (const step of steps) {
    if (stopRequested()) {
      outcome.stopped = true;
      break;
    }
    try {
      await step();
    } catch (e) {
      outcome.error = errorMessage(e);
      break;
    }
    progress(outcome.added + outcome.merged, total);
  }
  return outcome;
}

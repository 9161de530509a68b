// The preview of what was read, matched against the contacts here a slice at a time so that a large
// file and a large address book never hold up the window. Until a read's preview is ready, the one
// before it stays shown (a column choice then does not blank the dialog), and `ready` is false.
import { useEffect, useState } from "react";

import type { Contact } from "../../data/records";
import type { ImportRow, Skipped } from "../../cards/importRow";
import { previewImportInSlices, type ImportPreview } from "../../cards/importPlan";

export interface ReadRows {
  rows: ImportRow[];
  skipped: Skipped[];
}

export function useImportPreview(
  read: ReadRows | null,
  contacts: readonly Contact[],
): { preview: ImportPreview | null; ready: boolean } {
  const [made, setMade] = useState<{ of: ReadRows; preview: ImportPreview } | null>(null);
  // The preview is made once per file or column choice; the list then changes as batches land.
  useEffect(() => {
    if (!read) return;
    let wanted = true;
    void previewImportInSlices(read.rows, contacts, read.skipped).then((preview) => {
      if (wanted) setMade({ of: read, preview });
    });
    return () => {
      wanted = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [read]);
  if (!read) return { preview: null, ready: false };
  return { preview: made?.preview ?? null, ready: made?.of === read };
}

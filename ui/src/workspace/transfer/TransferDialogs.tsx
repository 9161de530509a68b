// The import or the export dialog, whichever the open layer asks for.
import { useMemo } from "react";

import type { TransferDialog } from "../layers/layers";
import type { WorkspaceStore } from "../store";
import { ExportDialog } from "./ExportDialog";
import { hereFileAccess } from "./fileAccess";
import { ImportDialog } from "./ImportDialog";

export function TransferDialogs({ store, dialog }: { store: WorkspaceStore; dialog: TransferDialog }) {
  const files = useMemo(() => hereFileAccess(), []);
  if (!store.canTransfer()) return null;
  if (dialog.kind === "import") return <ImportDialog store={store} files={files} />;
  return <ExportDialog store={store} files={files} ids={dialog.ids} />;
}

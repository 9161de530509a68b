// Whichever of the import and export dialogs the store has open.
import { useMemo } from "react";

import { hostInvoke } from "../../data/bridge";
import type { WorkspaceStore } from "../store";
import { useWorkspace } from "../useWorkspace";
import { ExportDialog } from "./ExportDialog";
import { fileAccess } from "./fileAccess";
import { ImportDialog } from "./ImportDialog";

export function TransferDialogs({ store }: { store: WorkspaceStore }) {
  const { transfer } = useWorkspace(store);
  const files = useMemo(() => fileAccess(hostInvoke()), []);
  if (!transfer || !store.canTransfer()) return null;
  if (transfer.kind === "import") return <ImportDialog store={store} files={files} />;
  return <ExportDialog store={store} files={files} ids={transfer.ids} />;
}

// What one open layer shows, wired to the store: the dialogs themselves are plain content.
import { useMemo } from "react";

import type { CardDavSync } from "../../data/carddav/cardDavSync";
import { AssistantDialog } from "../assistant/AssistantDialog";
import type { PaletteCommand } from "../palette/paletteRules";
import { MergeDialog } from "../duplicates/MergeDialog";
import { NewContactDialog } from "../newcontact/NewContactDialog";
import { PaletteBox } from "../palette/PaletteBox";
import { SignInOverlay } from "../SignInOverlay";
import type { WorkspaceState, WorkspaceStore } from "../store";
import { SyncSettingsLayer } from "../sync/SyncSettingsLayer";
import { TagManager } from "../tags/TagManager";
import { tagCounts } from "../tags/tagRules";
import { catColorMap } from "../../theme/contactColours";
import { TransferDialogs } from "../transfer/TransferDialogs";
import type { Layer } from "./layers";

export function LayerContent({
  layer,
  store,
  state: s,
  commands,
  cardDav,
}: {
  layer: Layer;
  store: WorkspaceStore;
  state: WorkspaceState;
  commands: readonly PaletteCommand[];
  cardDav: CardDavSync | null;
}) {
  const close = () => store.close(layer.kind);
  // Counted only while the manager shows them.
  const counts = useMemo(() => (layer.kind === "tagManager" ? tagCounts(s.contacts) : {}), [layer.kind, s.contacts]);
  switch (layer.kind) {
    case "tagManager":
      return (
        <TagManager
          categories={s.categories}
          counts={counts}
          onClose={close}
          onUpdate={(id, patch) => void store.updateCategory(id, patch)}
          onDelete={(id) => void store.deleteCategory(id)}
          onCreate={(name, colour) => void store.createCategory(name, colour)}
        />
      );
    case "syncSettings":
      return s.dataSource?.supportsLocalSync ? <SyncSettingsLayer store={store} state={s} cardDav={cardDav} /> : null;
    case "merge":
      return (
        <MergeDialog
          pair={layer.pair}
          contacts={s.contacts}
          onMerge={(keptId, otherId, choices) => void store.mergeContacts(keptId, otherId, choices)}
          onClose={close}
        />
      );
    case "newContact":
      return <NewContactDialog onClose={close} onCreate={(form) => void store.createContact(form)} />;
    case "transfer":
      return <TransferDialogs store={store} dialog={layer.dialog} />;
    case "assistant":
      return (
        <AssistantDialog
          contact={layer.contact}
          ask={store.ask}
          onClose={close}
          onLog={(id) => void store.logContact(id)}
        />
      );
    case "palette":
      return (
        <PaletteBox
          contacts={s.contacts}
          catColor={catColorMap(s.categories)}
          commands={commands}
          onSelectContact={(c) => store.select(c)}
          onClose={close}
        />
      );
    case "signIn":
      return <SignInOverlay onBack={close} />;
    case "accountMenu":
      return null;
  }
}

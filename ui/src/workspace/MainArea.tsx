import { useCallback } from "react";

import type { Contact } from "../data/records";
import { useT } from "../i18n";
import { EMPTY_ACTIONS } from "./actions/actionList";
import { ActionButton } from "./actions/ActionButton";
import { useActions } from "./actions/useActions";
import { ConstellationView } from "./graph/ConstellationView";
import { InsightsView } from "./insights/InsightsView";
import { PeopleView } from "./people/PeopleView";
import { SealedNotice } from "./SealedNotice";
import { catColorMap } from "../theme/contactColours";
import type { WorkspaceStore } from "./store";
import { useWorkspace } from "./useWorkspace";

const CAPTIONS = { contacts: "contacts.title", insights: "insights.title" } as const;

/** The right side: loading, a failed first load, a sealed account, the empty state, or the current view. */
export function MainArea({ store }: { store: WorkspaceStore }) {
  const { t } = useT();
  const s = useWorkspace(store);
  const catColor = catColorMap(s.categories);
  const select = useCallback((c: Contact | null) => store.select(c), [store]);
  const [newContact, refresh] = useActions(store, EMPTY_ACTIONS);
  let body;
  if (s.loading && s.loadError) {
    body = (
      <div className="main-center fade-up" role="alert">
        <div className="load-error">{s.loadError}</div>
        <button type="button" className="empty-secondary" onClick={() => void store.initialLoad()}>
          {t("common.retry")}
        </button>
      </div>
    );
  } else if (s.loading) {
    body = (
      <div className="main-center">
        <div className="spinner" role="status" aria-label={t("shell.loading")} />
        <div className="main-loading">{t("shell.loading")}</div>
      </div>
    );
  } else if (s.sealed) {
    body = <SealedNotice />;
  } else if (s.contacts.length === 0) {
    body = (
      <div className="main-center empty app-bg fade-up">
        <div className="empty-tile gold-glow">✦</div>
        <h2 className="empty-title">{t("empty.title")}</h2>
        <p className="empty-desc">{t("empty.desc")}</p>
        <div className="empty-buttons">
          <ActionButton action={newContact} className="empty-primary">
            {t("empty.new")}
          </ActionButton>
          <ActionButton action={refresh} className="empty-secondary">
            {refresh.busy ? refresh.name : t("empty.refresh")}
          </ActionButton>
          {store.canTransfer() && (
            <button type="button" className="empty-secondary" onClick={() => store.openTransfer({ kind: "import" })}>
              {t("transfer.import")}
            </button>
          )}
        </div>
      </div>
    );
  } else if (s.view === "graph") {
    body = (
      <div key="graph" className="view">
        <ConstellationView contacts={s.contacts} categories={s.categories} catColor={catColor} onSelect={select} />
      </div>
    );
  } else if (s.view === "contacts") {
    body = (
      <div key="list" className="view fade-up">
        <PeopleView
          contacts={s.contacts}
          categories={s.categories}
          catColor={catColor}
          onSelect={select}
          onAssign={store.assignCategory}
          onAssignBulk={store.assignCategoryBulk}
          onCreate={store.createCategory}
          onImport={store.canTransfer() ? () => store.openTransfer({ kind: "import" }) : undefined}
          onExport={store.canTransfer() ? (ids) => store.openTransfer({ kind: "export", ids }) : undefined}
          onMerge={(a, b) => store.openMerge(a, b)}
        />
      </div>
    );
  } else {
    body = (
      <div key="insights" className="view insights-view">
        <InsightsView
          contacts={s.contacts}
          onSelect={select}
          onLog={(id) => void store.logContact(id)}
          onCompose={(contact) => store.open({ kind: "assistant", contact, from: "insights" })}
          ask={store.ask}
        />
      </div>
    );
  }
  return (
    <main className="main">
      {body}
      {!s.loading && s.view !== "graph" && <div className="caption">{t(CAPTIONS[s.view])}</div>}
    </main>
  );
}

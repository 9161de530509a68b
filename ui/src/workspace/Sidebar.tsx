import { useT } from "../i18n";
import { Icon } from "../ui/Icon";
import { AccountMenu } from "./AccountMenu";
import { NAV_ACTIONS, TOOL_ACTIONS } from "./actions/actionList";
import { ActionButton } from "./actions/ActionButton";
import { useActions } from "./actions/useActions";
import type { View, WorkspaceStore } from "./store";
import { useWorkspace } from "./useWorkspace";

export function Sidebar({ store }: { store: WorkspaceStore }) {
  const { t } = useT();
  const s = useWorkspace(store);
  const nav = useActions(store, NAV_ACTIONS);
  const [newContact, search, refresh, manage, sync] = useActions(store, TOOL_ACTIONS);
  return (
    <aside className="sidebar glass">
      {/* Pressing and dragging here moves the window. */}
      <div className="brand" data-kithra-drag-region="">
        <div className="brand-tile gold-glow">K</div>
        <div>
          <div className="brand-name">Kithra</div>
          <div className="brand-tagline">{t("brand.tagline")}</div>
        </div>
      </div>
      <nav className="nav">
        {nav.map((a) => {
          const current = s.view === (a.id as View);
          return (
            <ActionButton
              key={a.id}
              action={a}
              className={`nav-button transition${current ? " current" : ""}`}
              aria-current={current ? "page" : undefined}
            >
              {a.icon && <Icon name={a.icon} size={18} stroke={1.7} />}
              {a.name}
            </ActionButton>
          );
        })}
      </nav>
      {!newContact.hidden && (
        <div className="sidebar-new">
          <ActionButton action={newContact} className="new-contact">
            <Icon name="plus" size={16} stroke={2.4} />
            {newContact.name}
          </ActionButton>
        </div>
      )}
      <div className="tools">
        <ActionButton action={search} className="tool tool-search transition" keyCap>
          <Icon name="search" size={16} stroke={1.8} />
          <span className="tool-fill">{search.name}</span>
        </ActionButton>
        <ActionButton action={refresh} className="tool transition">
          <Icon name="refresh" size={16} stroke={1.8} className={refresh.busy ? "spin" : undefined} />
          {refresh.name}
        </ActionButton>
        <ActionButton action={manage} className="tool transition">
          <Icon name="gear" size={16} stroke={1.8} />
          {manage.name}
        </ActionButton>
        <ActionButton action={sync} className="tool transition">
          <Icon name={s.syncMode === "local" ? "lock" : "cloud"} size={16} stroke={1.8} />
          <span className="tool-fill tool-lines">
            <span>{sync.name}</span>
            <span className="tool-mode">{t(s.syncMode === "local" ? "sync.mode.local" : "sync.mode.cloud")}</span>
          </span>
        </ActionButton>
      </div>
      <AccountMenu store={store} />
    </aside>
  );
}

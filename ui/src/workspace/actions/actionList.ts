// Everything a user can ask of the workspace by name, as data: what it is called, the key that
// runs it with Mod (Ctrl, or ⌘ on a Mac), when it can run, and what it runs. The palette, the
// keyboard, the sidebar, the account menu and the contact panel all take their actions from here,
// and this is the one place where they reach the store.
import type { MessageKey } from "../../i18n";
import type { IconName } from "../../ui/Icon";
import type { SignOutScope, View, WorkspaceState, WorkspaceStore } from "../store";

export type ActionId =
  | "graph"
  | "contacts"
  | "insights"
  | "search"
  | "find"
  | "newcontact"
  | "refresh"
  | "managecats"
  | "syncsettings"
  | "signin"
  | "signout"
  | "signoutAll"
  | "compose"
  | "log";

/** A message, or a message with a `view` placeholder filled by another message. */
export type Label = MessageKey | { key: MessageKey; view: MessageKey };

export interface Action {
  id: ActionId;
  /** How the palette and the menus name it. */
  label: Label;
  /** The shorter name on a button of its own, where that differs from the label. */
  name?: MessageKey;
  /** Its name while it runs, on a button that stays on screen meanwhile. */
  busy?: { when: (s: WorkspaceState) => boolean; name: MessageKey };
  /** The palette's note beside the label. */
  hint?: MessageKey;
  icon?: IconName;
  /** A mark drawn before the name instead of an icon. */
  mark?: string;
  /** The key pressed with Mod; compared without case. */
  key?: string;
  /** Whether it can run now; a disabled action is shown disabled and runs from nowhere. */
  enabled: (s: WorkspaceState) => boolean;
  /** Buttons of a disabled action are left out rather than shown disabled. */
  hideWhenOff?: boolean;
  run: (store: WorkspaceStore, s: WorkspaceState) => void;
}

const always = () => true;
const editable = (s: WorkspaceState) => !s.sealed;
const showView = (id: View, name: MessageKey, key: string): Action => ({
  id,
  label: { key: "palette.go", view: name },
  name,
  hint: "palette.view",
  icon: id,
  key,
  enabled: always,
  run: (store) => store.setView(id),
});

/** Sign-out ends this device's session, or every device's; the menu closes either way. */
const signOutOf = (id: ActionId, label: MessageKey, scope: SignOutScope): Action => ({
  id,
  label,
  icon: "logout",
  enabled: (s) => !!s.session,
  hideWhenOff: true,
  run: (store) => store.signOut(scope),
});

export const ACTIONS: readonly Action[] = [
  showView("graph", "nav.graph", "1"),
  showView("contacts", "nav.contacts", "2"),
  showView("insights", "nav.insights", "3"),
  {
    id: "search",
    label: "shell.search",
    icon: "search",
    key: "K",
    enabled: always,
    run: (store) => store.toggle("palette"),
  },
  // Mod+F only ever opens the palette; Mod+K is the one shown.
  {
    id: "find",
    label: "shell.search",
    icon: "search",
    key: "F",
    enabled: always,
    run: (store) => store.open("palette"),
  },
  {
    id: "newcontact",
    label: "shell.newcontact",
    icon: "plus",
    key: "N",
    enabled: editable,
    hideWhenOff: true,
    run: (store) => store.open("newContact"),
  },
  {
    id: "refresh",
    label: "shell.refresh",
    busy: { when: (s) => s.refreshing, name: "shell.refreshing" },
    icon: "refresh",
    key: "R",
    enabled: (s) => s.dataSource !== null && !s.refreshing,
    run: (store) => void store.refresh(),
  },
  {
    id: "managecats",
    label: "shell.managecats",
    icon: "gear",
    enabled: editable,
    hideWhenOff: true,
    run: (store) => store.open("tagManager"),
  },
  {
    id: "syncsettings",
    label: "shell.syncsettings",
    icon: "cloud",
    enabled: (s) => !!s.dataSource?.supportsLocalSync,
    hideWhenOff: true,
    run: (store) => store.openSyncSettings(),
  },
  {
    id: "signin",
    label: "shell.signin",
    icon: "login",
    enabled: (s) => !s.session,
    hideWhenOff: true,
    run: (store) => {
      store.close("accountMenu");
      store.open("signIn");
    },
  },
  signOutOf("signout", "shell.signout", "local"),
  signOutOf("signoutAll", "shell.signoutAll", "global"),
  {
    id: "compose",
    label: "panel.compose",
    mark: "✦",
    enabled: (s) => s.selected !== null,
    run: (store, s) => store.open({ kind: "assistant", contact: s.selected!, from: "panel" }),
  },
  {
    id: "log",
    label: "panel.log",
    mark: "✓",
    enabled: (s) => s.selected !== null && !s.sealed,
    run: (store, s) => void store.logContact(s.selected!.id),
  },
];

/** Where each place shows actions, in its order. */
export const PALETTE_ACTIONS = [
  "graph",
  "contacts",
  "insights",
  "refresh",
  "managecats",
] as const satisfies readonly ActionId[];
export const NAV_ACTIONS = ["graph", "contacts", "insights"] as const satisfies readonly ActionId[];
export const TOOL_ACTIONS = [
  "newcontact",
  "search",
  "refresh",
  "managecats",
  "syncsettings",
] as const satisfies readonly ActionId[];
export const EMPTY_ACTIONS = ["newcontact", "refresh"] as const satisfies readonly ActionId[];
export const ACCOUNT_ACTIONS = ["signin", "signout", "signoutAll"] as const satisfies readonly ActionId[];
export const PANEL_ACTIONS = ["compose", "log"] as const satisfies readonly ActionId[];

const BY_ID = new Map(ACTIONS.map((a) => [a.id, a]));

export function actionOf(id: ActionId): Action {
  return BY_ID.get(id)!;
}

// The workspace's commands as data: the quick search palette lists them, the keyboard shortcuts
// run them, and the sidebar's buttons call the same store methods.
import type { Translate } from "../i18n";
import type { WorkspaceStore } from "./store";

export interface PaletteCommand {
  id: string;
  label: string;
  hint?: string;
  run: () => void;
}

/** The palette's commands, labelled in the reader's language (typing finds them by that label). */
export function paletteCommands(store: WorkspaceStore, t: Translate): PaletteCommand[] {
  const go = (view: string) => t("palette.go", { view });
  const hint = t("palette.view");
  return [
    { id: "graph", label: go(t("nav.graph")), hint, run: () => store.setView("graph") },
    { id: "contacts", label: go(t("nav.contacts")), hint, run: () => store.setView("contacts") },
    { id: "insights", label: go(t("nav.insights")), hint, run: () => store.setView("insights") },
    { id: "refresh", label: t("shell.refresh"), run: () => void store.refresh() },
    { id: "managecats", label: t("shell.managecats"), run: () => store.open("tagManager") },
  ];
}

export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
}

interface Shortcut {
  /** The key with Mod (Ctrl or ⌘), compared without case; null for a key on its own. */
  mod: string | null;
  key?: string;
  run: (store: WorkspaceStore) => void;
}

const SHORTCUTS: Shortcut[] = [
  { mod: "k", run: (s) => s.toggle("palette") },
  { mod: "f", run: (s) => s.open("palette") },
  { mod: "n", run: (s) => s.open("newContact") },
  { mod: "r", run: (s) => void s.refresh() },
  { mod: "1", run: (s) => s.setView("graph") },
  { mod: "2", run: (s) => s.setView("contacts") },
  { mod: "3", run: (s) => s.setView("insights") },
];

/**
 * Runs the first shortcut that matches; true when one did, so the caller suppresses the platform's
 * default for that key. Escape belongs to the layer host.
 */
export function handleShortcut(store: WorkspaceStore, e: KeyPress): boolean {
  if (e.ctrlKey || e.metaKey) {
    const key = e.key.toLowerCase();
    const hit = SHORTCUTS.find((s) => s.mod === key);
    if (!hit) return false;
    hit.run(store);
    return true;
  }
  return false;
}

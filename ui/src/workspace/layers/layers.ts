// The open layers over the workspace, as one stack: what each one is, the level it is drawn at,
// which one is on top, and how opening and closing change the stack. Pure; the store keeps the
// stack and the layer host draws it.
import type { Contact } from "../../data/records";

/** The import dialog, or the export dialog with the people view's selection (null: everyone). */
export type TransferDialog = { kind: "import" } | { kind: "export"; ids: string[] | null };

export type Layer =
  | { kind: "accountMenu" }
  | { kind: "tagManager" }
  | { kind: "syncSettings" }
  | { kind: "merge"; pair: readonly [string, string] }
  | { kind: "newContact" }
  /** `held` while an import is being written: it stays open until the writing ends. */
  | { kind: "transfer"; dialog: TransferDialog; held?: boolean }
  /** The greeting dialog for one contact, opened from the contact panel or the insights view. */
  | { kind: "assistant"; contact: Contact; from: "panel" | "insights" }
  | { kind: "palette" }
  | { kind: "signIn" };

export type LayerKind = Layer["kind"];
type Plain<L> = L extends { kind: infer K } ? ([Exclude<keyof L, "kind">] extends [never] ? K : never) : never;
/** The layers that carry nothing but their kind. */
export type PlainLayerKind = Plain<Layer>;
export type LayerOf<K extends LayerKind> = Extract<Layer, { kind: K }>;

/**
 * Where each layer is drawn: its stacking level over the window (a higher level covers a lower
 * one), and its place within that level (a higher rank on top; equal ranks stack in the order they
 * opened). The account menu is drawn in the sidebar, under every overlay.
 */
export const PLACE: Readonly<Record<LayerKind, { level: number; rank: number }>> = {
  accountMenu: { level: 0, rank: 0 },
  tagManager: { level: 50, rank: 0 },
  syncSettings: { level: 50, rank: 1 },
  merge: { level: 50, rank: 2 },
  newContact: { level: 50, rank: 3 },
  transfer: { level: 50, rank: 4 },
  palette: { level: 60, rank: 0 },
  assistant: { level: 60, rank: 0 },
  signIn: { level: 70, rank: 0 },
};

/** The toast's level: over the dialogs of that level, under every higher layer. */
export const TOAST_LEVEL = 50;

/** The dialogs that edit: a sealed account opens none and closes those open. */
export const EDITOR_LAYERS: ReadonlySet<LayerKind> = new Set(["tagManager", "newContact"]);

/** The layers that show one user's contacts: they close when the user changes. */
export const USER_LAYERS: ReadonlySet<LayerKind> = new Set(["assistant", "merge"]);

/** The layers drawn by the layer host; the account menu draws itself where its badge is. */
export const isOverlay = (kind: LayerKind): boolean => PLACE[kind].level > 0;

/**
 * The stack with `layer` open: one layer per kind, so opening a kind that is open already gives
 * it the new contents where it stands; otherwise it goes on top of the others opened so far.
 */
export function withLayer(layers: readonly Layer[], layer: Layer): Layer[] {
  const at = layers.findIndex((l) => l.kind === layer.kind);
  if (at === -1) return [...layers, layer];
  return layers.map((l, i) => (i === at ? layer : l));
}

/** The stack without the layers `drop` picks (the same stack when none is picked). */
export function withoutLayers(layers: readonly Layer[], drop: (layer: Layer) => boolean): readonly Layer[] {
  return layers.some(drop) ? layers.filter((l) => !drop(l)) : layers;
}

/** The layers bottom to top, as they cover each other on screen. */
export function inDrawingOrder(layers: readonly Layer[]): Layer[] {
  const opened = new Map(layers.map((l, i) => [l.kind, i]));
  const key = (l: Layer) => [PLACE[l.kind].level, PLACE[l.kind].rank, opened.get(l.kind)!];
  return [...layers].sort((a, b) => {
    const [ka, kb] = [key(a), key(b)];
    return ka[0]! - kb[0]! || ka[1]! - kb[1]! || ka[2]! - kb[2]!;
  });
}

/** The layer on top of all others, which Escape closes; null with none open. */
export function topLayer(layers: readonly Layer[]): Layer | null {
  return inDrawingOrder(layers).at(-1) ?? null;
}

export function hasLayer(layers: readonly Layer[], kind: LayerKind): boolean {
  return layers.some((l) => l.kind === kind);
}

export function findLayer<K extends LayerKind>(layers: readonly Layer[], kind: K): LayerOf<K> | null {
  return (layers.find((l) => l.kind === kind) as LayerOf<K> | undefined) ?? null;
}

/** What one Escape does: the layer it closes, and whether it also clears the selection. */
export interface EscapeStep {
  close: LayerKind | null;
  deselect: boolean;
}

/**
 * One Escape closes the top layer and nothing under it. A held layer keeps it. With no layer
 * open the selection clears (the contact panel closes); the account menu is no dialog, so that
 * rule applies with it open too.
 */
export function escapeStep(layers: readonly Layer[], hasSelection: boolean): EscapeStep {
  const top = topLayer(layers);
  if (!top) return { close: null, deselect: hasSelection };
  if (top.kind === "accountMenu") return { close: top.kind, deselect: hasSelection };
  if (top.kind === "transfer" && top.held) return { close: null, deselect: false };
  return { close: top.kind, deselect: false };
}

// The store's stack of open layers: dialogs, the palette, the sign-in overlay and the account
// menu open and close here, and Escape closes the top one.
import {
  EDITOR_LAYERS,
  escapeStep,
  findLayer,
  hasLayer,
  withLayer,
  withoutLayers,
  type Layer,
  type LayerKind,
  type PlainLayerKind,
  type TransferDialog,
} from "../layers/layers";
import { ViewStore } from "./viewStore";

export class LayerStore extends ViewStore {
  open(layer: PlainLayerKind | Layer): void {
    const opened: Layer = typeof layer === "string" ? { kind: layer } : layer;
    if (this.state.sealed && EDITOR_LAYERS.has(opened.kind)) return;
    this.set({ layers: withLayer(this.state.layers, opened) });
  }

  close(kind: LayerKind): void {
    this.closeWhere((l) => l.kind === kind);
  }

  protected closeWhere(drop: (layer: Layer) => boolean): void {
    const layers = withoutLayers(this.state.layers, drop);
    if (layers !== this.state.layers) this.set({ layers });
  }

  toggle(kind: PlainLayerKind): void {
    if (this.isOpen(kind)) this.close(kind);
    else this.open(kind);
  }

  isOpen(kind: LayerKind): boolean {
    return hasLayer(this.state.layers, kind);
  }

  /**
   * Escape: closes the top layer only; with none open (or only the account menu) the selection
   * clears. True when a layer was open, so the key goes no further.
   */
  escape(): boolean {
    const layered = this.state.layers.length > 0;
    const step = escapeStep(this.state.layers, this.state.selected !== null);
    if (step.close) this.close(step.close);
    if (step.deselect) this.select(null);
    return layered;
  }

  openMerge(a: string, b: string): void {
    this.open({ kind: "merge", pair: [a, b] });
  }

  openTransfer(dialog: TransferDialog | null): void {
    if (dialog) this.open({ kind: "transfer", dialog });
    else this.close("transfer");
  }

  /** An import being written keeps its dialog open: Escape and the backdrop leave it be. */
  holdTransfer(held: boolean): void {
    const open = findLayer(this.state.layers, "transfer");
    if (open && !!open.held !== held) this.set({ layers: withLayer(this.state.layers, { ...open, held }) });
  }
}

// The store's view and selection: which view shows, and which contact the panel has open.
import type { Contact } from "../../data/records";
import { withoutLayers } from "../layers/layers";
import { StoreCore, type View } from "./core";

export class ViewStore extends StoreCore {
  /** The insights view's greeting dialog belongs to that view and goes when it does. */
  setView(view: View): void {
    if (view === this.state.view) return;
    this.set({
      view,
      layers: withoutLayers(this.state.layers, (l) => l.kind === "assistant" && l.from === "insights"),
    });
  }

  /** The panel's greeting dialog belongs to the contact it was opened for. */
  select(contact: Contact | null): void {
    const before = this.state.selected;
    const other = before !== null && before.id !== contact?.id;
    this.set({
      selected: contact,
      ...(other
        ? { layers: withoutLayers(this.state.layers, (l) => l.kind === "assistant" && l.from === "panel") }
        : {}),
    });
  }

  /** A desktop notification was activated: its contact opens, if it is still here. */
  openContact(id: string): void {
    const contact = this.state.contacts.find((c) => c.id === id);
    if (contact) this.select(contact);
  }
}

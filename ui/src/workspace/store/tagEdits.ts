// The store's edits of tags: create, rename or recolour, delete.
import { newId, nowIso, type Category, type CategoryPatch } from "../../data/records";
import { tagColor, withTagColor } from "../../data/tagColor";
import { nextSort } from "../tags/tagRules";
import { ContactEditStore } from "./contactEdits";

export class TagEditStore extends ContactEditStore {
  /** Returns the new tag, or null when it could not be made. */
  createCategory = async (name: string, chosen: string): Promise<Category | null> => {
    const ds = this.state.dataSource;
    const color = tagColor(chosen);
    if (!ds || this.state.sealed) return null;
    const now = nowIso();
    const sort = nextSort(this.state.categories);
    const tag: Category = {
      id: newId(),
      user_id: this.uid,
      name,
      color,
      sort,
      preset_key: "",
      created_at: now,
      updated_at: now,
      deleted_at: null,
    };
    return this.edits.run(async () => {
      this.set({ categories: [...this.state.categories, tag] });
      try {
        await ds.createCategory(this.uid, { id: tag.id, name, color, sort });
      } catch (e) {
        this.warn("[createCategory]", e);
        // Only the new tag goes: others added meanwhile stay.
        this.set({ categories: this.state.categories.filter((c) => c.id !== tag.id) });
        this.showToast(this.text("toast.tagCreateFailed"), "err");
        return null;
      }
      this.showToast(this.text("toast.tagCreated", { name }));
      return tag;
    });
  };

  updateCategory = (id: string, change: CategoryPatch) => {
    const patch = withTagColor(change);
    return this.edit(
      "[updateCategory]",
      ["categories"],
      () => this.set({ categories: this.state.categories.map((c) => (c.id === id ? { ...c, ...patch } : c)) }),
      (ds, uid) => ds.updateCategory(uid, id, patch),
      null,
      () => this.text("toast.tagUpdateFailed"),
    );
  };

  deleteCategory = (id: string) =>
    this.edit(
      "[deleteCategory]",
      ["categories", "contacts"],
      () => {
        const selected = this.state.selected;
        this.set({
          categories: this.state.categories.filter((c) => c.id !== id),
          contacts: this.state.contacts.map((c) => (c.category_id === id ? { ...c, category_id: null } : c)),
          ...(selected?.category_id === id ? { selected: { ...selected, category_id: null } } : {}),
        });
      },
      (ds, uid) => ds.deleteCategory(uid, id),
      this.text("toast.tagDeleted"),
      () => this.text("toast.tagDeleteFailed"),
    );
}

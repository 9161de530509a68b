// The store's edits of contacts: each applied on screen at once and written after, rolled back
// with a toast when the write fails; also the assistant's requests, which read contacts.
import type { AssistantResult, AssistantTask } from "../assistant/askAssistant";
import { answerOnDevice } from "../assistant/onDevice";
import type { DataSource } from "../../data/dataSource";
import {
  newContactRecord,
  newId,
  nowIso,
  type Contact,
  type ContactPatch,
  type ReminderSetting,
} from "../../data/records";
import { getLang } from "../../i18n";
import { mergePatch, movedReminder, type MergeChoices } from "../duplicates/mergeRules";
import type { WorkspaceState } from "./core";
import { withoutLayers } from "../layers/layers";
import { SessionStore } from "./session";

export interface NewContactForm {
  name: string;
  company?: string;
  role?: string;
  phone?: string;
}

const emptyToNull = (v: string | undefined) => (v ? v : null);

export class ContactEditStore extends SessionStore {
  /** Runs an edit: `change` first, then the call; on failure the named lists go back. */
  protected async edit(
    tag: string,
    restore: (keyof Pick<WorkspaceState, "contacts" | "categories" | "reminders">)[],
    change: () => void,
    call: (ds: DataSource, uid: string) => Promise<void>,
    ok: string | null,
    failure: (e: unknown) => string,
  ): Promise<boolean> {
    const ds = this.state.dataSource;
    if (!ds || this.state.sealed) return false;
    const lists: Partial<WorkspaceState> = {};
    for (const key of restore) Object.assign(lists, { [key]: this.state[key] });
    const selectedBefore = this.state.selected;
    return this.edits.run(async () => {
      change();
      try {
        await call(ds, this.uid);
      } catch (e) {
        this.warn(tag, e);
        // The panel's copy goes back too, so it never shows a value that was not saved.
        const sameSelected = selectedBefore !== null && this.state.selected?.id === selectedBefore.id;
        this.set({ ...lists, ...(sameSelected ? { selected: selectedBefore } : {}) });
        this.showToast(failure(e), "err");
        return false;
      }
      if (ok) this.showToast(ok);
      return true;
    });
  }

  /** Applies a change to a contact in the list and, when it is the selected one, to that copy. */
  protected patchBoth(id: string, fn: (c: Contact) => Contact): void {
    const selected = this.state.selected;
    this.set({
      contacts: this.state.contacts.map((c) => (c.id === id ? fn(c) : c)),
      ...(selected?.id === id ? { selected: fn(selected) } : {}),
    });
  }

  assignCategory = (id: string, categoryId: string | null) =>
    this.edit(
      "[assignCategory]",
      ["contacts"],
      () => this.patchBoth(id, (c) => ({ ...c, category_id: categoryId })),
      (ds, uid) => ds.updateContact(uid, id, { category_id: categoryId }),
      this.text(categoryId ? "toast.tagged" : "toast.untagged"),
      () => this.text("toast.tagFailed"),
    );

  assignCategoryBulk = async (ids: string[], categoryId: string | null) => {
    if (ids.length === 0) return false;
    const listed = new Set(ids);
    return this.edit(
      "[assignCategoryBulk]",
      ["contacts"],
      () =>
        this.set({
          contacts: this.state.contacts.map((c) => (listed.has(c.id) ? { ...c, category_id: categoryId } : c)),
        }),
      (ds, uid) => ds.bulkAssignCategory(uid, ids, categoryId),
      this.text("toast.taggedMany", { n: ids.length }),
      () => this.text("toast.tagManyFailed"),
    );
  };

  /**
   * A request to the assistant; failures come back as reasons. Where contact text must stay on
   * this device (local use without an account, local-only mode, end-to-end encryption) the
   * built-in answers are worked out here and nothing is sent; otherwise the cloud function answers.
   */
  ask = async (task: AssistantTask, extra: Record<string, unknown>): Promise<AssistantResult> => {
    // Answers come in the language the reader reads now.
    const request = { ...extra, lang: getLang() };
    if (await this.contactTextStaysHere()) return answerOnDevice(task, request);
    return this.deps.ask ? this.deps.ask(task, request) : { ok: false, reason: "unauth" };
  };

  protected async contactTextStaysHere(): Promise<boolean> {
    if (!this.state.session) return true;
    const ds = this.state.dataSource;
    if (!ds?.keepsDataOnDevice) return false;
    // When the device cannot tell, it keeps the text.
    return ds.keepsDataOnDevice(this.uid).catch(() => true);
  }

  logContact = async (id: string) => {
    const listed = this.state.contacts.find((c) => c.id === id);
    if (!listed) return false;
    const patch = { last_contact_at: nowIso(), interaction_count: listed.interaction_count + 1 };
    return this.edit(
      "[logContact]",
      ["contacts"],
      () => this.patchBoth(id, (c) => ({ ...c, ...patch })),
      (ds, uid) => ds.updateContact(uid, id, patch),
      this.text("toast.logged"),
      () => this.text("toast.logFailed"),
    );
  };

  createContact = async (form: NewContactForm) => {
    const contact = newContactRecord({
      id: newId(),
      user_id: this.uid,
      name: form.name,
      role: emptyToNull(form.role),
      company: emptyToNull(form.company),
      phone: emptyToNull(form.phone),
    });
    const done = await this.edit(
      "[createContact]",
      ["contacts"],
      () => this.set({ contacts: [contact, ...this.state.contacts] }),
      (ds, uid) =>
        ds.createContact(uid, {
          id: contact.id,
          name: form.name,
          company: form.company,
          role: form.role,
          phone: form.phone,
        }),
      this.text("toast.created", { name: form.name }),
      (e) => this.text("toast.createFailed", { reason: this.errorText(e) }),
    );
    if (done) this.set({ selected: contact });
    return done;
  };

  updateContact = (id: string, patch: ContactPatch) =>
    this.edit(
      "[updateContact]",
      ["contacts"],
      () => this.patchBoth(id, (c) => ({ ...c, ...patch })),
      (ds, uid) => ds.updateContact(uid, id, patch),
      this.text("toast.saved"),
      () => this.text("toast.saveFailed"),
    );

  setReminder = (contactId: string, reminder: ReminderSetting) =>
    this.edit(
      "[setReminder]",
      ["reminders"],
      () => this.set({ reminders: { ...this.state.reminders, [contactId]: reminder } }),
      (ds, uid) => ds.setReminder(uid, contactId, reminder),
      reminder.enabled ? this.text("toast.reminderOn", { n: reminder.frequency_days }) : this.text("toast.reminderOff"),
      () => this.text("toast.reminderFailed"),
    );

  /**
   * Makes two contacts one: the kept one is written with the merged values and takes the other's
   * reminder when it has none; the other is soft-deleted, so the merge reaches every device. The
   * other goes last, so a failure part-way loses nothing.
   */
  mergeContacts = async (keptId: string, otherId: string, choices: MergeChoices) => {
    const kept = this.state.contacts.find((c) => c.id === keptId);
    const other = this.state.contacts.find((c) => c.id === otherId);
    if (!kept || !other || keptId === otherId) return false;
    const patch = mergePatch(kept, other, choices);
    const otherReminder = this.state.reminders[otherId];
    const moved = movedReminder(this.state.reminders[keptId], otherReminder);
    const deletedAt = nowIso();
    const name = (patch.name ?? kept.name) || "";
    const done = await this.edit(
      "[mergeContacts]",
      ["contacts", "reminders"],
      () => {
        const reminders = { ...this.state.reminders };
        if (moved) reminders[keptId] = moved;
        delete reminders[otherId];
        const selected = this.state.selected;
        this.set({
          contacts: this.state.contacts
            .filter((c) => c.id !== otherId)
            .map((c) => (c.id === keptId ? { ...c, ...patch } : c)),
          reminders,
          layers: withoutLayers(this.state.layers, (l) => l.kind === "merge"),
          ...(selected?.id === otherId || selected?.id === keptId ? { selected: { ...kept, ...patch } } : {}),
        });
      },
      async (ds, uid) => {
        await ds.updateContact(uid, keptId, patch);
        if (moved) await ds.setReminder(uid, keptId, moved);
        if (otherReminder?.enabled) await ds.setReminder(uid, otherId, { ...otherReminder, enabled: 0 });
        await ds.updateContact(uid, otherId, { deleted_at: deletedAt });
      },
      this.text("merge.done", { name }),
      (e) => this.text("merge.failed", { reason: this.errorText(e) }),
    );
    // Some of the writes may have landed before the failure: show what is stored.
    if (!done) await this.refresh(true);
    return done;
  };
}

// Contacts as vCard 4.0: one card per contact, written by ical.js (escaping and line folding
// included). Only fields that have a vCard property go out.
import ICAL from "ical.js";

import type { Contact } from "../../data/records";

function card(c: Contact): InstanceType<typeof ICAL.Component> {
  const v = new ICAL.Component("vcard");
  v.addPropertyWithValue("version", "4.0");
  v.addPropertyWithValue("uid", `urn:uuid:${c.id}`);
  v.addPropertyWithValue("fn", c.name ?? "");
  const text = (name: string, value: string | null) => {
    if (value && value.trim()) v.addPropertyWithValue(name, value);
  };
  // ORG is a list of parts; as a one-part list its ";" and "," are escaped.
  if (c.company?.trim()) v.addProperty(new ICAL.Property(["org", {}, "text", [c.company]], v));
  text("title", c.role);
  if (c.phone?.trim()) v.addProperty(new ICAL.Property(["tel", { type: "cell" }, "text", c.phone], v));
  text("email", c.email);
  if (c.city?.trim()) v.addProperty(new ICAL.Property(["adr", {}, "text", ["", "", "", c.city, "", "", ""]], v));
  if (c.birthday && /^\d{4}-\d{2}-\d{2}$/.test(c.birthday)) {
    v.addProperty(new ICAL.Property(["bday", {}, "date", c.birthday], v));
  }
  text("note", c.notes);
  return v;
}

export function contactsToVcard(contacts: readonly Contact[]): string {
  return contacts.map((c) => card(c).toString() + "\r\n").join("");
}

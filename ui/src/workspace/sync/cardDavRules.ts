// Texts of the address book section: which catalogue entry names a fault, and which field labels
// the notes use for a value that lost a conflict.
import type { DavFault } from "../../data/carddav/davError";
import type { MessageKey } from "../../i18n";
import type { ImportField } from "../../cards/importRow";

export const FAULT_TEXT: Record<DavFault, MessageKey> = {
  address: "carddav.fault.address",
  insecure: "carddav.fault.insecure",
  notfound: "carddav.fault.notfound",
  auth: "carddav.fault.auth",
  notcarddav: "carddav.fault.notcarddav",
  certificate: "carddav.fault.certificate",
  network: "carddav.fault.network",
  changed: "carddav.fault.changed",
  server: "carddav.fault.server",
};

export const FIELD_TEXT: Record<ImportField, MessageKey> = {
  name: "transfer.field.name",
  company: "transfer.field.company",
  role: "transfer.field.role",
  phone: "transfer.field.phone",
  email: "transfer.field.email",
  city: "transfer.field.city",
  birthday: "transfer.field.birthday",
  notes: "transfer.field.notes",
};

/** Whether the connect form can be sent. */
export const canConnect = (server: string, username: string, password: string, busy: boolean) =>
  !busy && server.trim() !== "" && username.trim() !== "" && password !== "";

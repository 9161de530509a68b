import type { Contact } from "../data/records";
import { avatarFill, avatarInitial } from "./contactLook";
import { contactColor } from "./tags/tagRules";

/** A contact's round avatar in its contact colour; the size comes from the class. */
export function ContactAvatar({
  contact,
  catColor,
  className,
}: {
  contact: Contact;
  catColor: Readonly<Record<string, string>>;
  className: string;
}) {
  return (
    <span className={className} style={{ background: avatarFill(contactColor(contact, catColor)) }} aria-hidden="true">
      {avatarInitial(contact.name)}
    </span>
  );
}

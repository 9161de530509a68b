import type { Contact } from "../data/records";
import { avatarFill, avatarInitial } from "./contactLook";
import { contactColor } from "../theme/contactColours";

/** A contact's round avatar in its contact colour; its size comes from the class given. */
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
    <span
      className={`contact-avatar ${className}`}
      style={{ background: avatarFill(contactColor(contact, catColor)) }}
      aria-hidden="true"
    >
      {avatarInitial(contact.name)}
    </span>
  );
}

// Cards as phones put them on a server, for the tests and benchmarks against real CardDAV servers.

// As a phone writes it: vCard 3.0, a photo, two numbers, an address Kithra does not read whole.
export const PHONE_CARD = [
  "BEGIN:VCARD",
  "VERSION:3.0",
  "UID:ann-phone-1",
  "N:Lee;Ann;;;",
  "FN:Ann Lee",
  "TEL;TYPE=CELL:+1 555 0101",
  "TEL;TYPE=WORK:+1 555 0202",
  "EMAIL;TYPE=INTERNET:ann@example.com",
  "ADR;TYPE=HOME:;;1 Main St;Springfield;IL;62701;USA",
  "PHOTO;ENCODING=b;TYPE=PNG:iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==",
  "REV:2020-01-01T00:00:00Z",
  "END:VCARD",
  "",
].join("\r\n");

/** A plain card of a phone's address book: `uid`, a name, and the lines given. */
export function phoneCard(uid, name, ...lines) {
  const [first, ...rest] = name.split(" ");
  return [
    "BEGIN:VCARD",
    "VERSION:3.0",
    `UID:${uid}`,
    `N:${rest.join(" ")};${first};;;`,
    `FN:${name}`,
    ...lines,
    "REV:2020-01-01T00:00:00Z",
    "END:VCARD",
    "",
  ].join("\r\n");
}

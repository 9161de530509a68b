// What can go wrong talking to an address book server, by what the user is told.

/**
 * `address` the server address cannot be read, `insecure` plain http to another machine,
 * `notfound` no server answers there, `auth` user name or password refused, `notcarddav` the server
 * answers but keeps no address books, `certificate` its certificate is not trusted, `network` the
 * connection broke, `changed` the card changed on the server since it was read (a 412),
 * `server` any other refusal.
 */
export type DavFault =
  "address" | "insecure" | "notfound" | "auth" | "notcarddav" | "certificate" | "network" | "changed" | "server";

export class DavError extends Error {
  constructor(
    readonly fault: DavFault,
    readonly status: number | null = null,
  ) {
    super(status === null ? fault : `${fault} (${status})`);
    this.name = "DavError";
  }
}

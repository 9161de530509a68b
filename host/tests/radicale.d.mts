// Types of radicale.mjs, for the interface's tests written in TypeScript.
export interface Radicale {
  origin: string;
  user: string;
  password: string;
  /** The address book's URL. */
  book: string;
  /** Where the server keeps the book's cards, one file each: filled directly while it is stopped. */
  folder: string;
  /** A request as another client (a phone) makes it, with the user's credentials. */
  request(method: string, url: string, body?: string, headers?: Record<string, string>): Promise<Response>;
  /** Stops the server and removes its folder. */
  stop(): Promise<void>;
  /** Stops the server only, as an outage does; start() brings it back with its cards. */
  stopServer(): Promise<void>;
  start(): Promise<void>;
}

export function freePort(): Promise<number>;
export function startRadicale(user?: string, password?: string): Promise<Radicale>;

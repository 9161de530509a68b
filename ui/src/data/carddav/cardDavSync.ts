// The linked address book as the sync settings see it: connect, pick a book, preview and link the
// first time, then a pass on window focus, every 5 minutes and on "sync now". A small store
// outside React: the settings section reads its state and calls its actions.
import type { ImportField } from "../../cards/importRow";
import type { DuplicateChoice } from "../../cards/importPlan";
import type { Invoke } from "../bridge";
import type { LocalDataSource } from "../localDataSource";
import type { ProtectedStore } from "../sessionStorageAdapter";
import { runPass, type PassOutcome } from "./carddavPass";
import { CardDavClient, type AddressBook } from "./davClient";
import { DavError, type DavFault } from "./davError";
import { fetchTransport, serverUrl, type DavTransport } from "./davTransport";
import { linkBook, readBook, type FirstRead } from "./firstSync";
import { connectRelay, hostTransport } from "./hostTransport";
import { LinkStore, type CardDavAccount } from "./linkStore";

export const PASS_EVERY_MS = 5 * 60 * 1000;

export type CardDavPhase = "off" | "connecting" | "choose" | "preview" | "linked";

export interface CardDavState {
  phase: CardDavPhase;
  server: string;
  username: string;
  books: AddressBook[];
  read: FirstRead | null;
  fault: DavFault | null;
  syncing: boolean;
  last: PassOutcome | null;
  /** Cards the last pass could not read, by address. */
  skipped: string[];
  /** A pass waits for the user: it would delete this many contacts. */
  askDeletes: number | null;
}

export interface CardDavDeps {
  source: LocalDataSource;
  userId: () => string;
  credentials: ProtectedStore | null;
  /** The host's command bridge, or null in a browser (which then needs the server to allow its origin). */
  invoke: Invoke | null;
  /** Contacts here changed: the workspace reloads. */
  changed: () => void;
}

const passwordKey = (userId: string) => `carddav.password.${userId}`;

/** Nothing linked, nothing under way. */
const OFF: Partial<CardDavState> = {
  phase: "off",
  books: [],
  read: null,
  fault: null,
  last: null,
  skipped: [],
  askDeletes: null,
};

const faultOf = (e: unknown): DavFault => (e instanceof DavError ? e.fault : "network");

export class CardDavSync {
  private state: CardDavState = {
    phase: "off",
    server: "",
    username: "",
    books: [],
    read: null,
    fault: null,
    syncing: false,
    last: null,
    skipped: [],
    askDeletes: null,
  };
  private listeners = new Set<() => void>();
  private password: string | null = null;
  private answer: ((yes: boolean) => void) | null = null;
  private timer: ReturnType<typeof setInterval> | null = null;
  private readonly links: LinkStore;
  private label: (field: ImportField) => string = (field) => field;
  /** The user whose book the section shows; null until the first load. */
  private owner: string | null = null;

  constructor(private readonly deps: CardDavDeps) {
    this.links = new LinkStore(deps.source.bridge, deps.source.db);
  }

  subscribe = (listener: () => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };
  getState = () => this.state;

  /** How a field is named where a value that lost a conflict is kept in the notes. */
  setLabels(label: (field: ImportField) => string): void {
    this.label = label;
  }

  private set(patch: Partial<CardDavState>) {
    this.state = { ...this.state, ...patch };
    for (const l of this.listeners) l();
  }

  private async transport(server: string): Promise<DavTransport> {
    if (!this.deps.invoke) return fetchTransport();
    await connectRelay(this.deps.invoke, serverUrl(server));
    return hostTransport(this.deps.invoke);
  }

  private async client(server: string, username: string, password: string) {
    return new CardDavClient(await this.transport(server), username, password);
  }

  /** Reads the linked account, if any, and starts the passes: on focus and every 5 minutes. */
  async start(): Promise<void> {
    globalThis.addEventListener?.("focus", this.onFocus);
    this.timer = setInterval(() => void this.syncNow(), PASS_EVERY_MS);
    await this.userLoaded();
    if (this.timer !== null) await this.syncNow();
  }

  /**
   * The workspace has loaded a user's data: the section shows that user's book. Another account
   * never sees the last one's book or uses its password; a book linked before signing in has
   * moved to the account with the contacts, and its password moves with it.
   */
  async userLoaded(): Promise<void> {
    const userId = this.deps.userId();
    const before = { owner: this.owner, server: this.state.server, username: this.state.username };
    if (userId !== this.owner) {
      const password = this.password;
      this.owner = userId;
      this.password = null;
      this.answerDeletes(false);
      this.set({ ...OFF, server: "", username: "", syncing: false });
      const account = await this.links.account(userId).catch(() => null);
      if (!account || this.owner !== userId) return;
      const moved =
        before.owner !== null &&
        account.server === before.server &&
        account.username === before.username &&
        !(await this.links.account(before.owner).catch(() => null));
      if (moved) await this.movePassword(before.owner!, userId, password);
      if (this.owner !== userId) return;
      this.set({ phase: "linked", server: account.server, username: account.username, skipped: account.skipped });
      return;
    }
    // Same user: only a settled section is brought in line with the database.
    if (this.state.phase !== "off" && this.state.phase !== "linked") return;
    const account = await this.links.account(userId).catch(() => null);
    if (this.owner !== userId) return;
    if (account)
      this.set({ phase: "linked", server: account.server, username: account.username, skipped: account.skipped });
    else if (this.state.phase === "linked") this.set({ ...OFF, server: "", username: "" });
  }

  private async movePassword(from: string, to: string, known: string | null): Promise<void> {
    const store = this.deps.credentials;
    const password = known ?? (await store?.get(passwordKey(from)).catch(() => null)) ?? null;
    if (password === null) return;
    this.password = password;
    await store?.set(passwordKey(to), password).catch(() => undefined);
    await store?.remove(passwordKey(from)).catch(() => undefined);
  }

  stop(): void {
    globalThis.removeEventListener?.("focus", this.onFocus);
    if (this.timer) clearInterval(this.timer);
    this.timer = null;
  }

  private onFocus = () => void this.syncNow();

  async connect(server: string, username: string, password: string): Promise<void> {
    this.owner = this.deps.userId();
    this.set({ phase: "connecting", fault: null, server, username });
    try {
      const books = await (await this.client(server, username, password)).discover(server);
      this.password = password;
      if (books.length === 1) await this.chooseBook(books[0]!);
      else this.set({ phase: "choose", books });
    } catch (e) {
      this.set({ phase: "off", fault: faultOf(e) });
    }
  }

  async chooseBook(book: AddressBook): Promise<void> {
    const { server, username } = this.state;
    this.set({ phase: "connecting", books: [book], fault: null });
    try {
      const client = await this.client(server, username, this.password ?? "");
      const { contacts } = await this.deps.source.readLocal(this.deps.userId());
      const read = await readBook(client, book.url, contacts);
      this.set({ phase: "preview", read });
    } catch (e) {
      this.set({ phase: "off", fault: faultOf(e) });
    }
  }

  /** Writes the preview's choices, links every card, keeps the password in the keyring, then runs a pass. */
  async link(choices: readonly DuplicateChoice[]): Promise<void> {
    const { read, books, server, username } = this.state;
    const book = books[0];
    if (!read || !book) return;
    const userId = this.deps.userId();
    const source = this.deps.source;
    const account: CardDavAccount = {
      server,
      username,
      book: book.url,
      version: book.version,
      syncToken: null,
      skipped: [],
    };
    this.set({ phase: "connecting" });
    try {
      await linkBook(
        {
          userId,
          links: this.links,
          sink: {
            createContacts: (b) => source.createContacts(userId, b),
            mergeContacts: (b) => source.mergeContacts(userId, b),
          },
          newId: () => crypto.randomUUID(),
        },
        account,
        read,
        choices,
      );
      // Without a keyring (or with one that fails) the password lasts as long as this run.
      await this.deps.credentials?.set(passwordKey(userId), this.password ?? "").catch(() => undefined);
      this.set({ phase: "linked", read: null });
      this.deps.changed();
      await this.syncNow();
    } catch (e) {
      this.set({ phase: "preview", fault: faultOf(e) });
    }
  }

  /** One pass, unless one runs or nothing is linked. */
  async syncNow(): Promise<void> {
    if (this.state.phase !== "linked" || this.state.syncing) return;
    const userId = this.deps.userId();
    // Another user signed in and the section has not caught up: this book and password are not theirs.
    if (userId !== this.owner) return;
    const account = await this.links.account(userId);
    if (!account) return;
    this.set({ syncing: true, fault: null });
    try {
      // The keyring is asked once a run; after that the password is known here.
      const kept = this.password ?? (await this.deps.credentials?.get(passwordKey(userId)).catch(() => null));
      const password = kept ?? "";
      this.password = password;
      const client = await this.client(account.server, account.username, password);
      const last = await runPass(
        {
          userId,
          client,
          links: this.links,
          contacts: this.deps.source,
          confirmDeletes: (n) =>
            new Promise<boolean>((resolve) => {
              this.answer = resolve;
              this.set({ askDeletes: n });
            }),
          label: this.label,
        },
        account,
      );
      if (last.pulled + last.deletedHere > 0 || last.conflicts > 0) this.deps.changed();
      if (this.owner === userId) this.set({ last, skipped: last.skipped });
    } catch (e) {
      if (this.owner === userId) this.set({ fault: faultOf(e) });
    } finally {
      if (this.owner === userId) this.set({ syncing: false });
    }
  }

  answerDeletes(yes: boolean): void {
    const answer = this.answer;
    this.answer = null;
    this.set({ askDeletes: null });
    answer?.(yes);
  }

  /** Forgets the book, the links and the password; the contacts stay. */
  async disconnect(): Promise<void> {
    const userId = this.deps.userId();
    await this.links.disconnect(userId);
    await this.deps.credentials?.remove(passwordKey(userId)).catch(() => undefined);
    this.password = null;
    this.set({ phase: "off", books: [], read: null, fault: null, last: null, skipped: [] });
  }

  cancel(): void {
    this.set({ phase: "off", books: [], read: null });
  }
}

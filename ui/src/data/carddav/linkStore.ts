// What Kithra remembers of a linked address book, in the local database: the account (server,
// user name, book, the book's sync token, cards that could not be read) and one link per contact
// (its card's address, ETag and text). The password is never here: it lives in the keyring.
import type { SqlBridge } from "../bridge";
import { NO_FIELDS, readCard, type CardFields } from "./cardText";
import type { CardVersion } from "./davClient";

export interface CardDavAccount {
  server: string;
  username: string;
  book: string;
  version: CardVersion;
  /** The book's sync token after the last pass; null before the first or where the book has none. */
  syncToken: string | null;
  /** Addresses of cards that could not be read, shown in the sync settings. */
  skipped: string[];
}

export interface CardLink {
  contactId: string;
  href: string;
  etag: string;
  /** The card's text as last agreed by both sides. */
  card: string;
  /** The fields that text holds, as stored beside it (read once, when the link is written). */
  base?: CardFields;
}

interface AccountRow {
  server: string;
  username: string;
  book: string;
  version: string;
  sync_token: string | null;
  skipped: string | null;
}

interface LinkRow {
  contact_id: string;
  href: string;
  etag: string;
  card: string;
  fields: string;
}

/**
 * What a pass that left both sides equal saw: the book's sync token after it and the contacts'
 * version before it. While both still hold, the next pass has nothing to do.
 */
export interface QuietMark {
  token: string;
  contacts: string;
}

interface VersionRow {
  n: number;
  revs: number;
  rows: number;
  latest: string | null;
}

// 6 values a link: 5,000 stay under SQLite's limit of 32,766 values in one statement.
const LINK_BATCH = 5000;

export class LinkStore {
  /** Kept in memory only: a new run starts with one full pass. */
  private readonly quiet = new Map<string, QuietMark>();

  constructor(
    private readonly bridge: SqlBridge,
    private readonly db: string,
  ) {}

  async account(userId: string): Promise<CardDavAccount | null> {
    const [row] = await this.bridge.select<AccountRow>(
      this.db,
      "SELECT server,username,book,version,sync_token,skipped FROM carddav_account WHERE user_id=?",
      [userId],
    );
    if (!row) return null;
    return {
      server: row.server,
      username: row.username,
      book: row.book,
      version: row.version === "4.0" ? "4.0" : "3.0",
      syncToken: row.sync_token,
      skipped: row.skipped ? (JSON.parse(row.skipped) as string[]) : [],
    };
  }

  quietMark(userId: string): QuietMark | null {
    return this.quiet.get(userId) ?? null;
  }

  setQuietMark(userId: string, mark: QuietMark | null): void {
    if (mark) this.quiet.set(userId, mark);
    else this.quiet.delete(userId);
  }

  /**
   * A summary of the user's contacts that moves with any change to them, by this window or any
   * other writer of the file: the change counter moves on every update (a deletion is one), and
   * an added or replaced row moves the count, its row number or the latest change time.
   */
  async contactsVersion(userId: string): Promise<string> {
    const [row] = await this.bridge.select<VersionRow>(
      this.db,
      "SELECT COUNT(*) AS n, TOTAL(rev) AS revs, TOTAL(rowid) AS rows, MAX(updated_at) AS latest FROM contacts WHERE user_id=?",
      [userId],
    );
    return row ? `${row.n}/${row.revs}/${row.rows}/${row.latest ?? ""}` : "";
  }

  async saveAccount(userId: string, a: CardDavAccount): Promise<void> {
    this.quiet.delete(userId);
    await this.bridge.execute(
      this.db,
      "INSERT INTO carddav_account (user_id,server,username,book,version,sync_token,skipped) VALUES (?,?,?,?,?,?,?) " +
        "ON CONFLICT(user_id) DO UPDATE SET server=excluded.server, username=excluded.username, book=excluded.book, " +
        "version=excluded.version, sync_token=excluded.sync_token, skipped=excluded.skipped",
      [userId, a.server, a.username, a.book, a.version, a.syncToken, JSON.stringify(a.skipped)],
    );
  }

  async setPassState(userId: string, syncToken: string | null, skipped: string[]): Promise<void> {
    await this.bridge.execute(this.db, "UPDATE carddav_account SET sync_token=?, skipped=? WHERE user_id=?", [
      syncToken,
      JSON.stringify(skipped),
      userId,
    ]);
  }

  async links(userId: string): Promise<CardLink[]> {
    const rows = await this.bridge.select<LinkRow>(
      this.db,
      "SELECT contact_id,href,etag,card,fields FROM carddav_links WHERE user_id=?",
      [userId],
    );
    return rows.map((r) => ({
      contactId: r.contact_id,
      href: r.href,
      etag: r.etag,
      card: r.card,
      base: JSON.parse(r.fields) as CardFields,
    }));
  }

  async saveLinks(userId: string, links: readonly CardLink[]): Promise<void> {
    for (let i = 0; i < links.length; i += LINK_BATCH) {
      const batch = links.slice(i, i + LINK_BATCH);
      await this.bridge.execute(
        this.db,
        `INSERT INTO carddav_links (user_id,contact_id,href,etag,card,fields) VALUES ${batch.map(() => "(?,?,?,?,?,?)").join(",")} ` +
          "ON CONFLICT(user_id,contact_id) DO UPDATE SET href=excluded.href, etag=excluded.etag, card=excluded.card, " +
          "fields=excluded.fields",
        batch.flatMap((l) => [
          userId,
          l.contactId,
          l.href,
          l.etag,
          l.card,
          JSON.stringify(readCard(l.card) ?? NO_FIELDS),
        ]),
      );
    }
  }

  async dropLinks(userId: string, contactIds: readonly string[]): Promise<void> {
    if (contactIds.length === 0) return;
    await this.bridge.execute(
      this.db,
      `DELETE FROM carddav_links WHERE user_id=? AND contact_id IN (${contactIds.map(() => "?").join(",")})`,
      [userId, ...contactIds],
    );
  }

  /**
   * A book linked before signing in goes to the account with the contacts. An account that has a
   * book of its own keeps it; the device's link then stays behind, unused, like its contacts' ids.
   */
  async claim(fromId: string, toId: string): Promise<void> {
    if (await this.account(toId)) return;
    this.quiet.delete(fromId);
    await this.bridge.execute(this.db, "UPDATE carddav_account SET user_id=? WHERE user_id=?", [toId, fromId]);
    await this.bridge.execute(this.db, "UPDATE carddav_links SET user_id=? WHERE user_id=?", [toId, fromId]);
  }

  /** Forgets the book and every link; the contacts stay. */
  async disconnect(userId: string): Promise<void> {
    this.quiet.delete(userId);
    await this.bridge.execute(this.db, "DELETE FROM carddav_links WHERE user_id=?", [userId]);
    await this.bridge.execute(this.db, "DELETE FROM carddav_account WHERE user_id=?", [userId]);
  }
}

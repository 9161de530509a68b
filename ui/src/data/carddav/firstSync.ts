// The first pass with a book: its cards go through the same preview as a file's, the user decides
// for each look-alike, and only then are contacts and cards linked. Later passes go both ways.
import type { ImportRow } from "../../cards/importRow";
import { planWrites, previewImport, type DuplicateChoice, type ImportPreview } from "../../cards/importPlan";
import { runImport, type ImportSink } from "../../cards/runImport";
import type { Contact } from "../records";
import { readCard } from "./cardText";
import type { RemoteCard } from "./davClient";
import type { DavBook } from "./carddavPass";
import type { CardDavAccount, CardLink, LinkStore } from "./linkStore";

export interface FirstRead {
  preview: ImportPreview;
  /** The card of each of the preview's rows. */
  cards: RemoteCard[];
  /** Cards that could not be read, by address. */
  unreadable: string[];
  token: string | null;
}

/** Every card of the book, read and matched against the contacts here. */
export async function readBook(client: DavBook, book: string, existing: readonly Contact[]): Promise<FirstRead> {
  const changes = await client.changesSince(book, "");
  const listing = changes ? changes.changed : await client.etags(book);
  const all = await client.cards(book, [...listing.keys()]);
  const rows: ImportRow[] = [];
  const cards: RemoteCard[] = [];
  const unreadable: string[] = [];
  all.forEach((card, i) => {
    const fields = readCard(card.text);
    if (!fields) unreadable.push(card.url);
    else if (fields.name !== null) {
      rows.push({ ...fields, line: i + 1 });
      cards.push(card);
    }
  });
  return { preview: previewImport(rows, existing), cards, unreadable, token: changes?.token ?? null };
}

/**
 * The choices as they are carried out when linking: a card can be linked to one contact only, so
 * a second card merged into or skipped for a contact already taken is added as a contact of its own.
 */
export function linkableChoices(preview: ImportPreview, choices: readonly DuplicateChoice[]): DuplicateChoice[] {
  const taken = new Set<string>();
  return preview.rows.map((_, i) => {
    const match = preview.matches[i];
    const choice = match ? (choices[i] ?? "merge") : "add";
    if (choice === "add" || !match) return "add";
    if (taken.has(match.id)) return "add";
    taken.add(match.id);
    return choice;
  });
}

/**
 * Writes what the user chose and links every card: added cards to their new contacts, merged and
 * skipped ones to the contact they look like (skipped leaves that contact as it is; the next pass
 * writes it to the card).
 */
export async function linkBook(
  deps: { userId: string; links: LinkStore; sink: ImportSink; newId: () => string },
  account: CardDavAccount,
  read: FirstRead,
  choices: readonly DuplicateChoice[],
) {
  const chosen = linkableChoices(read.preview, choices);
  const ids: string[] = [];
  const writes = planWrites(read.preview, chosen, deps.userId, () => {
    const id = deps.newId();
    ids.push(id);
    return id;
  });
  const links: CardLink[] = [];
  let created = 0;
  read.preview.rows.forEach((_, i) => {
    const card = read.cards[i]!;
    const contactId = chosen[i] === "add" ? ids[created++]! : read.preview.matches[i]!.id;
    links.push({ contactId, href: card.url, etag: card.etag, card: card.text });
  });
  const outcome = await runImport(
    writes,
    deps.sink,
    () => undefined,
    () => false,
  );
  if (outcome.error) throw new Error(outcome.error);
  await deps.links.saveLinks(deps.userId, links);
  await deps.links.saveAccount(deps.userId, { ...account, syncToken: read.token, skipped: read.unreadable });
  return outcome;
}

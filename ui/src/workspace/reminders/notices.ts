// The desktop notifications for due contacts: one each for a few, one for all of them when many
// are due at once. Pure: texts come from the `t` it is given.
import type { Translate } from "../../i18n";
import type { DueContact } from "./dueRules";

/** More due at once than this make one notification for them all. */
export const GROUP_OVER = 3;
/** Names a grouped notification lists before "and N more". */
const NAMES_LISTED = 3;
/** Characters (as the user sees them) of one name in a notification; a longer one ends in "…". */
export const NAME_SHOWN = 40;

/**
 * What the host's `plugin:notification|show` takes: texts of at most these many UTF-8 bytes and
 * without control characters, ids of letters, digits, "-", "_" and "." only. A notice outside
 * them is refused, so every text is made to fit before it is sent.
 */
export const HOST_LIMITS = { title: 256, body: 1024, actionLabel: 256, id: 64 } as const;
const ID = /^[A-Za-z0-9._-]+$/;

export interface Notice {
  /** Replaces an earlier notification with the same tag. */
  tag: string;
  title: string;
  body: string;
  /** The contact that activating the notification opens. */
  contactId: string;
  /** The due contacts it tells about: notified once it is shown. */
  due: readonly DueContact[];
}

/** The arguments of `plugin:notification|show`, all within what the host takes. */
export interface HostNotice {
  tag: string;
  title: string;
  body: string;
  actionLabel: string;
  contactId?: string;
}

const encoder = new TextEncoder();
const bytes = (s: string) => encoder.encode(s).length;

const segmenter =
  typeof Intl !== "undefined" && "Segmenter" in Intl
    ? new Intl.Segmenter(undefined, { granularity: "grapheme" })
    : null;

/**
 * The characters as the user sees them (grapheme clusters; code points where the engine cannot
 * tell), one at a time: a caller that stops early never reads the rest of a long text.
 */
function* graphemes(text: string): Generator<string> {
  if (!segmenter) {
    yield* text;
    return;
  }
  for (const s of segmenter.segment(text)) yield s.segment;
}

// eslint-disable-next-line no-control-regex -- finding them is the point
const CONTROLS = /[\u0000-\u001f\u007f-\u009f\u2028\u2029]+/g;
const LONE_SURROGATE = /[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g;

/**
 * One line of plain text: line breaks and other control characters become one space each run,
 * and a lone surrogate (which no UTF-8 text can carry) becomes U+FFFD.
 */
export function oneLine(text: string): string {
  return text.replace(CONTROLS, " ").replace(LONE_SURROGATE, "\ufffd");
}

/** At most `max` characters; a longer text keeps its first ones and ends in "…". */
export function clipShown(text: string, max: number): string {
  const kept: string[] = [];
  let count = 0;
  for (const c of graphemes(text)) {
    if (++count > max) return `${kept.join("")}…`;
    if (count < max) kept.push(c);
  }
  return text;
}

/** At most `maxBytes` bytes of UTF-8, cut between two characters and ending in "…" when cut. */
export function fitBytes(text: string, maxBytes: number): string {
  if (bytes(text) <= maxBytes) return text;
  const room = maxBytes - bytes("…");
  let out = "";
  let used = 0;
  for (const c of graphemes(text)) {
    const size = bytes(c);
    if (used + size > room) break;
    out += c;
    used += size;
  }
  return `${out}…`;
}

const fit = (text: string, maxBytes: number) => fitBytes(oneLine(text).trim(), maxBytes);

/** A short hexadecimal name of a text (FNV-1a): a tag for an id the host would not take. */
function shortHash(text: string): string {
  let h = 0x811c9dc5;
  for (const b of encoder.encode(text)) h = Math.imul(h ^ b, 0x01000193) >>> 0;
  return h.toString(16).padStart(8, "0");
}

const usableId = (id: string) => id.length > 0 && id.length <= HOST_LIMITS.id && ID.test(id);

/**
 * The notice as the host takes it. A contact id the host would refuse is left out (activating the
 * notification then only brings the window up) and its tag is made from a hash of it.
 */
export function hostNotice(notice: Notice, actionLabel: string): HostNotice {
  const tag = usableId(notice.tag) ? notice.tag : `due-${shortHash(notice.tag)}`;
  return {
    tag,
    title: fit(notice.title, HOST_LIMITS.title) || "…",
    body: fit(notice.body, HOST_LIMITS.body),
    actionLabel: fit(actionLabel, HOST_LIMITS.actionLabel),
    ...(usableId(notice.contactId) ? { contactId: notice.contactId } : {}),
  };
}

const nameOf = (d: DueContact, t: Translate) =>
  clipShown(oneLine(d.contact.name ?? "").trim(), NAME_SHOWN) || t("remind.unnamed");

export function notices(due: readonly DueContact[], t: Translate): Notice[] {
  const first = due[0];
  if (!first) return [];
  if (due.length <= GROUP_OVER) {
    return due.map((d) => ({
      tag: `due-${d.contact.id}`,
      title: t("remind.one.title", { name: nameOf(d, t) }),
      body: d.neverContacted ? t("remind.one.never", { days: d.days }) : t("remind.one.body", { days: d.days }),
      contactId: d.contact.id,
      due: [d],
    }));
  }
  const names = due
    .slice(0, NAMES_LISTED)
    .map((d) => nameOf(d, t))
    .join(t("remind.list.sep"));
  const rest = due.length - NAMES_LISTED;
  return [
    {
      tag: "due-many",
      title: t("remind.many.title", { n: due.length }),
      body: t("remind.many.body", { names, n: rest }),
      // The longest overdue comes first and is the one opened.
      contactId: first.contact.id,
      due,
    },
  ];
}

// Which column holds which field, for the contact exports people bring most often, and a first
// guess for any other CSV. A field may draw on several columns: the name joins them with spaces,
// every other field takes the first that is not empty.
import { IMPORT_FIELDS, type ImportField } from "../../cards/importRow";

/**
 * Which columns hold each field. `wholeName` holds the name in one cell, read when the name's parts
 * are all empty; `nameParts` the other way round, parts joined when the name's own cell is empty.
 * Three birthday columns are the year, the month and the day.
 */
export type ColumnMap = Record<ImportField, number[]> & { wholeName?: number[]; nameParts?: number[] };
export type LayoutName = "kithra" | "google" | "outlook" | "thunderbird" | "linkedin" | "other";

interface Layout {
  name: Exclude<LayoutName, "other">;
  /** Headers that together say a file is of this layout. */
  marks: string[];
  fields: Record<ImportField, string[]>;
  wholeName?: string[];
  nameParts?: string[];
  /** How the export joins several values of one kind (e-mails, phones) in one cell. */
  joins?: string;
}

const LAYOUTS: Layout[] = [
  {
    // Kithra's own export.
    name: "kithra",
    marks: ["name", "company", "role", "phone", "e-mail", "city", "birthday", "notes"],
    fields: {
      name: ["name"],
      company: ["company"],
      role: ["role"],
      phone: ["phone"],
      email: ["e-mail"],
      city: ["city"],
      birthday: ["birthday"],
      notes: ["notes"],
    },
  },
  {
    name: "google",
    marks: ["e-mail 1 - value"],
    fields: {
      name: ["first name", "given name", "middle name", "additional name", "last name", "family name"],
      company: ["organization name", "organization 1 - name"],
      role: ["organization title", "organization 1 - title"],
      phone: ["phone 1 - value", "phone 2 - value", "phone 3 - value"],
      email: ["e-mail 1 - value", "e-mail 2 - value"],
      city: ["address 1 - city", "address 2 - city"],
      birthday: ["birthday"],
      notes: ["notes"],
    },
    // Its older export had the whole name in a column of its own.
    wholeName: ["name"],
    joins: " ::: ",
  },
  {
    name: "outlook",
    marks: ["e-mail address", "business phone", "job title"],
    fields: {
      name: ["first name", "middle name", "last name"],
      company: ["company"],
      role: ["job title"],
      phone: ["mobile phone", "business phone", "home phone", "primary phone", "other phone"],
      email: ["e-mail address", "e-mail 2 address", "e-mail 3 address"],
      city: ["business city", "home city", "other city"],
      birthday: ["birthday"],
      notes: ["notes"],
    },
    // Some exports of this layout carry the whole name in one column instead of its parts.
    wholeName: ["name", "display name", "full name"],
  },
  {
    name: "thunderbird",
    marks: ["display name", "primary email", "birth year"],
    // The address book lists everyone by their display name; first and last name stand in for an empty one.
    fields: {
      name: ["display name"],
      company: ["organization"],
      role: ["job title"],
      phone: ["mobile number", "work phone", "home phone"],
      email: ["primary email", "secondary email"],
      city: ["home city", "work city"],
      birthday: ["birth year", "birth month", "birth day"],
      notes: ["notes"],
    },
    nameParts: ["first name", "last name"],
  },
  {
    name: "linkedin",
    marks: ["first name", "last name", "url", "connected on"],
    fields: {
      name: ["first name", "last name"],
      company: ["company"],
      role: ["position"],
      phone: [],
      email: ["email address"],
      city: [],
      birthday: [],
      notes: [],
    },
  },
];

// For other files: what headers usually mean, in order of trust; the first pattern that some header
// matches decides, and among several such headers the leftmost. A plain "Title" is last for the
// role, since address books use it for the honorific ("Mr.", "Dr.") beside a "Job Title".
const NOT_A_VALUE = /label|type|phonetic|yomi|类型/i;
const GUESSES: Record<ImportField, RegExp[]> = {
  name: [/^(full ?name|display ?name|name|contact ?name|contact|姓名|名字|联系人)$/i],
  company: [/^(company|company ?name|organi[sz]ation|organi[sz]ation ?name|employer|firm|公司|单位|公司名称)$/i],
  role: [/^(job ?title|position|role|occupation|职位|职务)$/i, /^(organi[sz]ation )?title$/i],
  phone: [
    /^(mobile|mobile ?phone|mobile ?number|cell|cell ?phone|手机|手机号|手机号码)$/i,
    /^(phone|tel|telephone|phone ?number|primary ?phone|电话|电话号码)$/i,
    /\bphone\b|\bmobile\b|\btel\b|电话|手机/i,
  ],
  email: [/^(e-?mail|mail|e-?mail ?address|primary ?e-?mail|邮箱|电子邮件|电子邮箱)$/i, /\be-?mail\b|邮箱/i],
  city: [/^(city|town|locality|城市)$/i, /\bcity\b|城市/i],
  birthday: [/^(birthday|birth ?date|date of birth|dob|生日|出生日期)$/i],
  notes: [/^(notes?|comments?|memo|备注)$/i],
};
// When no column holds the whole name: its parts, given name first.
const NAME_PARTS = [
  /^(first ?name|given ?name)$/i,
  /^(middle ?name|additional ?name)$/i,
  /^(last ?name|family ?name|surname)$/i,
];

const norm = (h: string) => h.trim().toLowerCase();

function columnsFor(headers: string[], names: string[]): number[] {
  const found: number[] = [];
  for (const n of names) {
    const i = headers.indexOf(n);
    if (i >= 0) found.push(i);
  }
  return found;
}

export function emptyMap(): ColumnMap {
  return { name: [], company: [], role: [], phone: [], email: [], city: [], birthday: [], notes: [] };
}

/** The layout the headers belong to and its column map; for other files a guess to adjust. */
export function detectLayout(rawHeaders: string[]): { layout: LayoutName; map: ColumnMap; joins: string | null } {
  const headers = rawHeaders.map(norm);
  for (const layout of LAYOUTS) {
    if (!layout.marks.every((m) => headers.includes(m))) continue;
    const map: ColumnMap = emptyMap();
    for (const field of Object.keys(layout.fields) as ImportField[])
      map[field] = columnsFor(headers, layout.fields[field]);
    const whole = columnsFor(headers, layout.wholeName ?? []);
    if (whole.length > 0) map.wholeName = whole;
    const parts = columnsFor(headers, layout.nameParts ?? []);
    if (parts.length > 0) map.nameParts = parts;
    // A birthday in three columns needs all three.
    if (layout.fields.birthday.length === 3 && map.birthday.length !== 3) map.birthday = [];
    return { layout: layout.name, map, joins: layout.joins ?? null };
  }
  const map = emptyMap();
  const usable = rawHeaders.map((h) => !NOT_A_VALUE.test(h));
  for (const field of Object.keys(GUESSES) as ImportField[]) {
    for (const pattern of GUESSES[field]) {
      const i = rawHeaders.findIndex((h, j) => usable[j] && pattern.test(h.trim()));
      if (i >= 0) {
        map[field] = [i];
        break;
      }
    }
  }
  if (map.name.length === 0) {
    map.name = NAME_PARTS.map((p) => rawHeaders.findIndex((h) => p.test(h.trim()))).filter((i) => i >= 0);
  }
  return { layout: "other", map, joins: null };
}

const ADDRESS = /^[^\s@,;"<>]+@[^\s@,;"<>]+\.[^\s@,;"<>]+$|^[^\s@,;"<>]+@[^\s@,;"<>]+$/;
const NUMBER = /^\+?[\d\s()./-]{5,}$/;

/** A first row with an e-mail address in it is a person, not a header: no header names a column so. */
export function isHeaderless(firstRow: readonly string[]): boolean {
  return firstRow.some((cell) => ADDRESS.test(cell.trim()));
}

/**
 * For a file without a header, a guess from its first person: the first cell that is an e-mail
 * address, the first that is a phone number, and the first other cell with a letter as the name.
 */
export function guessFromValues(firstRow: readonly string[]): ColumnMap {
  const map = emptyMap();
  const first = (test: (cell: string) => boolean) => {
    const i = firstRow.findIndex((cell) => test(cell.trim()));
    return i >= 0 ? [i] : [];
  };
  map.email = first((c) => ADDRESS.test(c));
  map.phone = first((c) => NUMBER.test(c) && /\d{3}/.test(c));
  map.name = first((c) => /\p{L}/u.test(c) && !ADDRESS.test(c));
  return map;
}

/** LinkedIn puts a note above its header line; the header is the first line naming its marks. */
export function headerLineIndex(lines: string[]): number {
  const i = lines.findIndex((l) => /^first name,last name,/i.test(l.trim()));
  return i > 0 ? i : 0;
}

/** The fields whose columns are still as guessed from the header, each with the headers it reads. */
export function guessedColumns(
  headers: readonly string[],
  guess: ColumnMap,
  current: ColumnMap,
): { field: ImportField; headers: string[] }[] {
  const same = (a: number[], b: number[]) => a.length === b.length && a.every((x, i) => x === b[i]);
  return IMPORT_FIELDS.filter((f) => guess[f].length > 0 && same(guess[f], current[f])).map((field) => ({
    field,
    headers: guess[field].map((i) => headers[i] || `#${i + 1}`),
  }));
}

// Which column holds which field, for the contact exports people bring most often, and a first
// guess for any other CSV. A field may draw on several columns: the name joins them with spaces,
// every other field takes the first that is not empty.
import type { ImportField } from "./importRow";

export type ColumnMap = Record<ImportField, number[]>;
export type LayoutName = "google" | "outlook" | "linkedin" | "other";

interface Layout {
  name: Exclude<LayoutName, "other">;
  /** Headers that together say a file is of this layout. */
  marks: string[];
  fields: Record<ImportField, string[]>;
  /** How the export joins several values of one kind (e-mails, phones) in one cell. */
  joins?: string;
}

const LAYOUTS: Layout[] = [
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

// For other files: headers that usually mean a field, in order of trust.
const GUESSES: Record<ImportField, RegExp> = {
  name: /^(full ?name|display ?name|name|姓名|名字|contact)$/i,
  company: /^(company|organi[sz]ation|employer|firm|公司|单位)$/i,
  role: /^(title|job ?title|position|role|职位|职务)$/i,
  phone: /^(phone|mobile|cell|tel|telephone|phone number|电话|手机)$/i,
  email: /^(e-?mail|mail|e-?mail address|邮箱|电子邮件)$/i,
  city: /^(city|town|城市)$/i,
  birthday: /^(birthday|birth ?date|date of birth|生日)$/i,
  notes: /^(notes?|comments?|备注)$/i,
};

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
    const map = emptyMap();
    for (const field of Object.keys(map) as ImportField[]) map[field] = columnsFor(headers, layout.fields[field]);
    return { layout: layout.name, map, joins: layout.joins ?? null };
  }
  const map = emptyMap();
  for (const field of Object.keys(map) as ImportField[]) {
    const i = rawHeaders.findIndex((h) => GUESSES[field].test(h.trim()));
    if (i >= 0) map[field] = [i];
  }
  return { layout: "other", map, joins: null };
}

/** LinkedIn puts a note above its header line; the header is the first line naming its marks. */
export function headerLineIndex(lines: string[]): number {
  const i = lines.findIndex((l) => /^first name,last name,/i.test(l.trim()));
  return i > 0 ? i : 0;
}

// Birthdays arrive as 1985-04-12, 19850412, 4/12/1985 (month first, as address books in the US
// write them) or 12.04.1985; Kithra keeps YYYY-MM-DD. Dates without a year, or not real dates, are
// dropped rather than guessed.

const FORMS: RegExp[] = [
  /^(?<y>\d{4})-(?<m>\d{1,2})-(?<d>\d{1,2})(?:[T\s].*)?$/,
  /^(?<y>\d{4})(?<m>\d{2})(?<d>\d{2})(?:T.*)?$/,
  /^(?<y>\d{4})\/(?<m>\d{1,2})\/(?<d>\d{1,2})$/,
  /^(?<m>\d{1,2})\/(?<d>\d{1,2})\/(?<y>\d{4})$/,
  /^(?<d>\d{1,2})\.(?<m>\d{1,2})\.(?<y>\d{4})$/,
];

export function birthdayOf(text: string | null | undefined): string | null {
  const t = (text ?? "").trim();
  for (const form of FORMS) {
    const g = t.match(form)?.groups;
    if (!g) continue;
    const [y, mo, d] = [Number(g.y), Number(g.m), Number(g.d)];
    const date = new Date(Date.UTC(y, mo - 1, d));
    if (y < 1000 || date.getUTCMonth() !== mo - 1 || date.getUTCDate() !== d) return null;
    return `${String(y).padStart(4, "0")}-${String(mo).padStart(2, "0")}-${String(d).padStart(2, "0")}`;
  }
  return null;
}

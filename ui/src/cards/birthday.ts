// Birthdays arrive as 1985-04-12, 19850412, 4/12/1985 (month first, as address books in the US
// write them), 20/01/1991 (day first, which a day past 12 makes plain), 12.04.1985 or 1985-4-12 in
// three columns; Kithra keeps YYYY-MM-DD. Dates without a year, or not real dates, are dropped
// rather than guessed.

const FORMS: RegExp[] = [
  /^(?<y>\d{4})-(?<m>\d{1,2})-(?<d>\d{1,2})(?:[T\s].*)?$/,
  /^(?<y>\d{4})(?<m>\d{2})(?<d>\d{2})(?:T.*)?$/,
  /^(?<y>\d{4})\/(?<m>\d{1,2})\/(?<d>\d{1,2})$/,
  /^(?<m>\d{1,2})[/-](?<d>\d{1,2})[/-](?<y>\d{4})$/,
  /^(?<d>\d{1,2})\.(?<m>\d{1,2})\.(?<y>\d{4})$/,
];

export function birthdayOf(text: string | null | undefined): string | null {
  const t = (text ?? "").trim();
  for (const form of FORMS) {
    const g = t.match(form)?.groups;
    if (!g) continue;
    const y = Number(g.y);
    let [mo, d] = [Number(g.m), Number(g.d)];
    // Month first unless the month would be past 12 and the day could be a month.
    if (mo > 12 && d <= 12) [mo, d] = [d, mo];
    const date = new Date(Date.UTC(y, mo - 1, d));
    if (y < 1000 || date.getUTCMonth() !== mo - 1 || date.getUTCDate() !== d) return null;
    return `${String(y).padStart(4, "0")}-${String(mo).padStart(2, "0")}-${String(d).padStart(2, "0")}`;
  }
  return null;
}

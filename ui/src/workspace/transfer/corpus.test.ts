// Contact files from public sources, each read as a careful person reading it by eye expects; the
// manifest beside them names each file's source and what it holds.
import { readdirSync, readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, test } from "vitest";

import { csvRows } from "./csvImport";
import type { ImportField } from "../../cards/importRow";
import { previewImport } from "../../cards/importPlan";
import { readImportFile } from "./readImportFile";

interface Entry {
  file: string;
  source: { repo: string; path: string; commit: string };
  what: string;
  contacts: number;
  skipped: number;
  people: Partial<Record<ImportField, string | null>>[];
}

const DIR = resolve(import.meta.dirname, "corpus");
const { files } = JSON.parse(readFileSync(resolve(DIR, "manifest.json"), "utf8")) as { files: Entry[] };

function preview(name: string) {
  const bytes = readFileSync(resolve(DIR, name));
  const read = readImportFile(name, bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength));
  if (read.kind === "vcard") return previewImport(read.rows, [], read.skipped);
  if (read.kind === "csv") return previewImport(csvRows(read.table), [], read.table.skipped);
  throw new Error(read.kind === "error" ? `line ${read.error.line}: ${read.error.detail}` : "a backup");
}

describe("real contact files", () => {
  test("every file is in the manifest with its source, and there are at least 30", () => {
    const onDisk = readdirSync(DIR).filter((f) => f !== "manifest.json");
    expect(files.map((e) => e.file).sort()).toEqual(onDisk.sort());
    expect(files.length).toBeGreaterThanOrEqual(30);
    for (const e of files) expect(e.source.repo && e.source.path && e.source.commit, e.file).toBeTruthy();
  });

  test.each(files.map((e) => [e.file, e] as const))("%s", (file, entry) => {
    const p = preview(file);
    expect(p.rows.length, "contacts").toBe(entry.contacts);
    expect(p.skipped.length, "left out").toBe(entry.skipped);
    entry.people.forEach((person, i) => expect(p.rows[i], `person ${i + 1}`).toMatchObject(person));
  });
});

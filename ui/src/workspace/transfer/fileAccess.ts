// Opening and saving the files of an import or export. Inside the desktop host the system's file
// dialogs pick the file and the host reads or writes only that file; in a browser a file input
// and a download do the same.
import { hostInvoke, type Invoke } from "../../data/bridge";
import { decodeFile } from "../../cards/charsets";

export interface FileKind {
  name: string;
  patterns: string[];
  mime: string;
}

export interface PickedFile {
  name: string;
  bytes: ArrayBuffer;
}

export interface FileAccess {
  open(title: string, kinds: FileKind[]): Promise<PickedFile | null>;
  /** True once written; false when the user cancelled. */
  save(title: string, name: string, kind: FileKind, text: string): Promise<boolean>;
}

interface Chosen {
  token: string;
  name: string;
}

const filters = (kinds: FileKind[]) => kinds.map((k) => ({ name: k.name, patterns: k.patterns }));

export function hostFiles(invoke: Invoke): FileAccess {
  return {
    async open(title, kinds) {
      const chosen = (await invoke("plugin:files|open", { title, filters: filters(kinds) })) as Chosen | null;
      if (!chosen) return null;
      const bytes = (await invoke("plugin:files|read", { token: chosen.token })) as ArrayBuffer;
      return { name: chosen.name, bytes };
    },
    async save(title, name, kind, text) {
      const chosen = (await invoke("plugin:files|save", { title, name, filters: filters([kind]) })) as Chosen | null;
      if (!chosen) return false;
      await invoke("plugin:files|write", { token: chosen.token, text });
      return true;
    },
  };
}

// A large file read whole in one call is many times slower in the web view than the same file read
// a megabyte at a time; the pieces go straight into one buffer, so no second copy is held.
const PIECE = 1 << 20;

/** A file's bytes, read in pieces (of a megabyte unless said); `progress` hears the bytes read so far. */
export async function readBlob(file: Blob, piece = PIECE, progress?: (done: number) => void): Promise<ArrayBuffer> {
  const all = new Uint8Array(file.size);
  for (let at = 0; at < file.size; at += piece) {
    all.set(new Uint8Array(await file.slice(at, at + piece).arrayBuffer()), at);
    progress?.(Math.min(at + piece, file.size));
  }
  return all.buffer;
}

export function browserFiles(doc: Document = document): FileAccess {
  return {
    open(_title, kinds) {
      return new Promise((resolve, reject) => {
        const input = doc.createElement("input");
        input.type = "file";
        input.accept = kinds.flatMap((k) => k.patterns.map((p) => p.replace(/^\*/, ""))).join(",");
        input.addEventListener("change", () => {
          const file = input.files?.[0];
          if (!file) return resolve(null);
          readBlob(file).then((bytes) => resolve({ name: file.name, bytes }), reject);
        });
        input.addEventListener("cancel", () => resolve(null));
        input.click();
      });
    },
    async save(_title, name, kind, text) {
      const url = URL.createObjectURL(new Blob([text], { type: kind.mime }));
      const a = doc.createElement("a");
      a.href = url;
      a.download = name;
      a.click();
      setTimeout(() => URL.revokeObjectURL(url), 10_000);
      return true;
    },
  };
}

/**
 * The host's dialogs where the host offers them, else the browser's way. The kithra-serve test
 * server has the command bridge but no window, so it answers "not found" and the browser's way is
 * used there.
 */
export function fileAccess(invoke: Invoke | null, doc?: Document): FileAccess {
  const browser = browserFiles(doc);
  if (!invoke) return browser;
  const host = hostFiles(invoke);
  const missing = (e: unknown) => String(e instanceof Error ? e.message : e).includes("not found");
  // The first answer tells whether the host has dialogs; the choice then stays.
  let hasDialogs: boolean | null = null;
  const either = async <T>(viaHost: () => Promise<T>, viaBrowser: () => Promise<T>): Promise<T> => {
    if (hasDialogs === false) return viaBrowser();
    try {
      const answer = await viaHost();
      hasDialogs = true;
      return answer;
    } catch (e) {
      if (hasDialogs !== null || !missing(e)) throw e instanceof Error ? e : new Error(String(e));
      hasDialogs = false;
      return viaBrowser();
    }
  };
  return {
    open: (title, kinds) =>
      either(
        () => host.open(title, kinds),
        () => browser.open(title, kinds),
      ),
    save: (title, name, kind, text) =>
      either(
        () => host.save(title, name, kind, text),
        () => browser.save(title, name, kind, text),
      ),
  };
}

/** Text from a file's bytes: UTF-8 (with or without a mark), UTF-16 (with or without a mark), else Windows-1252, which older address books write. */
export function decodeText(bytes: ArrayBuffer): string {
  return decodeFile(new Uint8Array(bytes));
}

export const KINDS = {
  vcard: { name: "vCard", patterns: ["*.vcf", "*.vcard"], mime: "text/vcard" },
  csv: { name: "CSV", patterns: ["*.csv"], mime: "text/csv" },
  backup: { name: "Kithra backup", patterns: ["*.json"], mime: "application/json" },
} satisfies Record<string, FileKind>;

export type FileFormat = keyof typeof KINDS;

/** What a picked file holds, by its name's ending, then by its first characters. */
export function formatOf(name: string, text: string): FileFormat {
  const lower = name.toLowerCase();
  if (lower.endsWith(".vcf") || lower.endsWith(".vcard")) return "vcard";
  if (lower.endsWith(".json")) return "backup";
  if (lower.endsWith(".csv")) return "csv";
  const head = text.trimStart().slice(0, 20).toUpperCase();
  if (head.startsWith("BEGIN:VCARD")) return "vcard";
  if (head.startsWith("{")) return "backup";
  return "csv";
}

/** The files of the place the page runs in: the host's dialogs in the desktop app, else the browser's. */
export function hereFileAccess(): FileAccess {
  return fileAccess(hostInvoke());
}

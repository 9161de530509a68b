// What the file-reading worker does with one request, kept apart from the worker itself so that it
// also runs, and is tested, in the window's own thread.
import { errorMessage } from "../../data/records";
import { readBlob } from "./fileAccess";
import { readImportFile, type ReadFile } from "./readImportFile";

/** A picked file: its bytes, or a dropped file still to be read. */
export interface ReadRequest {
  name: string;
  source: ArrayBuffer | Blob;
}

export type ReadReply =
  | { kind: "ready" }
  | { kind: "progress"; done: number; total: number }
  | { kind: "read"; file: ReadFile }
  | { kind: "failed"; detail: string };

/**
 * Reads the request's file and answers with what it holds. Progress runs over twice the file's
 * size: first its bytes loaded (a dropped file), then its bytes parsed.
 */
export async function answerRead({ name, source }: ReadRequest, reply: (r: ReadReply) => void): Promise<void> {
  try {
    const size = source instanceof ArrayBuffer ? source.byteLength : source.size;
    const total = 2 * size;
    const buffer =
      source instanceof ArrayBuffer
        ? source
        : await readBlob(source, undefined, (done) => reply({ kind: "progress", done, total }));
    reply({ kind: "progress", done: size, total });
    const file = readImportFile(name, buffer, (done) => reply({ kind: "progress", done: size + done, total }));
    reply({ kind: "read", file });
  } catch (e) {
    reply({ kind: "failed", detail: errorMessage(e) });
  }
}

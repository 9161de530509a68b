// Reading a picked file in a worker, with its progress, so the window goes on drawing and answering
// while a large file is parsed. Where no worker can start (no Worker, or a page that forbids it) the
// file is read here instead, with the same result.
import type { ReadFile } from "./readImportFile";
import { answerRead, type ReadReply, type ReadRequest } from "./readRequest";

/** What of a Worker the reading uses. */
export interface ReaderWorker {
  onmessage: ((e: MessageEvent<ReadReply>) => void) | null;
  onerror: ((e: ErrorEvent) => void) | null;
  postMessage(request: ReadRequest, transfer: Transferable[]): void;
  terminate(): void;
}

export function startReaderWorker(): ReaderWorker | null {
  if (typeof Worker === "undefined") return null;
  try {
    return new Worker(new URL("./readFile.worker.ts", import.meta.url), { type: "module" });
  } catch {
    return null;
  }
}

/** Reads here, in this thread. */
async function readHere(request: ReadRequest, progress: (done: number, total: number) => void): Promise<ReadFile> {
  const out: { file?: ReadFile; failed?: string } = {};
  await answerRead(request, (reply) => {
    if (reply.kind === "progress") progress(reply.done, reply.total);
    else if (reply.kind === "read") out.file = reply.file;
    else if (reply.kind === "failed") out.failed = reply.detail;
  });
  if (!out.file) throw new Error(out.failed);
  return out.file;
}

/**
 * The file read by a worker from `start`. Its bytes are handed over (not copied) only once the
 * worker has said it runs, so a worker that fails to start leaves them to be read here.
 */
export function readOffThread(
  request: ReadRequest,
  progress: (done: number, total: number) => void,
  start: () => ReaderWorker | null = startReaderWorker,
): Promise<ReadFile> {
  const worker = start();
  if (!worker) return readHere(request, progress);
  return new Promise((resolve, reject) => {
    let running = false;
    // A worker that answered ends itself; one that broke down is ended here.
    const end = (then: () => void, stop = false) => {
      worker.onmessage = worker.onerror = null;
      if (stop) worker.terminate();
      then();
    };
    worker.onerror = (e) => {
      if (running) end(() => reject(new Error(e.message || "the file could not be read")), true);
      else end(() => resolve(readHere(request, progress)), true);
    };
    worker.onmessage = ({ data }) => {
      switch (data.kind) {
        case "ready":
          running = true;
          worker.postMessage(request, request.source instanceof ArrayBuffer ? [request.source] : []);
          break;
        case "progress":
          progress(data.done, data.total);
          break;
        case "read":
          end(() => resolve(data.file));
          break;
        case "failed":
          end(() => reject(new Error(data.detail)));
      }
    };
  });
}

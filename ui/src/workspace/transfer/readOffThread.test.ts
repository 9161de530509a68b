import { describe, expect, test } from "vitest";
import { readImportFile } from "./readImportFile";
import { readOffThread, type ReaderWorker } from "./readOffThread";
import { answerRead, type ReadReply, type ReadRequest } from "./readRequest";

// Cards of about 100 bytes; 25,000 of them make a file read in several steps.
const card = (i: number) =>
  `BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Person ${i}\r\nEMAIL:p${i}@example.com\r\nNOTE:${"x".repeat(40)}\r\nEND:VCARD\r\n`;
const vcard = (cards: number) =>
  new TextEncoder().encode(Array.from({ length: cards }, (_, i) => card(i)).join("")).buffer;
const big = () => vcard(25000);
const CSV = "Name,E-mail Address\r\nAnn Lee,ann@example.com\r\n";
const bytesOf = (text: string) => new TextEncoder().encode(text).buffer;

/**
 * A worker in this thread: it answers as the real one does, a turn of the event loop later, and
 * keeps what it was sent. `broken` makes it fail to start, as a page that forbids workers does.
 */
function fakeWorker(broken = false) {
  const sent: { request: ReadRequest; transfer: Transferable[] }[] = [];
  const worker: ReaderWorker & { sent: typeof sent; ended: boolean } = {
    onmessage: null,
    onerror: null,
    sent,
    ended: false,
    postMessage(request, transfer) {
      sent.push({ request, transfer });
      void answerRead(request, (reply) =>
        setTimeout(() => worker.onmessage?.({ data: reply } as MessageEvent<ReadReply>)),
      );
    },
    terminate() {
      this.ended = true;
    },
  };
  setTimeout(() => {
    if (broken) worker.onerror?.({ message: "refused" } as ErrorEvent);
    else worker.onmessage?.({ data: { kind: "ready" } } as MessageEvent<ReadReply>);
  });
  return worker;
}

describe("readOffThread reads a file as readImportFile does", () => {
  const cases: [string, string, () => ArrayBuffer | Blob][] = [
    ["a vCard's bytes", "people.vcf", () => vcard(3)],
    ["a vCard dropped as a file", "people.vcf", () => new Blob([vcard(3)])],
    ["a CSV file", "people.csv", () => bytesOf(CSV)],
    ["a file that is no vCard", "x.vcf", () => bytesOf("hello")],
  ];
  const expected = async (name: string, source: ArrayBuffer | Blob) =>
    readImportFile(name, source instanceof Blob ? await source.arrayBuffer() : source.slice(0));

  test.each(cases)("in a worker: %s", async (_, name, make) => {
    const source = make();
    const want = await expected(name, source);
    const worker = fakeWorker();
    const steps: number[] = [];
    let total = 0;
    const file = await readOffThread(
      { name, source },
      (done, all) => (steps.push(done), (total = all)),
      () => worker,
    );
    expect(file).toEqual(want);
    // Bytes are handed over, not copied; a dropped file is read by the worker itself.
    expect(worker.sent).toHaveLength(1);
    expect(worker.sent[0]!.transfer).toEqual(source instanceof ArrayBuffer ? [source] : []);
    // Progress only goes forward, and reaches the end.
    expect(steps).toEqual([...steps].sort((a, b) => a - b));
    expect(steps.at(-1)! / total).toBeGreaterThanOrEqual(0.5);
  });

  test.each([
    ["its bytes", big],
    ["dropped as a file", () => new Blob([big()])],
  ])("a large file, %s, tells its progress while it is loaded and while it is parsed", async (_, make) => {
    const source = make();
    const want = await expected("big.vcf", source);
    const steps: number[] = [];
    let total = 0;
    const file = await readOffThread(
      { name: "big.vcf", source },
      (done, all) => (steps.push(done), (total = all)),
      fakeWorker,
    );
    expect(file).toEqual(want);
    expect(steps.filter((s) => s > total / 2).length).toBeGreaterThan(1);
    if (source instanceof Blob) expect(steps.filter((s) => s < total / 2).length).toBeGreaterThan(1);
  });

  test.each(cases)("here, where no worker starts: %s", async (_, name, make) => {
    const source = make();
    const want = await expected(name, source);
    expect(
      await readOffThread(
        { name, source },
        () => {},
        () => null,
      ),
    ).toEqual(want);
  });

  test.each(cases)("here, when the worker fails to start: %s", async (_, name, make) => {
    const source = make();
    const want = await expected(name, source);
    const worker = fakeWorker(true);
    expect(
      await readOffThread(
        { name, source },
        () => {},
        () => worker,
      ),
    ).toEqual(want);
    expect(worker.sent).toEqual([]);
    expect(worker.ended).toBe(true);
  });
});

test("a worker that breaks down while reading fails the read with its message", async () => {
  const worker = fakeWorker();
  worker.postMessage = () => setTimeout(() => worker.onerror?.({ message: "out of memory" } as ErrorEvent));
  await expect(
    readOffThread(
      { name: "a.vcf", source: big() },
      () => {},
      () => worker,
    ),
  ).rejects.toThrow("out of memory");
  expect(worker.ended).toBe(true);
});

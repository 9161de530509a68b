// The worker that reads a picked file, so that parsing a large one never holds up the window. It
// ends itself once it has answered: ending it from the window would have the window wait while its
// memory is let go.
import { answerRead, type ReadReply, type ReadRequest } from "./readRequest";

const scope = self as unknown as {
  postMessage(reply: ReadReply): void;
  onmessage: ((e: MessageEvent<ReadRequest>) => void) | null;
  close(): void;
};
scope.onmessage = (e) =>
  void answerRead(e.data, (reply) => {
    scope.postMessage(reply);
    if (reply.kind === "read" || reply.kind === "failed") scope.close();
  });
scope.postMessage({ kind: "ready" });

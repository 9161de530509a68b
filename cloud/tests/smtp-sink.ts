// A real SMTP server that keeps what it receives: STARTTLS with a certificate made for the run,
// and a user name and password it checks.
import { SMTPServer } from "smtp-server";
import { execFile } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { promisify } from "node:util";
import type { AddressInfo } from "node:net";
import { parseMail, type ReceivedMail } from "./mime.ts";

export interface Sink {
  port: number;
  /** The certificate to trust (it signs itself). */
  caFile: string;
  mails: ReceivedMail[];
  close(): Promise<void>;
}

/** A self-signed certificate for 127.0.0.1 and localhost, written to `dir`. */
async function makeCertificate(dir: string) {
  const key = join(dir, "smtp-key.pem");
  const cert = join(dir, "smtp-cert.pem");
  await promisify(execFile)("openssl", [
    ...["req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"],
    ...["-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=localhost"],
    ...["-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"],
  ]);
  return { key, cert };
}

export async function startSink(dir: string, user: string, password: string): Promise<Sink> {
  const { key, cert } = await makeCertificate(dir);
  const mails: ReceivedMail[] = [];
  const server = new SMTPServer({
    key: readFileSync(key),
    cert: readFileSync(cert),
    authMethods: ["PLAIN", "LOGIN"],
    logger: false,
    onAuth(auth, _session, callback) {
      if (auth.username === user && auth.password === password) return callback(null, { user });
      callback(Object.assign(new Error("Invalid username or password"), { responseCode: 535 }));
    },
    onData(stream, session, callback) {
      const chunks: Buffer[] = [];
      stream.on("data", (c: Buffer) => chunks.push(c));
      stream.on("end", () => {
        const to = session.envelope.rcptTo.map((r) => r.address);
        mails.push(parseMail(Buffer.concat(chunks).toString("latin1"), to));
        callback();
      });
    },
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    port: (server.server.address() as AddressInfo).port,
    caFile: cert,
    mails,
    close: () => new Promise<void>((resolve) => server.close(() => resolve())),
  };
}

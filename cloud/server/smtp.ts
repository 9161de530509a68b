// Outgoing mail through the owner's SMTP server. A mail that cannot be sent fails the request that
// wanted it, with a reason the owner can act on; the log names neither the address nor the text.
import nodemailer from "nodemailer";
import { readFileSync } from "node:fs";
import type { MailContent } from "./mail-texts.ts";
import type { SmtpSettings } from "./settings.ts";

export interface Mailer {
  send(to: string, mail: MailContent): Promise<void>;
}

/** Why a mail was not sent, as the app's user and the server's owner should read it. */
export class MailError extends Error {}

/** nodemailer's transport options for the settings. */
export function transportOptions(s: SmtpSettings) {
  return {
    host: s.host,
    port: s.port,
    secure: s.security === "tls",
    requireTLS: s.security === "starttls",
    ignoreTLS: s.security === "none",
    auth: s.user ? { user: s.user, pass: s.password ?? "" } : undefined,
    tls: s.caFile ? { ca: readFileSync(s.caFile, "utf8") } : undefined,
    connectionTimeout: 15_000,
    greetingTimeout: 15_000,
    socketTimeout: 30_000,
  };
}

const ADDRESS = /<?[^\s<>"'@]+@[^\s<>"']+>?/g;

/** A failure of nodemailer in plain words, without addresses. */
export function mailFailure(e: { code?: string; responseCode?: number; message?: string }, s: SmtpSettings): string {
  const where = `${s.host}:${s.port}`;
  switch (e.code) {
    case "EAUTH":
      return `the mail server ${where} did not accept the SMTP user name or password`;
    case "ENOAUTH":
      return `the mail server ${where} asks for a user name and password, and none is set`;
    case "ETLS":
      return `a secure (TLS) connection to the mail server ${where} could not be made`;
    case "ECONNECTION":
    case "ESOCKET":
    case "ETIMEDOUT":
    case "EDNS":
      return `the mail server ${where} cannot be reached`;
    case "EENVELOPE":
      return `the mail server ${where} refused the sender or the recipient`;
  }
  const detail = (e.message ?? "unknown fault").replace(ADDRESS, "<address>").slice(0, 200);
  return `the mail server ${where} refused the mail (${detail})`;
}

export class SmtpMailer implements Mailer {
  private transport;

  constructor(
    private settings: SmtpSettings,
    private log: (line: string) => void,
  ) {
    this.transport = nodemailer.createTransport(transportOptions(settings));
  }

  async send(to: string, mail: MailContent): Promise<void> {
    try {
      await this.transport.sendMail({ from: this.settings.from, to, ...mail });
    } catch (e) {
      const reason = mailFailure(e as { code?: string }, this.settings);
      this.log(`mail not sent: ${reason}`);
      throw new MailError(reason);
    }
  }

  close() {
    this.transport.close();
  }
}

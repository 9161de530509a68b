// Development mailbox: outgoing mail is stored, printed to the log and listed at GET /dev/mailbox.
import type pg from "pg";
import type { MailContent } from "./mail-texts.ts";
import type { Mailer } from "./smtp.ts";

export interface Mail {
  to: string;
  subject: string;
  text: string;
  sent_at: string;
}

export class Mailbox implements Mailer {
  constructor(
    private admin: pg.Pool,
    private log: (line: string) => void,
  ) {}

  async send(to: string, { subject, text }: MailContent): Promise<void> {
    await this.admin.query("insert into dev.mailbox (recipient, subject, body) values ($1, $2, $3)", [
      to,
      subject,
      text,
    ]);
    this.log(`mail to ${to}: ${subject}\n${text.replace(/^/gm, "  | ")}`);
  }

  async list(): Promise<Mail[]> {
    const { rows } = await this.admin.query<Mail>(
      `select recipient as "to", subject, body as text,
              to_char(sent_at at time zone 'utc', 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"') as sent_at
         from dev.mailbox order by seq`,
    );
    return rows;
  }
}

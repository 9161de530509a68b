// Just enough MIME to read the mails the server sends: headers with encoded words, a
// multipart/alternative body, quoted-printable and base64 parts.

export interface ReceivedMail {
  to: string[];
  subject: string;
  /** The parts by content type (text/plain, text/html), decoded. */
  parts: Record<string, string>;
  /** The charset each part declared. */
  charsets: Record<string, string>;
}

function splitHead(raw: string): { headers: Record<string, string>; body: string } {
  const at = raw.search(/\r?\n\r?\n/);
  const head = at < 0 ? raw : raw.slice(0, at);
  const body = at < 0 ? "" : raw.slice(at).replace(/^\r?\n\r?\n/, "");
  const headers: Record<string, string> = {};
  for (const line of head.replace(/\r?\n[ \t]+/g, " ").split(/\r?\n/)) {
    const i = line.indexOf(":");
    if (i > 0) headers[line.slice(0, i).trim().toLowerCase()] = line.slice(i + 1).trim();
  }
  return { headers, body };
}

const utf8 = (bytes: number[] | Buffer) => Buffer.from(bytes).toString("utf8");

function quotedPrintable(s: string): string {
  const bytes: number[] = [];
  const text = s.replace(/=\r?\n/g, "");
  for (let i = 0; i < text.length; i++) {
    if (text[i] === "=" && /^[0-9A-F]{2}$/i.test(text.slice(i + 1, i + 3))) {
      bytes.push(parseInt(text.slice(i + 1, i + 3), 16));
      i += 2;
    } else bytes.push(...Buffer.from(text[i], "utf8"));
  }
  return utf8(bytes);
}

/** RFC 2047 encoded words (UTF-8, B or Q); white space between two of them is dropped. */
export function decodeWords(value: string): string {
  return value
    .replace(/(\?=)\s+(=\?)/g, "$1$2")
    .replace(/=\?utf-8\?([bq])\?([^?]*)\?=/gi, (_, kind: string, data: string) =>
      kind.toLowerCase() === "b" ? utf8(Buffer.from(data, "base64")) : quotedPrintable(data.replace(/_/g, " ")),
    );
}

function decodeBody(body: string, encoding: string | undefined): string {
  switch ((encoding ?? "7bit").toLowerCase()) {
    case "base64":
      return utf8(Buffer.from(body.replace(/\s+/g, ""), "base64"));
    case "quoted-printable":
      return quotedPrintable(body);
    default:
      return body;
  }
}

function collect(raw: string, mail: ReceivedMail) {
  const { headers, body } = splitHead(raw);
  const type = headers["content-type"] ?? "text/plain";
  const boundary = /boundary="?([^";]+)"?/i.exec(type)?.[1];
  if (/^multipart\//i.test(type) && boundary) {
    for (const part of body.split(`--${boundary}`).slice(1)) {
      if (part.startsWith("--")) break;
      collect(part.replace(/^\r?\n/, ""), mail);
    }
    return;
  }
  const kind = type.split(";")[0].trim().toLowerCase();
  mail.parts[kind] = decodeBody(body, headers["content-transfer-encoding"]).replace(/\r\n/g, "\n").trimEnd();
  mail.charsets[kind] = (/charset="?([^";]+)"?/i.exec(type)?.[1] ?? "").toLowerCase();
}

export function parseMail(raw: string, to: string[]): ReceivedMail {
  const mail: ReceivedMail = {
    to,
    subject: decodeWords(splitHead(raw).headers.subject ?? ""),
    parts: {},
    charsets: {},
  };
  collect(raw, mail);
  return mail;
}

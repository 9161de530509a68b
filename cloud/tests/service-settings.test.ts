// The pure rules of the self-hosted server: its settings, the database it accepts, the language
// and the failures of its mail.
import { describe, expect, it } from "vitest";
import { connectionFromUrl, databaseProblem } from "../server/db.ts";
import { confirmationMail, MAIL_LANGS, mailLang, resetCodeMail } from "../server/mail-texts.ts";
import { missingSettings, parseSettingsFile, settingsFromEnv } from "../server/settings.ts";
import { mailFailure } from "../server/smtp.ts";

describe("the settings", () => {
  it("reads KEY=VALUE lines, skipping comments and removing one pair of quotes", () => {
    const text = '# comment\n\nKITHRA_CLOUD_PORT=8000\nexport KITHRA_SMTP_FROM="Kithra <k@example.org>"\njust words\n';
    expect(() => parseSettingsFile(text)).toThrow("line 5 of the settings file is not KEY=VALUE");
    expect(parseSettingsFile(text.replace("just words\n", "KITHRA_SMTP_USER='u'\n"))).toEqual({
      KITHRA_CLOUD_PORT: "8000",
      KITHRA_SMTP_FROM: "Kithra <k@example.org>",
      KITHRA_SMTP_USER: "u",
    });
  });

  it.each([
    [{}, { mode: "development", mailbox: true, allowDevKey: true, confirmSignup: false, smtp: null }],
    [
      { KITHRA_CLOUD_MODE: "production", KITHRA_CLOUD_MAILBOX: "1", KITHRA_CLOUD_DEV_KEY: "1" },
      { mode: "production", mailbox: false, allowDevKey: false, confirmSignup: true, smtp: null },
    ],
  ])("in %o has the development tools in development only", (env, expected) => {
    const s = settingsFromEnv(env);
    expect({
      mode: s.mode,
      mailbox: s.mailbox,
      allowDevKey: s.allowDevKey,
      confirmSignup: s.confirmSignup,
      smtp: s.smtp,
    }).toEqual(expected);
  });

  it.each([
    ["starttls", undefined, 587],
    ["tls", undefined, 465],
    ["none", "2525", 2525],
  ])("takes SMTP security %s with port %s as port %i", (security, port, expected) => {
    const s = settingsFromEnv({
      KITHRA_CLOUD_MODE: "production",
      KITHRA_SMTP_HOST: "mail.example.org",
      KITHRA_SMTP_SECURITY: security,
      ...(port ? { KITHRA_SMTP_PORT: port } : {}),
    });
    expect([s.smtp?.security, s.smtp?.port]).toEqual([security, expected]);
  });

  it("names every missing production setting", () => {
    expect(missingSettings(settingsFromEnv({ KITHRA_CLOUD_MODE: "production" })).map((m) => m.split(" ")[0])).toEqual([
      "KITHRA_CLOUD_DATABASE_URL",
      "KITHRA_CLOUD_DATABASE_PASSWORD_FILE",
      "KITHRA_CLOUD_STATE_DIR",
      "KITHRA_CLOUD_PUBLIC_URL",
      "KITHRA_SMTP_HOST",
    ]);
    expect(() => settingsFromEnv({ KITHRA_CLOUD_MODE: "staging" })).toThrow("must be development or production");
  });
});

describe("the database URL", () => {
  it.each([
    [
      "postgresql://kithra@db.example.org/kithra",
      { host: "db.example.org", port: 5432, user: "kithra", database: "kithra", ssl: false },
    ],
    [
      "postgres://k%40x@[::1]:6543/my%20db?sslmode=verify-full",
      { host: "::1", port: 6543, user: "k@x", database: "my db", ssl: true },
    ],
    [
      "postgresql://kithra@localhost/kithra?host=/var/run/postgresql",
      { host: "/var/run/postgresql", port: 5432, user: "kithra", database: "kithra", ssl: false },
    ],
    ["postgresql://kithra:secret@localhost/kithra", "must not hold the password"],
    ["mysql://kithra@localhost/kithra", "must start with postgresql://"],
    ["postgresql://localhost/kithra", "must name the role and the database"],
    ["postgresql://kithra@localhost/kithra?sslmode=prefer", "sslmode=prefer is not supported"],
  ])("%s", (url, expected) => {
    if (typeof expected === "string") {
      expect(() => connectionFromUrl(url, "pw")).toThrow(expected);
    } else {
      const { host, port, user, database, ssl, password } = connectionFromUrl(url, "pw");
      expect({ host, port, user, database, ssl }).toEqual(expected);
      expect(password).toBe("pw");
    }
  });
});

describe("the database check", () => {
  const known = ["1_a.sql", "2_b.sql"];
  it.each([
    [140011, [], "runs PostgreSQL 14, older than this server needs (15 or later)"],
    [150004, [], null],
    [170002, ["1_a.sql"], null],
    [150004, ["1_a.sql", "2_b.sql"], null],
    [160000, ["1_a.sql", "3_c.sql"], "changes from a newer Kithra server (3_c.sql)"],
  ])("version %i with %o recorded", (version, recorded, problem) => {
    const found = databaseProblem(version, recorded, known);
    if (problem === null) expect(found).toBeNull();
    else expect(found).toContain(problem);
  });
});

describe("the mail", () => {
  it.each([
    [undefined, "zh"],
    ["de-DE,de;q=0.9,en;q=0.8", "de"],
    ["en;q=0.5, ja", "ja"],
    ["zh-TW", "zh-TW"],
    ["zh-Hant-HK", "zh-TW"],
    ["zh-Hans-CN", "zh"],
    ["pt-BR", "pt"],
    ["it-IT, fr;q=0.3", "fr"],
    ["it, nl", "zh"],
    ["ko;q=0, ru", "ru"],
  ])("for Accept-Language %s is in %s", (header, lang) => {
    expect(mailLang(header)).toBe(lang);
  });

  it.each(MAIL_LANGS)("in %s carries the link and the code in both parts, the link escaped in HTML", (lang) => {
    const link = "https://kithra.example.org/auth/v1/verify?token=a<b&type=signup";
    const c = confirmationMail(lang, link);
    expect(c.text).toContain(link);
    expect(c.html).toContain("token=a&lt;b&amp;type=signup");
    expect(c.html).not.toContain("a<b");
    const r = resetCodeMail(lang, "012345");
    expect([r.text, r.html].every((p) => p.includes("012345"))).toBe(true);
    expect(new Set([c.subject, r.subject]).size).toBe(2);
    expect(c.html).toContain(`lang="${lang}"`);
  });

  it("keeps the Chinese texts", () => {
    expect(resetCodeMail("zh", "123456").text).toBe(
      "你的 Kithra 密码重置验证码是：123456\n\n验证码 1 小时内有效，只能使用一次。如果不是你本人操作，请忽略这封邮件。",
    );
  });

  const smtp = {
    host: "mail.example.org",
    port: 587,
    security: "starttls",
    user: "u",
    password: "p",
    from: "k",
    caFile: null,
  } as const;
  it.each([
    [{ code: "EAUTH" }, "the mail server mail.example.org:587 did not accept the SMTP user name or password"],
    [{ code: "ECONNECTION" }, "the mail server mail.example.org:587 cannot be reached"],
    [{ code: "ETLS" }, "a secure (TLS) connection to the mail server mail.example.org:587 could not be made"],
    [
      { message: "550 <a@b.example> mailbox full" },
      "the mail server mail.example.org:587 refused the mail (550 <address> mailbox full)",
    ],
  ])("failure %o reads: %s", (e, text) => {
    expect(mailFailure(e, smtp)).toBe(text);
  });
});

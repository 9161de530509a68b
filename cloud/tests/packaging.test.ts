// The service as the package installs it: its unit, its settings file and its maintainer scripts
// agree with each other and with the server, checked without building or installing the package.
import { describe, expect, it } from "vitest";
import { execFile } from "node:child_process";
import { chmodSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { missingSettings, parseSettingsFile, settingsFromEnv } from "../server/settings.ts";

const run = promisify(execFile);
const repo = new URL("../../", import.meta.url).pathname;
const file = (p: string) => readFileSync(join(repo, p), "utf8");

/** The unit's [Service] lines as key → values (Environment= may repeat). */
function unitService(text: string): Record<string, string[]> {
  const out: Record<string, string[]> = {};
  let section = "";
  for (const line of text.split("\n")) {
    const head = /^\[(\w+)\]$/.exec(line);
    if (head) section = head[1];
    const m = /^(\w+)=(.*)$/.exec(line);
    if (m && section === "Service") (out[m[1]] ??= []).push(m[2]);
  }
  return out;
}

const unit = unitService(file("packaging/server/kithra-server.service"));
const unitEnv = Object.fromEntries(unit.Environment.map((e) => e.split(/=(.*)/s).slice(0, 2)));
const script = file("scripts/cloud-package.sh");

describe("the unit", () => {
  it("runs the server the package installs, as its own user, with its settings file and state folder", () => {
    expect(unit.ExecStart).toEqual(["/usr/bin/node /usr/lib/kithra-server/dist/server/main.js"]);
    expect(script).toContain("lib=$root/usr/lib/kithra-server");
    expect(script).toContain('cp -r cloud/dist/server cloud/dist/functions "$lib/dist/"');
    expect([unit.User, unit.Group, unit.StateDirectory]).toEqual([
      ["kithra-server"],
      ["kithra-server"],
      ["kithra-server"],
    ]);
    expect(unitEnv).toEqual({
      KITHRA_CLOUD_CONFIG: "/etc/kithra-server/server.conf",
      KITHRA_CLOUD_MODE: "production",
      KITHRA_CLOUD_STATE_DIR: "/var/lib/kithra-server",
    });
    expect(script).toContain('echo /etc/kithra-server/server.conf >"$root/DEBIAN/conffiles"');
    expect([unit.UMask, unit.NoNewPrivileges, unit.ProtectSystem]).toEqual([["0077"], ["yes"], ["strict"]]);
  });

  it("passes systemd's own check", async () => {
    await run("systemd-analyze", ["verify", join(repo, "packaging/server/kithra-server.service")]);
  });

  it("with the shipped settings file has every production setting it needs", () => {
    const conf = parseSettingsFile(file("packaging/server/server.conf"));
    // The secrets sit beside the settings, in the folder only root and the service may enter.
    expect([conf.KITHRA_CLOUD_DATABASE_PASSWORD_FILE, conf.KITHRA_SMTP_PASSWORD_FILE]).toEqual([
      "/etc/kithra-server/database-password",
      "/etc/kithra-server/smtp-password",
    ]);
    const dir = mkdtempSync(join(tmpdir(), "kithra-conf-"));
    const smtpPassword = join(dir, "smtp-password");
    writeFileSync(smtpPassword, "mail secret\n", { mode: 0o600 });
    const s = settingsFromEnv({ ...conf, ...unitEnv, KITHRA_SMTP_PASSWORD_FILE: smtpPassword });
    rmSync(dir, { recursive: true, force: true });
    expect(s.smtp?.password).toBe("mail secret");
    expect(missingSettings(s)).toEqual([]);
    expect([s.mode, s.host, s.port, s.mailbox, s.allowDevKey, s.signupOpen]).toEqual([
      "production",
      "127.0.0.1",
      8000,
      false,
      false,
      true,
    ]);
    expect(s.smtp).toMatchObject({ security: "starttls", port: 587, from: "Kithra <kithra@example.org>" });
  });
});

describe("the maintainer scripts", () => {
  /** Runs `script args` with the commands it calls replaced by ones that only record their arguments. */
  async function recorded(name: string, args: string[], userExists: boolean): Promise<string[]> {
    const bin = mkdtempSync(join(tmpdir(), "kithra-postinst-"));
    try {
      const log = join(bin, "calls");
      for (const cmd of ["adduser", "deluser", "install", "chown", "chmod", "systemctl", "deb-systemd-invoke", "rm"]) {
        writeFileSync(join(bin, cmd), `#!/bin/sh\necho "${cmd} $*" >>"${log}"\n`);
        chmodSync(join(bin, cmd), 0o755);
      }
      writeFileSync(join(bin, "getent"), `#!/bin/sh\necho "getent $*" >>"${log}"\nexit ${userExists ? 0 : 2}\n`);
      chmodSync(join(bin, "getent"), 0o755);
      writeFileSync(log, "");
      await run("/bin/sh", ["-e", join(repo, "packaging/server", name), ...args], {
        env: { PATH: `${bin}:/usr/bin:/bin` },
      });
      return readFileSync(log, "utf8")
        .trim()
        .split("\n")
        .filter((l) => l && !l.startsWith("systemctl --system daemon-reload"));
    } finally {
      rmSync(bin, { recursive: true, force: true });
    }
  }

  it.each([
    [
      "postinst configure, first install",
      "postinst",
      ["configure"],
      false,
      [
        "getent passwd kithra-server",
        "adduser --system --group --home /var/lib/kithra-server --no-create-home --gecos Kithra sync server kithra-server",
        "install -d -o kithra-server -g kithra-server -m 0700 /var/lib/kithra-server",
        "chown root:kithra-server /etc/kithra-server /etc/kithra-server/server.conf",
        "chmod 0750 /etc/kithra-server",
        "chmod 0640 /etc/kithra-server/server.conf",
      ],
    ],
    [
      "postinst configure, upgrade",
      "postinst",
      ["configure", "0.1.0"],
      true,
      [
        "getent passwd kithra-server",
        "install -d -o kithra-server -g kithra-server -m 0700 /var/lib/kithra-server",
        "chown root:kithra-server /etc/kithra-server /etc/kithra-server/server.conf",
        "chmod 0750 /etc/kithra-server",
        "chmod 0640 /etc/kithra-server/server.conf",
      ],
    ],
    ["postrm remove keeps the state", "postrm", ["remove"], true, []],
    [
      "postrm purge removes the state and the user",
      "postrm",
      ["purge"],
      true,
      ["rm -rf /var/lib/kithra-server", "getent passwd kithra-server", "deluser --system kithra-server"],
    ],
  ])("%s", async (_, name, args, userExists, calls) => {
    expect(await recorded(name, args, userExists)).toEqual(calls);
  });
});

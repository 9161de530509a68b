// The desktop pointed at a server of the user's own from the sign-in screen: a second cloud,
// started here, is checked, kept, signed up to and synchronised with, and a browser edition
// built for it sees the contact; the build's cloud never hears of the account.
import { expect, test, type Page } from "@playwright/test";
import { execFile, spawn, type ChildProcess } from "node:child_process";
import { chmodSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { promisify } from "node:util";

import { PASSWORD, signUpHere } from "./account";

test.use({ locale: "zh-CN" });

const BUILD_CLOUD = process.env.KITHRA_CLOUD_URL ?? "http://127.0.0.1:54321";
const BUILD_KEY = (
  JSON.parse(readFileSync(resolve(import.meta.dirname, "../../cloud/local-defaults.json"), "utf8")) as Record<
    string,
    string
  >
).KITHRA_SUPABASE_ANON_KEY!;

let own: { child: ChildProcess; url: string; anonKey: string; dir: string } | null = null;

/** A second local cloud, as `make cloud` starts one, on a free port. */
test.beforeAll(async () => {
  const dir = mkdtempSync(join(tmpdir(), "kithra-own-server-"));
  chmodSync(dir, 0o711);
  const child = spawn("node", [resolve(import.meta.dirname, "../../cloud/dist/server/main.js")], {
    stdio: ["ignore", "pipe", "inherit"],
    env: { ...process.env, KITHRA_CLOUD_DIR: join(dir, "instance"), KITHRA_CLOUD_PORT: "0" },
  });
  const seen: Record<string, string> = {};
  await new Promise<void>((done, fail) => {
    child.once("exit", (code) => fail(new Error(`the second cloud exited with ${code}`)));
    createInterface({ input: child.stdout }).on("line", (line) => {
      const m = /^(KITHRA_SUPABASE_URL|KITHRA_SUPABASE_ANON_KEY)=(.*)$/.exec(line);
      if (m) seen[m[1]!] = m[2]!;
      if (seen.KITHRA_SUPABASE_URL && seen.KITHRA_SUPABASE_ANON_KEY) done();
    });
  });
  child.removeAllListeners("exit");
  own = { child, url: seen.KITHRA_SUPABASE_URL!, anonKey: seen.KITHRA_SUPABASE_ANON_KEY!, dir };
});

test.afterAll(async () => {
  if (!own) return;
  const exited = new Promise((r) => own!.child.once("exit", r));
  own.child.kill("SIGTERM");
  await exited;
  rmSync(own.dir, { recursive: true, force: true });
});

/** The account's contact names on a cloud, read with its own sign-in (null: no such account there). */
async function namesOn(cloud: string, anonKey: string, email: string): Promise<string[] | null> {
  const headers = { apikey: anonKey, "content-type": "application/json" };
  const res = await fetch(`${cloud}/auth/v1/token?grant_type=password`, {
    method: "POST",
    headers,
    body: JSON.stringify({ email, password: PASSWORD }),
  });
  if (res.status !== 200) return null;
  const { access_token } = (await res.json()) as { access_token: string };
  const rows = (await (
    await fetch(`${cloud}/rest/v1/contacts?select=name&deleted_at=is.null`, {
      headers: { ...headers, authorization: `Bearer ${access_token}` },
    })
  ).json()) as { name: string }[];
  return rows.map((r) => r.name);
}

async function chooseServer(page: Page, address: string, key: string) {
  const box = page.locator("form.login-server");
  await box.getByLabel("服务器地址（https://…）").fill(address);
  await box.getByLabel("公开密钥（anon）").fill(key);
  await box.getByRole("button", { name: "检查并使用" }).click();
}

test("the sign-in screen moves the desktop to the user's own server, which it checks first; a browser built for it syncs with it", async ({
  page,
}) => {
  const server = own!;
  await page.goto("/");
  await page.evaluate(() => localStorage.clear());
  await page.reload();
  await page.getByRole("button", { name: /本地模式/ }).click();
  await page.getByRole("menuitem", { name: "登录 / 注册" }).click();
  await expect(page.getByRole("heading", { name: "登录" })).toBeVisible();

  await page.getByRole("button", { name: "服务器：Kithra 云" }).click();
  await page.getByRole("radio", { name: "自己的服务器" }).check();
  const error = page.locator("form.login-server").getByRole("alert");
  // The build's cloud with another server's key, a port where nobody listens, plain http abroad.
  await chooseServer(page, BUILD_CLOUD, server.anonKey);
  await expect(error).toHaveText("服务器不接受这个公开密钥。");
  const port = new URL(server.url).port;
  await chooseServer(page, `http://127.0.0.1:${Number(port) === 1 ? 2 : 1}`, server.anonKey);
  await expect(error).toHaveText("无法连接到服务器，请检查地址和网络。");
  await chooseServer(page, "http://kithra.example.org", server.anonKey);
  await expect(error).toHaveText("请使用 https：只有连接本机（localhost）时才允许 http。");

  await chooseServer(page, `${server.url}/`, server.anonKey);
  // The interface starts again on it, with the sign-in screen open.
  await expect(page).toHaveURL(/[?&]server=http%3A%2F%2F127\.0\.0\.1%3A\d+/);
  await expect(page.getByRole("heading", { name: "登录" })).toBeVisible();
  await expect(page.getByRole("button", { name: `服务器：127.0.0.1:${port}` })).toBeVisible();

  const email = `e2e-own-${crypto.randomUUID()}@example.test`;
  await signUpHere(page, email);
  await page.getByRole("button", { name: "新建联系人", exact: true }).click();
  const dialog = page.getByRole("dialog", { name: "新建联系人" });
  await dialog.getByPlaceholder("必填").fill("自建服务器上的人");
  await dialog.getByRole("button", { name: "创建" }).click();
  await expect.poll(() => namesOn(server.url, server.anonKey, email)).toEqual(["自建服务器上的人"]);
  expect(await namesOn(BUILD_CLOUD, BUILD_KEY, email)).toBeNull();

  // The choice is this device's: a new start talks to the same server (signed in again there,
  // as the session itself is kept only where the system keyring runs).
  await page.goto("/");
  await expect(page).toHaveURL(/[?&]server=/);
  if (!(await page.getByRole("button", { name: new RegExp(email) }).isVisible())) {
    await page.getByRole("button", { name: /本地模式/ }).click();
    await page.getByRole("menuitem", { name: "登录 / 注册" }).click();
    await expect(page.getByRole("button", { name: `服务器：127.0.0.1:${port}` })).toBeVisible();
    await page.getByLabel("邮箱").fill(email);
    await page.getByLabel("密码", { exact: true }).fill(PASSWORD);
    await page.locator("form.login-card").getByRole("button", { name: "登录", exact: true }).click();
  }
  await expect(page.getByRole("button", { name: new RegExp(email) })).toBeVisible();

  // A second device: the browser edition built for that server, as its owner would build it.
  const web = join(server.dir, "web");
  await promisify(execFile)("npx", ["vite", "build", "--outDir", web, "--emptyOutDir", "--logLevel", "error"], {
    cwd: resolve(import.meta.dirname, ".."),
    env: { ...process.env, KITHRA_SUPABASE_URL: server.url, KITHRA_SUPABASE_ANON_KEY: server.anonKey },
  });
  const host = spawn("node", [resolve(import.meta.dirname, "../web/serve.mjs"), "--root", web, "--port", "0"], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  try {
    const webUrl = await new Promise<string>((done) =>
      createInterface({ input: host.stdout }).once("line", (line) => done(line.trim())),
    );
    const other = await (await page.context().browser()!.newContext({ locale: "zh-CN" })).newPage();
    await other.goto(webUrl);
    await other.getByLabel("邮箱").fill(email);
    await other.getByLabel("密码", { exact: true }).fill(PASSWORD);
    await other.getByRole("button", { name: "登录", exact: true }).click();
    await other.getByRole("button", { name: "人脉", exact: true }).click();
    await expect(other.getByRole("grid", { name: "联系人" }).getByText("自建服务器上的人")).toBeVisible();
  } finally {
    host.kill("SIGTERM");
  }
});

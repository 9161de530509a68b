// Someone who runs their own server, in the real window: the installed app is pointed at it from
// the sign-in screen, checks it first (nobody at the address, or a certificate nobody trusts, is
// named, and nothing is kept), signs up there and sends the contacts made in local use; the choice
// outlives a restart, and a second computer pointed at the same server finds them. The build's
// cloud is not running at all.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:https";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { waitUntil } from "../desktop/harness.mjs";
import { startCloud } from "./cloud.mjs";
import { signIn, signInScreen, signUp } from "./account.mjs";
import { startDevice } from "./device.mjs";
import { button, buttonWith, dialog, field, row, text, toast } from "./user.mjs";

const PASSWORD = "Kithra-own-server-1!";
const email = `own-${Date.now()}@example.test`;
const NAME = "自建服务器上的人";

let own;
let A;
let B;
let selfSigned; // an https server whose certificate nobody trusts
let certDir;

before(async () => {
  own = await startCloud({ port: 0 });
  certDir = mkdtempSync(join(tmpdir(), "kithra-own-cert-"));
  const [key, cert] = [join(certDir, "key.pem"), join(certDir, "cert.pem")];
  execFileSync(
    "openssl",
    ["req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1"].concat([
      "-addext",
      "subjectAltName=IP:127.0.0.1",
      "-keyout",
      key,
      "-out",
      cert,
    ]),
    { stdio: "ignore" },
  );
  selfSigned = createServer({ key: readFileSync(key), cert: readFileSync(cert) }, (_, res) => res.end("{}"));
  await new Promise((ready) => selfSigned.listen(0, "127.0.0.1", ready));
  A = await startDevice("own-A");
  B = await startDevice("own-B");
});

after(async () => {
  selfSigned?.close();
  if (certDir) rmSync(certDir, { recursive: true, force: true });
  await A?.remove();
  await B?.remove();
  await own?.remove();
});

const serverForm = `//form[contains(@class, "login-server")]`;
const serverLine = () => `服务器：127.0.0.1:${new URL(own.url).port}`;

/** Fills the server choice and asks for the check. */
async function chooseServer(u, address) {
  await u.type(field("服务器地址（https://…）", serverForm), address);
  await u.type(field("公开密钥（anon）", serverForm), own.anonKey);
  await u.click(button("检查并使用", serverForm));
}

/** From the sign-in screen to the user's own server: a port where nobody listens first. */
async function pointAtOwnServer(u) {
  await u.click(button("服务器：Kithra 云"));
  await u.click(`//label[normalize-space(.)="自己的服务器"]//input | //input[@aria-label="自己的服务器"]`);
  const problem = `${serverForm}//*[@role="alert"]`;
  await chooseServer(u, "http://127.0.0.1:1");
  await u.readsAs(problem, "无法连接到服务器，请检查地址和网络。");
  await chooseServer(u, `https://127.0.0.1:${selfSigned.address().port}`);
  await u.readsAs(problem, "服务器的证书不受信任。");
  await chooseServer(u, own.url);
  // The interface starts again on that server, with the sign-in screen open.
  await u.see(button(serverLine()));
}

const namesOnServer = () =>
  own.sql(
    "SELECT c.name FROM public.contacts c JOIN auth.users u ON u.id::text = c.user_id::text " +
      "WHERE u.email = $1 AND c.deleted_at IS NULL ORDER BY c.name",
    [email],
  );

test("A points at its own server, signs up there and sends what it made in local use", async () => {
  const a = await A.open();
  await a.see(text("还没有联系人"));
  await a.click(button("新建联系人"));
  const d = dialog("新建联系人");
  await a.type(field("必填", d), NAME);
  await a.click(button("创建", d));
  await a.see(toast(`✓ 已创建「${NAME}」`));
  await a.click(button("关闭", `//*[@aria-label="联系人详情"]`));

  await signInScreen(a);
  await pointAtOwnServer(a);
  await signUp(a, email, PASSWORD);
  let names;
  await waitUntil(async () => (names = await namesOnServer()).length > 0, "the contact on the own server");
  assert.deepEqual(names, [{ name: NAME }]);

  // A new start keeps the server and the session (the keyring holds it).
  await A.close();
  const again = await A.open();
  await again.see(buttonWith(email));
  await again.click(button("人脉"));
  await again.see(row(NAME));
  await A.close();
});

test("B points at the same server, signs in and finds the contact", async () => {
  const b = await B.open();
  await b.see(text("还没有联系人"));
  await signInScreen(b);
  await pointAtOwnServer(b);
  await signIn(b, email, PASSWORD);
  await b.click(button("人脉"));
  await b.see(row(NAME));
});

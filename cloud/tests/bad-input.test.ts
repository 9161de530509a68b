// Requests no client should send, written as raw bytes where a client library would refuse to:
// each gets a clear 4xx with nothing of the server's insides, and the server answers normally
// afterwards.
import { describe, expect, it } from "vitest";
import WebSocket from "ws";
import { PASSWORD, client, cloud, newEmail, newUser, rawHttp, stillAnswers, waitFor } from "./helpers.ts";

const hostPort = new URL(cloud.url).host;
const port = new URL(cloud.url).port;
const nested = (n: number) => "[".repeat(n) + "]".repeat(n);

/** Nothing that names the server's insides: stack limits, PostgreSQL settings or hints. */
function expectNothingInternal(body: string) {
  expect(body).not.toMatch(/stack|max_|postgres|hint":"[^"]|at \w+ \(/i);
}

const get = (target: string, headers: Record<string, string> = {}) =>
  `GET ${target} HTTP/1.1\r\n${Object.entries({ host: hostPort, ...headers })
    .map(([k, v]) => `${k}: ${v}\r\n`)
    .join("")}\r\n`;

const post = (target: string, body: string, headers: Record<string, string> = {}) =>
  `POST ${target} HTTP/1.1\r\n${Object.entries({
    host: hostPort,
    "content-type": "application/json",
    "content-length": String(Buffer.byteLength(body)),
    ...headers,
  })
    .map(([k, v]) => `${k}: ${v}\r\n`)
    .join("")}\r\n${body}`;

const upgrade = {
  connection: "Upgrade",
  upgrade: "websocket",
  "sec-websocket-version": "13",
  "sec-websocket-key": "dGhlIHNhbXBsZSBub25jZQ==",
};

describe("requests that are not well-formed", () => {
  it.each([
    ["a target that is not a URL", get("//["), 400],
    ["an absolute target that is not a URL", get("http://[/rest/v1/contacts"), 400],
    ["a WebSocket upgrade to a target that is not a URL", get("//[", upgrade), 400],
    ["a WebSocket upgrade to an absolute target that is not a URL", get("http://[", upgrade), 400],
    ["bad percent-encoding in a table name", get("/rest/v1/%E0%A4%A", { apikey: cloud.anonKey }), 400],
    ["bad percent-encoding in a function name", post("/functions/v1/%ZZ", "{}", { apikey: cloud.anonKey }), 400],
    ["a request without a Host header", "GET /auth/v1/health HTTP/1.0\r\n\r\n", 400],
  ])("answers %s with a clear refusal", async (_what, bytes, status) => {
    const res = await rawHttp(bytes);
    expect(res.status).toBe(status);
    expectNothingInternal(res.body);
    await stillAnswers();
  });
});

describe("bodies nested without end", () => {
  const deep = nested(100_000);
  const a = newUser();
  const rest = async (method: string, path: string, body: string) => {
    const { session } = await a;
    return fetch(`${cloud.url}/rest/v1/${path}`, {
      method,
      body,
      headers: {
        apikey: cloud.anonKey,
        authorization: `Bearer ${session.access_token}`,
        "content-type": "application/json",
      },
    });
  };
  it.each([
    ["an insert", () => rest("POST", "contacts", deep)],
    [
      "an insert naming its columns (not parsed before the database)",
      () => rest("POST", "contacts?columns=id,name", deep),
    ],
    [
      "an insert of rows with deep values",
      () => rest("POST", "contacts?columns=id,name", `[{"id":"x","name":${nested(50_000)}}]`),
    ],
    ["an update", () => rest("PATCH", "contacts?id=eq.x", `{"name":${deep}}`)],
    [
      "a sign-up",
      () =>
        fetch(`${cloud.url}/auth/v1/signup`, {
          method: "POST",
          headers: { apikey: cloud.anonKey },
          body: `{"email":${deep}}`,
        }),
    ],
    [
      "a sign-in",
      () =>
        fetch(`${cloud.url}/auth/v1/token?grant_type=password`, {
          method: "POST",
          headers: { apikey: cloud.anonKey },
          body: deep,
        }),
    ],
    [
      "a function call",
      () =>
        fetch(`${cloud.url}/functions/v1/ai-assist`, {
          method: "POST",
          headers: { apikey: cloud.anonKey },
          body: deep,
        }),
    ],
  ])("refuses %s with 400", async (_what, send) => {
    const res = await send();
    expect(res.status).toBe(400);
    expectNothingInternal(await res.text());
    await stillAnswers();
  });

  it("still takes rows nested as deep as real ones are", async () => {
    const { client: c, id } = await a;
    const { error } = await c
      .from("contacts")
      .insert([{ id: `deep-${Date.now()}`, user_id: id, name: '[[{"a":[1]}]]', created_at: "", updated_at: "" }]);
    expect(error).toBeNull();
  });
});

describe("bodies over the size limit", () => {
  const big = "x".repeat(1024 * 1024 + 1);
  it.each([
    [
      "announced by Content-Length, nothing sent",
      `POST /auth/v1/signup HTTP/1.1\r\nhost: ${hostPort}\r\napikey: ${cloud.anonKey}\r\ncontent-type: application/json\r\ncontent-length: 2000000\r\n\r\n`,
    ],
    ["sent in full with Content-Length", post("/auth/v1/signup", big, { apikey: cloud.anonKey })],
    [
      "sent chunked",
      [
        `POST /functions/v1/ai-assist HTTP/1.1\r\nhost: ${hostPort}\r\napikey: ${cloud.anonKey}\r\ntransfer-encoding: chunked\r\n\r\n`,
        `${big.length.toString(16)}\r\n${big}\r\n0\r\n\r\n`,
      ],
    ],
    [
      "announced to the table API",
      `POST /rest/v1/contacts HTTP/1.1\r\nhost: ${hostPort}\r\napikey: ${cloud.anonKey}\r\ncontent-length: ${65 * 1024 * 1024}\r\n\r\n`,
    ],
  ])("answers 413 and closes the connection: %s", async (_what, bytes) => {
    const res = await rawHttp(bytes);
    expect(res.status).toBe(413);
    expect(res.headers.connection?.toLowerCase()).toBe("close");
    expect(JSON.parse(res.body)).toEqual({ message: "request body too large" });
    expect(res.closed).toBe(true);
    await stillAnswers();
  });
});

describe("e-mail addresses and passwords of any length", () => {
  const long = (n: number) => `${"a".repeat(n - "@example.com".length)}@example.com`;
  it.each([
    ["sign-up", (email: string) => client().auth.signUp({ email, password: PASSWORD })],
    ["sign-in", (email: string) => client().auth.signInWithPassword({ email, password: PASSWORD })],
    ["a reset request", (email: string) => client().auth.resetPasswordForEmail(email)],
    ["a code check", (email: string) => client().auth.verifyOtp({ email, token: "123456", type: "recovery" })],
  ])("refuses a 100 KB address at %s", async (_what, call) => {
    for (const email of [long(100 * 1024), long(255)]) {
      const { error } = await call(email);
      expect(error?.status).toBe(400);
      expect(error?.code).toBe("validation_failed");
      expect(error?.message).toContain("254");
    }
    await stillAnswers();
  });

  it("takes an address of 254 characters, and its session works", async () => {
    const email = long(254).replace(/^a{36}/, `${Date.now()}`.padEnd(36, "b"));
    const c = client();
    const { data, error } = await c.auth.signUp({ email, password: PASSWORD });
    expect(error).toBeNull();
    expect((await c.from("contacts").select("id").eq("user_id", data.user!.id)).status).toBe(200);
  });

  it("refuses a password longer than 256 characters when one is set", async () => {
    const password = `Aa!${"x".repeat(254)}`;
    const longest = password.slice(0, 256);
    const signUp = await client().auth.signUp({ email: newEmail(), password });
    expect(signUp.error?.status).toBe(422);
    expect(signUp.error?.code).toBe("validation_failed");
    const { client: c } = await newUser();
    const change = await c.auth.updateUser({ password });
    expect(change.error?.status).toBe(422);
    expect((await client().auth.signUp({ email: newEmail(), password: longest })).error).toBeNull();
  });
});

describe("realtime channels on one connection", () => {
  it("holds the cap of 100 even for a burst of joins sent in one go", async () => {
    const { session } = await newUser();
    const ws = new WebSocket(
      `${cloud.url.replace("http", "ws")}/realtime/v1/websocket?apikey=${cloud.anonKey}&vsn=2.0.0`,
    );
    const frames: [
      string | null,
      string | null,
      string,
      string,
      { status: string; response: Record<string, unknown> },
    ][] = [];
    ws.on("message", (d) => frames.push(JSON.parse((d as Buffer).toString())));
    await new Promise((r) => ws.once("open", r));
    const join = (i: number) =>
      JSON.stringify([
        String(i),
        String(i),
        `realtime:burst-${i}`,
        "phx_join",
        { config: { postgres_changes: [] }, access_token: session.access_token },
      ]);
    // All sent before the first reply can come back: every join is in progress at once.
    for (let i = 0; i < 150; i++) ws.send(join(i));
    await waitFor(frames, () => frames.filter((f) => f[3] === "phx_reply").length === 150, "150 join replies");
    const replies = frames.filter((f) => f[3] === "phx_reply");
    expect(replies.filter((f) => f[4].status === "ok")).toHaveLength(100);
    const refused = replies.filter((f) => f[4].status === "error");
    expect(refused).toHaveLength(50);
    expect(refused[0][4].response).toEqual({ reason: "too many channels on one connection" });

    // Joining a topic already joined is no new channel; leaving one makes room for another.
    const firstOk = replies.find((f) => f[4].status === "ok")!;
    ws.send(
      JSON.stringify([
        firstOk[0],
        "again",
        firstOk[2],
        "phx_join",
        { config: { postgres_changes: [] }, access_token: session.access_token },
      ]),
    );
    await waitFor(frames, (f) => f[1] === "again", "rejoin reply");
    expect(frames.find((f) => f[1] === "again")![4].status).toBe("ok");
    ws.send(JSON.stringify([firstOk[0], "leave", firstOk[2], "phx_leave", {}]));
    ws.send(
      JSON.stringify([
        "new",
        "new",
        "realtime:burst-new",
        "phx_join",
        { config: { postgres_changes: [] }, access_token: session.access_token },
      ]),
    );
    await waitFor(frames, (f) => f[1] === "new", "join after leave");
    expect(frames.find((f) => f[1] === "new")![4].status).toBe("ok");
    ws.close();
    await stillAnswers();
  });
});

describe("host names and the development mailbox", () => {
  it.each([
    ["127.0.0.1 with the port", hostPort, 200],
    ["localhost with the port", `localhost:${port}`, 200],
    ["[::1] with the port", `[::1]:${port}`, 200],
    ["a loopback name on another port", `127.0.0.1:${Number(port) + 1}`, 404],
    ["localhost without a port", "localhost", 404],
    ["a page on another site", `rebind.example:${port}`, 421],
    ["a loopback address written differently", `0x7f.1:${port}`, 421],
  ])("answers the mailbox asked for by %s with %s", async (_what, host, status) => {
    const res = await rawHttp(get("/dev/mailbox", { host }));
    expect(res.status).toBe(status);
    if (status === 200) expect(Array.isArray(JSON.parse(res.body))).toBe(true);
    await stillAnswers();
  });

  it("never gives the mailbox CORS headers, not even to pages on this machine", async () => {
    for (const origin of ["http://localhost:5173", "http://127.0.0.1:5173", "kithra://localhost"]) {
      const res = await rawHttp(get("/dev/mailbox", { origin }));
      expect(res.status).toBe(200);
      expect(res.headers["access-control-allow-origin"]).toBeUndefined();
      const pre = await rawHttp(
        `OPTIONS /dev/mailbox HTTP/1.1\r\nhost: ${hostPort}\r\norigin: ${origin}\r\naccess-control-request-method: GET\r\n\r\n`,
      );
      expect(pre.headers["access-control-allow-origin"]).toBeUndefined();
    }
  });

  it.each([
    ["a page on another site", `rebind.example:${port}`, 421],
    ["a page on another site, without a port", "rebind.example", 421],
    ["a malformed Host", "a b", 400],
    ["localhost", `localhost:${port}`, 200],
    ["a name under localhost", `kithra.localhost:${port}`, 200],
    ["127.0.0.1", hostPort, 200],
  ])("answers API requests for %s with %s", async (_what, host, status) => {
    const res = await rawHttp(get("/auth/v1/health", { host, apikey: cloud.anonKey }));
    expect(res.status).toBe(status);
    if (status === 421)
      expect(JSON.parse(res.body)).toEqual({ message: "this server does not answer for that host name" });
    await stillAnswers();
  });

  it("refuses a WebSocket upgrade for another host name", async () => {
    const res = await rawHttp(
      get(`/realtime/v1/websocket?apikey=${cloud.anonKey}&vsn=2.0.0`, { ...upgrade, host: `rebind.example:${port}` }),
    );
    expect(res.status).toBe(421);
    const ok = await rawHttp(get(`/realtime/v1/websocket?apikey=${cloud.anonKey}&vsn=2.0.0`, upgrade));
    expect(ok.status).toBe(101);
  });

  it("keeps CORS for pages on this machine and the app on the API", async () => {
    for (const origin of ["http://127.0.0.1:4173", "http://localhost:5173", "kithra://localhost"]) {
      const res = await fetch(`${cloud.url}/auth/v1/health`, { headers: { apikey: cloud.anonKey, origin } });
      expect(res.status).toBe(200);
      expect(res.headers.get("access-control-allow-origin")).toBe(origin);
    }
  });
});

import { describe, expect, it } from "vitest";

import {
  answersProblem,
  checkServer,
  isLoopbackHost,
  keyAccepted,
  probeServer,
  serverAddress,
  unansweredProblem,
} from "./serverRules";

// The public key the local development cloud accepts (cloud/local-defaults.json).
const ANON =
  "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJpc3MiOiJraXRocmEiLCJyZWYiOiJsb2NhbC1kZXZlbG9wbWVudC1vbmx5Iiwicm9sZSI6ImFub24iLCJpYXQiOjE3NjU4MDAwMDAsImV4cCI6MjA4MTE2MDAwMH0.sUzIjqk32KPniSukS6pgAngLLHgqQMGSDRncPTkNvvY";
const b64 = (o: object) => btoa(JSON.stringify(o)).replace(/=+$/, "").replace(/\+/g, "-").replace(/\//g, "_");

describe("the server address", () => {
  it.each([
    ["https://kithra.example.org", { url: "https://kithra.example.org" }],
    ["  https://kithra.example.org/  ", { url: "https://kithra.example.org" }],
    ["https://example.org/kithra/", { url: "https://example.org/kithra" }],
    ["https://KITHRA.example.org:8443", { url: "https://kithra.example.org:8443" }],
    ["http://127.0.0.1:54321", { url: "http://127.0.0.1:54321" }],
    ["http://127.8.9.10:8000", { problem: "insecure" }],
    ["http://localhost:8000", { url: "http://localhost:8000" }],
    ["http://[::1]:8000", { problem: "insecure" }],
    ["http://kithra.example.org", { problem: "insecure" }],
    ["http://192.168.1.20:8000", { problem: "insecure" }],
    ["http://127.0.0.1.example.org", { problem: "insecure" }],
    ["kithra.example.org", { problem: "address" }],
    ["ftp://kithra.example.org", { problem: "address" }],
    ["https://user:pw@kithra.example.org", { problem: "address" }],
    ["https://kithra.example.org/?x=1", { problem: "address" }],
    ["https://kithra.example.org/#top", { problem: "address" }],
    ["", { problem: "address" }],
  ])("%j → %j", (text, expected) => {
    expect(serverAddress(text)).toEqual(expected);
  });

  it.each([
    ["localhost", true],
    ["LOCALHOST", true],
    ["127.0.0.1", true],
    ["app.localhost", false],
    ["127.0.0.2", false],
    ["[::1]", false],
    ["localhost.example.org", false],
    ["0.0.0.0", false],
  ])("%s is this computer, as plain http may reach it: %s", (host, loopback) => {
    expect(isLoopbackHost(host)).toBe(loopback);
  });
});

describe("the public key", () => {
  it.each([
    [ANON, true],
    [` ${ANON}\n`, true],
    [`${b64({ alg: "HS256" })}.${b64({ role: "service_role" })}.sig`, false],
    [`${b64({ alg: "HS256" })}.${b64({ role: "anon" })}.sig`, true],
    [`${b64({ alg: "HS256" })}.not json.sig`, false],
    ["abc.def", false],
    ["", false],
  ])("%s accepted: %s", (key, ok) => {
    expect(keyAccepted(key)).toBe(ok);
  });
});

describe("the server's answers", () => {
  const health = { status: 200, json: { name: "kithra-auth" } };
  const settings = { status: 200, json: { external: { email: true }, disable_signup: false } };
  it.each([
    ["a Kithra server", health, settings, null],
    ["a refused key", { status: 401, json: { message: "Invalid API key" } }, settings, "wrongKey"],
    ["a refused key at the settings", health, { status: 401, json: {} }, "wrongKey"],
    ["a web page", { status: 200, json: null }, { status: 200, json: null }, "notKithra"],
    ["a missing page", { status: 404, json: { message: "not found" } }, settings, "notKithra"],
    ["JSON of another kind", { status: 200, json: [] }, settings, "notKithra"],
    ["no e-mail sign-in", health, { status: 200, json: { external: { email: false } } }, "notKithra"],
    ["a server error", health, { status: 500, json: { message: "internal error" } }, "notKithra"],
  ] as const)("%s", (_, h, s, problem) => {
    expect(answersProblem(h, s)).toBe(problem);
  });

  // WebKitGTK says "Load failed" both for a port nobody listens on and for a refused certificate.
  it.each([
    [new TypeError("Failed to fetch"), "http://127.0.0.1:1", "unreachable"],
    [new TypeError("Load failed"), "http://localhost:8000", "unreachable"],
    [new TypeError("Load failed"), "https://kithra.example.org", "unreachableSecure"],
    [new TypeError("Unacceptable TLS certificate"), "https://kithra.example.org", "certificate"],
    [new Error("SSL handshake failed"), "https://kithra.example.org", "certificate"],
    ["self signed certificate in certificate chain", "https://kithra.example.org", "certificate"],
  ])("no answer (%s) from %s is %s", (e, url, problem) => {
    expect(unansweredProblem(e, url)).toBe(problem);
  });
});

describe("the whole check", () => {
  const asked: string[] = [];
  const answering =
    (answers: Record<string, [number, unknown]>): typeof fetch =>
    async (input, init) => {
      const url = typeof input === "string" ? input : input instanceof URL ? input.href : input.url;
      asked.push(`${url} ${new Headers(init?.headers).get("apikey") === ANON ? "with key" : "without key"}`);
      const [status, body] = answers[url.replace(/^.*\/auth\/v1\//, "")] ?? [404, "nope"];
      return new Response(typeof body === "string" ? body : JSON.stringify(body), { status });
    };

  it("stops at the address or the key before asking anyone", async () => {
    asked.length = 0;
    expect(await checkServer("http://kithra.example.org", ANON, answering({}))).toEqual({ problem: "insecure" });
    expect(await checkServer("https://kithra.example.org", "key", answering({}))).toEqual({ problem: "key" });
    expect(asked).toEqual([]);
  });

  it("asks for health and settings with the key, and keeps the choice when both answer", async () => {
    asked.length = 0;
    const server = answering({
      health: [200, { name: "kithra-auth" }],
      settings: [200, { external: { email: true } }],
    });
    expect(await checkServer("https://kithra.example.org/", ` ${ANON} `, server)).toEqual({
      choice: { url: "https://kithra.example.org", anonKey: ANON },
    });
    expect(asked).toEqual([
      "https://kithra.example.org/auth/v1/health with key",
      "https://kithra.example.org/auth/v1/settings with key",
    ]);
  });

  it("names a server that does not answer", async () => {
    const down: typeof fetch = () => Promise.reject(new TypeError("Failed to fetch"));
    expect(await checkServer("https://kithra.example.org", ANON, down)).toEqual({ problem: "unreachableSecure" });
    expect(await checkServer("http://localhost:1", ANON, down)).toEqual({ problem: "unreachable" });
  });

  // In the desktop app the host tells a refused certificate from a missing server.
  it.each([
    ["certificate", "certificate"],
    ["unreachable", "unreachable"],
    [null, "unreachableSecure"],
  ] as const)("a host that says %s names it %s", async (why, problem) => {
    const down: typeof fetch = () => Promise.reject(new TypeError("Load failed"));
    const choice = { url: "https://kithra.example.org", anonKey: ANON };
    const asked: string[] = [];
    const reach = async (url: string) => (asked.push(url), why);
    expect(await probeServer(choice, down, reach)).toBe(problem);
    expect(asked).toEqual(["https://kithra.example.org/auth/v1/health"]);
  });
});

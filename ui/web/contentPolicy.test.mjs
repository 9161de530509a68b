import { expect, test } from "vitest";

import { contentSecurityPolicy, pagePolicy, policyHeader } from "./contentPolicy.mjs";

const directives = (policy) => Object.fromEntries(policy.split("; ").map((d) => [d.split(" ")[0], d]));

// Connections go only to the app, the host's command channel and the cloud the build names: its
// HTTP API and its realtime socket, at the cloud's origin (a path in the setting widens nothing).
test.each([
  ["http://127.0.0.1:54321", "connect-src 'self' kithra-ipc: http://127.0.0.1:54321 ws://127.0.0.1:54321"],
  ["https://abc.supabase.co", "connect-src 'self' kithra-ipc: https://abc.supabase.co wss://abc.supabase.co"],
  [
    "https://cloud.example.com:8443/base/",
    "connect-src 'self' kithra-ipc: https://cloud.example.com:8443 wss://cloud.example.com:8443",
  ],
])("built for %s", (cloud, connect) => {
  const policy = directives(contentSecurityPolicy(cloud));
  expect(policy["connect-src"]).toBe(connect);
  expect(policy).toMatchObject({
    "default-src": "default-src 'none'",
    "script-src": "script-src 'self'",
    "worker-src": "worker-src 'self'",
    "object-src": "object-src 'none'",
    "base-uri": "base-uri 'none'",
  });
  // Framing can only be forbidden by a header.
  expect(policy["frame-ancestors"]).toBeUndefined();
});

test("the header adds that no page may frame the app", () => {
  expect(policyHeader("script-src 'self'")).toBe("script-src 'self'; frame-ancestors 'none'");
  expect(policyHeader(null)).toBe("frame-ancestors 'none'");
});

// The entry page as the build writes it; a page without a policy gives none.
test.each([
  [
    `<head>\n    <meta http-equiv="Content-Security-Policy" content="default-src &#39;none&#39;; img-src &#39;self&#39;">`,
    "default-src 'none'; img-src 'self'",
  ],
  [`<head><meta charset="UTF-8" /><title>t</title>`, null],
])("the policy of %j", (html, policy) => {
  expect(pagePolicy(html)).toBe(policy);
});

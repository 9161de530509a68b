// Requests no client should send, written as raw bytes where a client library would refuse to:
// each gets a clear 4xx with nothing of the server's insides, and the server answers normally
// afterwards.
import { describe, expect, it } from 'vitest';
import { cloud, rawHttp, stillAnswers } from './helpers.ts';

const hostPort = new URL(cloud.url).host;
const port = new URL(cloud.url).port;

/** Nothing that names the server's insides: stack limits, PostgreSQL settings or hints. */
function expectNothingInternal(body: string) {
  expect(body).not.toMatch(/stack|max_|postgres|hint":"[^"]|at \w+ \(/i);
}

const get = (target: string, headers: Record<string, string> = {}) =>
  `GET ${target} HTTP/1.1\r\n${Object.entries({ host: hostPort, ...headers }).map(([k, v]) => `${k}: ${v}\r\n`).join('')}\r\n`;

const post = (target: string, body: string, headers: Record<string, string> = {}) =>
  `POST ${target} HTTP/1.1\r\n${Object.entries({ host: hostPort, 'content-type': 'application/json', 'content-length': String(Buffer.byteLength(body)), ...headers })
    .map(([k, v]) => `${k}: ${v}\r\n`).join('')}\r\n${body}`;

const upgrade = { connection: 'Upgrade', upgrade: 'websocket', 'sec-websocket-version': '13', 'sec-websocket-key': 'dGhlIHNhbXBsZSBub25jZQ==' };

describe('requests that are not well-formed', () => {
  it.each([
    ['a target that is not a URL', get('//['), 400],
    ['an absolute target that is not a URL', get('http://[/rest/v1/contacts'), 400],
    ['a WebSocket upgrade to a target that is not a URL', get('//[', upgrade), 400],
    ['a WebSocket upgrade to an absolute target that is not a URL', get('http://[', upgrade), 400],
    ['bad percent-encoding in a table name', get('/rest/v1/%E0%A4%A', { apikey: cloud.anonKey }), 400],
    ['bad percent-encoding in a function name', post('/functions/v1/%ZZ', '{}', { apikey: cloud.anonKey }), 400],
  ])('answers %s with a clear refusal', async (_what, bytes, status) => {
    const res = await rawHttp(bytes);
    expect(res.status).toBe(status);
    expectNothingInternal(res.body);
    await stillAnswers();
  });
});

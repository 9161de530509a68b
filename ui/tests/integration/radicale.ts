// The real CardDAV server the tests run against, shared with the window's tests and benchmarks.
export { freePort, startRadicale, type Radicale } from "../../../host/tests/radicale.mjs";

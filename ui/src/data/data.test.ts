import { afterEach, describe, expect, test, vi } from "vitest";

import { createSqlBridge } from "./bridge";
import { createDataSource, dataSourceFallbackReason } from "./createDataSource";
import { isDesktopHost } from "./host";
import { patchEntries } from "./records";
import { pageStore } from "./pageStorage";
import { SessionStorageAdapter, type ProtectedStore } from "./sessionStorageAdapter";
import { CATEGORIES, CONTACTS, REMINDERS } from "./tables";
import { withTimeout } from "./withTimeout";

const g = globalThis as Record<string, unknown>;

afterEach(() => {
  delete g.__KITHRA_HOST__;
  delete g.__KITHRA_IPC__;
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("withTimeout", () => {
  test("fails with network/timeout at the limit, while the late outcome still happens", async () => {
    vi.useFakeTimers();
    let finished = false;
    const slow = new Promise<string>((resolve) => setTimeout(() => resolve("late"), 20000)).then((v) => {
      finished = true;
      return v;
    });
    const limited = withTimeout(slow);
    const outcome = limited.catch((e: { code: string; message: string }) => e);
    await vi.advanceTimersByTimeAsync(15000);
    expect(await outcome).toMatchObject({ code: "network", message: "timeout" });
    expect(finished).toBe(false);
    await vi.advanceTimersByTimeAsync(5000);
    expect(finished).toBe(true);
  });

  test("passes the operation's own outcome through", async () => {
    await expect(withTimeout(Promise.resolve(7), 10)).resolves.toBe(7);
    await expect(withTimeout(Promise.reject(new Error("no")), 10)).rejects.toThrow("no");
  });
});

test("patches may only name patchable columns", () => {
  expect(patchEntries({ name: "A", notes: null }, CONTACTS)).toEqual([
    ["name", "A"],
    ["notes", null],
  ]);
  for (const key of ["id", "user_id", "synced", "enc", "rev", "name=name,strength", "unknown", "toString"]) {
    expect(() => patchEntries({ [key]: 1 }, CONTACTS)).toThrow(`field "${key}"`);
  }
  expect(patchEntries({ color: "#112233", sort: 2 }, CATEGORIES)).toHaveLength(2);
  for (const [table, key] of [
    [CATEGORIES, "id"],
    [CATEGORIES, "strength"],
    [REMINDERS, "contact_id"],
    [REMINDERS, "user_id"],
  ] as const) {
    expect(() => patchEntries({ [key]: 1 }, table)).toThrow(`${table.name}: field "${key}"`);
  }
});

describe("SessionStorageAdapter", () => {
  function store(failing: boolean): ProtectedStore & { data: Map<string, string> } {
    const data = new Map<string, string>();
    const fail = () => Promise.reject(new Error("no keyring"));
    return {
      data,
      get: failing ? fail : async (k) => data.get(k) ?? null,
      set: failing ? fail : async (k, v) => void data.set(k, v),
      remove: failing ? fail : async (k) => void data.delete(k),
    };
  }

  test("keeps the session in the protected store and reads it back from there", async () => {
    const s = store(false);
    const a = new SessionStorageAdapter(s);
    await a.setItem("k", "v");
    expect(s.data.get("k")).toBe("v");
    // Another run: only the protected store remembers.
    expect(await new SessionStorageAdapter(s).getItem("k")).toBe("v");
    await a.removeItem("k");
    expect(await a.getItem("k")).toBeNull();
  });

  test("in a browser the page's storage keeps the session across reloads until sign-out", async () => {
    localStorage.clear();
    const a = new SessionStorageAdapter(pageStore());
    await a.setItem("k", "v");
    // A reload: a new adapter over the same page storage.
    expect(await new SessionStorageAdapter(pageStore()).getItem("k")).toBe("v");
    await a.removeItem("k");
    expect(await new SessionStorageAdapter(pageStore()).getItem("k")).toBeNull();
    expect(pageStore(null)).toBeNull();
  });

  test("falls back to memory for this run when the store fails or is absent", async () => {
    for (const a of [new SessionStorageAdapter(store(true)), new SessionStorageAdapter(null)]) {
      await a.setItem("k", "v");
      expect(await a.getItem("k")).toBe("v");
      await a.removeItem("k");
      expect(await a.getItem("k")).toBeNull();
    }
  });
});

describe("choosing the data source", () => {
  test("isDesktopHost looks for the host's markers", () => {
    expect(isDesktopHost()).toBe(false);
    g.__KITHRA_HOST__ = true;
    expect(isDesktopHost()).toBe(true);
    delete g.__KITHRA_HOST__;
    g.__KITHRA_IPC__ = {};
    expect(isDesktopHost()).toBe(true);
  });

  test("a failing database falls back to the cloud and records why", async () => {
    g.__KITHRA_HOST__ = true;
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const invoke = async () => Promise.reject("unable to open database file");
    const cloud = vi.fn(() => ({ from: () => null }) as never);
    const source = await createDataSource(cloud, invoke);
    expect(source.supportsLocalSync).toBeUndefined();
    expect(cloud).toHaveBeenCalledOnce();
    expect(dataSourceFallbackReason()).toBe("unable to open database file");
    expect(error).toHaveBeenCalledWith("[dataSource] 本地模式初始化失败，回退到云端：", expect.any(Error));
  });

  test("outside the host the cloud is used without a warning", async () => {
    const error = vi.spyOn(console, "error");
    const source = await createDataSource(() => ({}) as never, null);
    expect(source.supportsLocalSync).toBeUndefined();
    expect(error).not.toHaveBeenCalled();
  });
});

test("bridge refusals become Errors with the bridge's text", async () => {
  const bridge = createSqlBridge(async () => Promise.reject("database sqlite:x.db not loaded"));
  await expect(bridge.select("sqlite:x.db", "SELECT 1")).rejects.toThrow("database sqlite:x.db not loaded");
});

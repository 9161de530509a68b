// The host's SQL bridge, as the data layer sees it.

export type Invoke = (cmd: string, args?: unknown) => Promise<unknown>;

export interface ExecuteResult {
  rowsAffected: number;
  lastInsertId: number;
}

export type SqlValue = string | number | boolean | null | SqlValue[] | { [key: string]: SqlValue };

export interface SqlBridge {
  load(db: string): Promise<string>;
  execute(db: string, query: string, values?: unknown[]): Promise<ExecuteResult>;
  select<Row>(db: string, query: string, values?: unknown[]): Promise<Row[]>;
  close(db?: string): Promise<boolean>;
}

interface HostBridge {
  invoke: Invoke;
}

/** The invoke function of the host's page bridge, or null outside the host. */
export function hostInvoke(): Invoke | null {
  const ipc = (globalThis as { __KITHRA_IPC__?: HostBridge }).__KITHRA_IPC__;
  return ipc && typeof ipc.invoke === "function" ? (cmd, args) => ipc.invoke(cmd, args) : null;
}

/** The bridge refuses with a bare text; callers get an Error carrying that text. */
function asError(reason: unknown): Error {
  if (reason instanceof Error) return reason;
  return new Error(typeof reason === "string" ? reason : JSON.stringify(reason));
}

export function createSqlBridge(invoke: Invoke): SqlBridge {
  const call = async <T>(cmd: string, args: unknown): Promise<T> => {
    try {
      return (await invoke(cmd, args)) as T;
    } catch (e) {
      throw asError(e);
    }
  };
  return {
    load: (db) => call<string>("plugin:sql|load", { db }),
    async execute(db, query, values = []) {
      const [rowsAffected, lastInsertId] = await call<[number, number]>("plugin:sql|execute", { db, query, values });
      return { rowsAffected, lastInsertId };
    },
    select: <Row>(db: string, query: string, values: unknown[] = []) =>
      call<Row[]>("plugin:sql|select", { db, query, values }),
    close: (db) => call<boolean>("plugin:sql|close", { db: db ?? null }),
  };
}

// Where the cloud client keeps its session: the system's protected credential store, with an
// in-memory layer so a run keeps working when that store is missing or fails.
import type { Invoke } from "./bridge";

export interface ProtectedStore {
  get(key: string): Promise<string | null>;
  set(key: string, value: string): Promise<void>;
  remove(key: string): Promise<void>;
}

/** The host's credential commands; absent outside the host. */
export function hostCredentialStore(invoke: Invoke): ProtectedStore {
  return {
    get: async (key) => {
      const value = await invoke("plugin:credentials|get", { key });
      return typeof value === "string" ? value : null;
    },
    set: async (key, value) => {
      await invoke("plugin:credentials|set", { key, value });
    },
    remove: async (key) => {
      await invoke("plugin:credentials|remove", { key });
    },
  };
}

export class SessionStorageAdapter {
  private readonly memory = new Map<string, string>();

  constructor(private readonly store: ProtectedStore | null) {}

  async getItem(key: string): Promise<string | null> {
    if (this.store) {
      try {
        const value = await this.store.get(key);
        if (value !== null) return value;
      } catch {
        // fall through to this run's memory
      }
    }
    return this.memory.get(key) ?? null;
  }

  async setItem(key: string, value: string): Promise<void> {
    this.memory.set(key, value);
    try {
      await this.store?.set(key, value);
    } catch {
      // kept in memory for this run
    }
  }

  async removeItem(key: string): Promise<void> {
    this.memory.delete(key);
    try {
      await this.store?.remove(key);
    } catch {
      // nothing more to do
    }
  }
}

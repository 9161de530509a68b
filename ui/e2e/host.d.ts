// What the host's start script defines before the interface's code runs.
declare global {
  interface Window {
    __KITHRA_HOST__?: boolean;
    __KITHRA_IPC__?: { invoke: (cmd: string, args?: unknown) => Promise<unknown> };
  }
}

export {};

// Whether the interface runs inside Kithra's desktop host.

export function isDesktopHost(): boolean {
  const g = globalThis as { __KITHRA_HOST__?: unknown; __KITHRA_IPC__?: unknown; __KITHRA__?: unknown };
  return g.__KITHRA_HOST__ === true || g.__KITHRA_IPC__ !== undefined || g.__KITHRA__ !== undefined;
}

/** Whether the desktop window paints without compositing, where see-through surfaces cannot blur. */
export function hostPaintsFlat(): boolean {
  return (globalThis as { __KITHRA_FLAT_PAINT__?: unknown }).__KITHRA_FLAT_PAINT__ === true;
}

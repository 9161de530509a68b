// How a shortcut with the platform's command key is written: ⌘K on a Mac, Ctrl+K elsewhere; and
// how it is named to assistive technology (aria-keyshortcuts).

/** True for the platform names and user agents of Apple's computers and devices. */
export function isApple(platform: string): boolean {
  return /mac|iphone|ipad|ipod/i.test(platform);
}

/** `key` with the command key of `platform` (navigator.userAgentData.platform or navigator.platform). */
export function withCommandKey(key: string, platform: string): string {
  return isApple(platform) ? `⌘${key}` : `Ctrl+${key}`;
}

/** The same shortcut in the notation of aria-keyshortcuts. */
export function ariaCommandKey(key: string, platform: string): string {
  return `${isApple(platform) ? "Meta" : "Control"}+${key}`;
}

/**
 * The platform this page runs on, as the browser names it; empty where it does not say. The host
 * tells the page nothing of it: the web view's own navigator already names the system it runs on.
 */
export function currentPlatform(): string {
  if (typeof navigator === "undefined") return "";
  const hinted = (navigator as Navigator & { userAgentData?: { platform?: string } }).userAgentData?.platform;
  return hinted || navigator.platform || navigator.userAgent || "";
}

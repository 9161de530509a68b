export function contentSecurityPolicy(cloudUrl: string): string;
export function policyHeader(policy: string | null): string;
export function pagePolicy(html: string): string | null;

// Types of phone_cards.mjs, for the interface's tests written in TypeScript.
export const PHONE_CARD: string;
export function phoneCard(uid: string, name: string, ...lines: string[]): string;

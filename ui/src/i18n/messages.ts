import type { zh } from "./zh";

/** Every catalogue key; the Simplified Chinese table, the default language's, defines them. */
export type MessageKey = keyof typeof zh;

/** One language's table: a text for every key. */
export type Messages = Readonly<Record<MessageKey, string>>;

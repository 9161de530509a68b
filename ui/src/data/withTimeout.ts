// A time limit on an operation that is not cancelled: it may still finish later, with its effects.

export class TimeoutError extends Error {
  readonly code = "network";
  constructor() {
    super("timeout");
    this.name = "TimeoutError";
  }
}

export function withTimeout<T>(operation: Promise<T>, limitMs = 15000): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new TimeoutError()), limitMs);
  });
  return Promise.race([operation, timeout]).finally(() => clearTimeout(timer));
}

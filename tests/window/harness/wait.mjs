// Bounded polling for end states: never a fixed sleep, always a named condition and a limit.
import { setTimeout as delay } from "node:timers/promises";

export async function waitFor(what, check, { timeout = 15000, interval = 50 } = {}) {
  const deadline = Date.now() + timeout;
  let lastError;
  for (;;) {
    try {
      const value = await check();
      if (value) return value;
      lastError = undefined;
    } catch (error) {
      lastError = error;
    }
    if (Date.now() >= deadline) {
      const why = lastError ? ` (last error: ${lastError.message ?? lastError})` : "";
      throw new Error(`Timed out after ${timeout} ms waiting for ${what}${why}`);
    }
    await delay(interval);
  }
}

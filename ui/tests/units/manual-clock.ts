// A clock for the screens' tests: time moves only when a test says so.
import type { Clock } from '$screens/clock';

type Timer = { at: number; every?: number; callback: () => void };

export function manualClock() {
	let now = 0;
	const timers = new Set<Timer>();
	const add = (timer: Timer) => {
		timers.add(timer);
		return () => void timers.delete(timer);
	};
	const clock: Clock = {
		after: (ms, callback) => add({ at: now + ms, callback }),
		every: (ms, callback) => add({ at: now + ms, every: ms, callback })
	};
	return {
		clock,
		/** Moves time on by `ms`, firing every timer that falls due on the way, in order. */
		advance(ms: number) {
			const end = now + ms;
			for (;;) {
				const due = [...timers].filter((timer) => timer.at <= end).sort((a, b) => a.at - b.at)[0];
				if (!due) break;
				now = due.at;
				if (due.every) due.at += due.every;
				else timers.delete(due);
				due.callback();
			}
			now = end;
		},
		get pending() {
			return timers.size;
		}
	};
}

/** A promise with its settling functions in hand, for answers a test hands out in its own order. */
export function held<T>() {
	let resolve!: (value: T) => void;
	let reject!: (failure: unknown) => void;
	const promise = new Promise<T>((yes, no) => ((resolve = yes), (reject = no)));
	return { promise, resolve, reject };
}

/** Lets every pending promise callback run. */
export const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

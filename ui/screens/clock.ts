// The screens' timers, passed in so that a test can move time on by hand.
export interface Clock {
	/** Calls `callback` once after `ms`; the returned function cancels it. */
	after(ms: number, callback: () => void): () => void;
	/** Calls `callback` every `ms`; the returned function stops it. */
	every(ms: number, callback: () => void): () => void;
}

export const timers: Clock = {
	after(ms, callback) {
		const id = setTimeout(callback, ms);
		return () => clearTimeout(id);
	},
	every(ms, callback) {
		const id = setInterval(callback, ms);
		return () => clearInterval(id);
	}
};

// A stand-in for the shell's command bridge, for running the interface in a
// plain browser. Plain script, no imports: load it before the page, e.g. with
// Playwright's page.addInitScript({ path }).
//
// Knobs, read at every call from window.__TINDREL_STAND_IN__ (set it before
// the page loads or change it later; the stand-in creates it when missing):
//   connection  the EngineConnection that engine_connect resolves with (a copy
//               each time). Without one, engine_connect rejects with
//               "Tindrel Engine did not start within 5 seconds.".
//   failures    array of failure values; each engine_connect call takes the
//               first one off and rejects with it, before connection is used.
//   delayMs     milliseconds each engine_connect waits before it answers (0).
//   probe       true: like the shell, engine_connect answers only once the
//               connection's engine answers GET /v1/operations (every 100 ms,
//               up to 5 s), for an engine that is restarting.
//   openUrl     'record' (default): plugin:opener|open_url resolves with null;
//               'refuse': it rejects with the shell's not-allowed text.
//   calls       filled by the stand-in: { name, args, options } per call, the
//               arguments as the shell would receive them (a JSON copy).
//
// Like the shell, it rejects with plain texts, never with Error objects:
// an unknown name with "Command {name} not found", and a URL outside
// mailto:, tel:, http:// and https:// with "Not allowed to open url {url}".

/**
 * @typedef {{
 *   connection?: unknown,
 *   failures?: unknown[],
 *   delayMs?: number,
 *   probe?: boolean,
 *   openUrl?: 'record' | 'refuse',
 *   calls: { name: string, args: unknown, options: unknown }[]
 * }} StandInKnobs
 */
(function installStandInBridge() {
	const openablePrefixes = ['mailto:', 'tel:', 'http://', 'https://'];
	const page = /** @type {Window & { __TINDREL_STAND_IN__?: StandInKnobs }} */ (window);

	/** @returns {StandInKnobs} */
	function script() {
		const existing = page.__TINDREL_STAND_IN__;
		const knobs = existing && typeof existing === 'object' ? existing : (page.__TINDREL_STAND_IN__ = { calls: [] });
		if (!Array.isArray(knobs.calls)) knobs.calls = [];
		return knobs;
	}

	// What crosses the real bridge is JSON, in both directions.
	/** @param {unknown} value */
	function jsonCopy(value) {
		return value === undefined ? null : JSON.parse(JSON.stringify(value));
	}

	/** @param {number} milliseconds */
	function wait(milliseconds) {
		return new Promise((resolve) => setTimeout(resolve, milliseconds));
	}

	/** @param {StandInKnobs} knobs */
	async function engineConnect(knobs) {
		if (typeof knobs.delayMs === 'number' && knobs.delayMs > 0) await wait(knobs.delayMs);
		if (Array.isArray(knobs.failures) && knobs.failures.length > 0) throw knobs.failures.shift();
		if (knobs.connection === undefined) throw 'Tindrel Engine did not start within 5 seconds.';
		const connection = jsonCopy(knobs.connection);
		if (knobs.probe === true && !(await answers(connection))) throw 'Tindrel Engine did not start within 5 seconds.';
		return connection;
	}

	/** @param {{ address: string, token: string }} connection */
	async function answers(connection) {
		for (let attempt = 0; attempt <= 50; attempt++) {
			try {
				const url = new URL('/v1/operations', connection.address);
				const reply = await fetch(url, { headers: { authorization: `Bearer ${connection.token}` } });
				if (reply.ok) return true;
			} catch {
				// Not listening yet.
			}
			await wait(100);
		}
		return false;
	}

	/** @param {StandInKnobs} knobs @param {{ url?: unknown }} args */
	async function openUrl(knobs, args) {
		const url = args.url;
		const allowed = typeof url === 'string' && openablePrefixes.some((prefix) => url.startsWith(prefix));
		if (!allowed || knobs.openUrl === 'refuse') throw `Not allowed to open url ${url}`;
		return null;
	}

	/** @param {string} name @param {unknown} [args] @param {unknown} [options] */
	function invoke(name, args = {}, options) {
		const knobs = script();
		const sent = jsonCopy(args);
		knobs.calls.push({ name, args: sent, options: jsonCopy(options) });
		if (name === 'engine_connect') return engineConnect(knobs);
		if (name === 'plugin:opener|open_url') return openUrl(knobs, sent ?? {});
		return Promise.reject(`Command ${name} not found`);
	}

	page.__TINDREL_BRIDGE__ = Object.freeze({ invoke });
})();

// The interface's client of the shell's command bridge. This is the one place
// that names the global the shell installs into its pages.

interface ShellBridge {
	invoke(name: string, args?: Record<string, unknown>, options?: unknown): Promise<unknown>;
}

declare global {
	interface Window {
		__TINDREL_BRIDGE__?: ShellBridge;
	}
}

/**
 * Calls a shell command. Rejects with the command's failure value exactly as
 * the shell sent it (a plain text for refusals and for `engine_connect`).
 */
export async function invoke<T>(name: string, args: Record<string, unknown> = {}, options?: unknown): Promise<T> {
	let bridge = typeof window === 'undefined' ? undefined : window.__TINDREL_BRIDGE__;
	// Only on the development server (npm run dev); builds and tests have no such mode.
	if (!bridge && import.meta.env.MODE === 'development') bridge = (await import('./dev-bridge')).devBridge;
	if (typeof bridge?.invoke !== 'function') throw new Error('Desktop shell bridge is not available.');
	return (await bridge.invoke(name, args, options)) as T;
}

/** Hands a URL to the system's default handler (the browser for http and https). */
export async function openUrl(url: string): Promise<void> {
	await invoke('plugin:opener|open_url', { url });
}

// The bridge of `npm run dev`, where the page runs in an ordinary browser without the shell:
// engine_connect is answered by the development server (ui/dev/engine-link.ts), and a URL opens
// in a new tab. Failures are plain texts, as the shell's are. No build ships this module.
export const devBridge = {
	async invoke(name: string, args: Record<string, unknown> = {}): Promise<unknown> {
		if (name === 'engine_connect') {
			const reply = await fetch('/__tindrel/engine_connect');
			if (!reply.ok) return Promise.reject(((await reply.json()) as { error: string }).error);
			return reply.json();
		}
		if (name === 'plugin:opener|open_url') {
			window.open(String(args.url), '_blank', 'noopener');
			return null;
		}
		return Promise.reject(`Command ${name} not found`);
	}
};

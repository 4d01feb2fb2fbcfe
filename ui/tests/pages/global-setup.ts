import { startServer } from './serve-build.js';

// One server for the run; workers find it through the environment, which they inherit.
export default async function globalSetup() {
	const { server, url } = await startServer();
	process.env.TINDREL_PAGES_URL = url;
	return () => new Promise<void>((resolve) => server.close(() => resolve()));
}

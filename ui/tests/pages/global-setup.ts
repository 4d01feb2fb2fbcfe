import { fileURLToPath } from 'node:url';
import { startServer } from './serve-build.js';

const developmentBuild = fileURLToPath(new URL('../../build-development', import.meta.url));

// One server per build type for the run; workers find them through the environment, which they inherit.
export default async function globalSetup() {
	const production = await startServer();
	process.env.TINDREL_PAGES_URL = production.url;
	const development = await Promise.resolve()
		.then(() => startServer({ root: developmentBuild }))
		.catch((error: Error) => {
			production.server.close();
			throw new Error(`${error.message} (npm run build:development)`);
		});
	process.env.TINDREL_DEVELOPMENT_PAGES_URL = development.url;
	const close = (server: typeof production.server) => new Promise<void>((resolve) => server.close(() => resolve()));
	return () => Promise.all([close(production.server), close(development.server)]);
}

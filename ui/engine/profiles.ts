// Build types, service environments and the values derived from them.
// Host names are deployment values: deployment.json is their one source.
// Named imports: only these reach the page, not the rest of the file (the updater's key).
import { makerReverseDomain, updateHost, webHosts } from '../../deployment.json';

export const buildTypes = Object.freeze(['development', 'production'] as const);
export type BuildType = (typeof buildTypes)[number];

export const environments = Object.freeze(['production', 'qa', 'preview', 'localhost'] as const);
export type Environment = (typeof environments)[number];

export interface BuildProfile {
	readonly buildType: BuildType;
	readonly productName: string;
	readonly bundleIdentifier: string;
	readonly cliName: string;
	readonly dataDirectoryName: string;
	readonly credentialService: string;
	readonly deepLinkScheme: string;
	readonly updaterUrl: string;
}

export const buildProfiles: Readonly<Record<BuildType, BuildProfile>> = Object.freeze({
	development: Object.freeze({
		buildType: 'development',
		productName: 'Tindrel Test Dev',
		bundleIdentifier: `${makerReverseDomain}.desktop.dev`,
		cliName: 'tindrel-dev',
		dataDirectoryName: 'Tindrel Dev',
		credentialService: 'Tindrel Test Dev',
		deepLinkScheme: 'tindrel-dev',
		updaterUrl: `https://${updateHost}/desktop-dev/latest.json`
	}),
	production: Object.freeze({
		buildType: 'production',
		productName: 'Tindrel Test',
		bundleIdentifier: `${makerReverseDomain}.desktop`,
		cliName: 'tindrel',
		dataDirectoryName: 'Tindrel',
		credentialService: 'Tindrel Test',
		deepLinkScheme: 'tindrel',
		updaterUrl: `https://${updateHost}/desktop/latest.json`
	})
});

/** The profile of a build type; nothing for a text that names none (inherited names included). */
export function buildProfileFor(buildType: string): BuildProfile | undefined {
	return Object.hasOwn(buildProfiles, buildType) ? buildProfiles[buildType as BuildType] : undefined;
}

// The one reader of the build-time define (vite.config.ts sets it for builds and tests alike).
export const activeBuildType: BuildType = __TINDREL_BUILD_TYPE__;

/** A literal for the bundler, so that what only a development build runs is left out of the others. */
export const developmentBuild: boolean = __TINDREL_BUILD_TYPE__ === 'development';

export const activeBuildProfile: BuildProfile = buildProfiles[activeBuildType];

export function environmentLabel(environment: string): string {
	if (environment === 'qa') return 'QA';
	return environment.charAt(0).toUpperCase() + environment.slice(1);
}

/** Per-environment values of one setting; an environment may lack a value. */
export type EnvironmentTable = Readonly<Record<string, Readonly<Partial<Record<string, string>>> | undefined>>;

export type ResolvedSettings<Table extends EnvironmentTable> = Readonly<{ [Key in keyof Table]: string }> &
	Readonly<{
		env: string;
		isLocalhost: () => boolean;
		isPreview: () => boolean;
		isQa: () => boolean;
		isProduction: () => boolean;
	}>;

export class MissingSettingError extends Error {
	override name = 'MissingSettingError';
	readonly key: string;
	readonly environment: string;

	constructor(key: string, environment: string) {
		super(`Missing setting: ${key} for environment ${environment}`);
		this.key = key;
		this.environment = environment;
	}
}

export function resolveEnvironmentSettings<Table extends EnvironmentTable>(
	table: Table,
	environment: string
): ResolvedSettings<Table> {
	const result: Record<string, unknown> = {};
	for (const key of Object.keys(table)) {
		const entry = table[key];
		// Own members only: "toString" or "constructor" is not an environment with a value.
		const value = entry && Object.hasOwn(entry, environment) ? entry[environment] : undefined;
		if (value === undefined) throw new MissingSettingError(key, environment);
		result[key] = value;
	}
	result.env = environment;
	result.isLocalhost = Object.freeze(() => environment === 'localhost');
	result.isPreview = Object.freeze(() => environment === 'preview');
	result.isQa = Object.freeze(() => environment === 'qa');
	result.isProduction = Object.freeze(() => environment === 'production');
	return Object.freeze(result) as ResolvedSettings<Table>;
}

export const desktopSettings = Object.freeze({
	ACCOUNT_API_URL: Object.freeze({
		production: `https://${webHosts.production}/api/account`,
		qa: `https://${webHosts.qa}/api/account`,
		preview: `https://${webHosts.preview}/api/account`,
		localhost: 'http://127.0.0.1:3000/api/account'
	})
});

export function desktopSettingsFor(environment: string): ResolvedSettings<typeof desktopSettings> {
	return resolveEnvironmentSettings(desktopSettings, environment);
}

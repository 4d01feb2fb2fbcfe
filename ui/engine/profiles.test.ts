import { describe, expect, it } from 'vitest';
import deployment from '../../deployment.json';
import {
	activeBuildProfile,
	activeBuildType,
	buildProfileFor,
	buildProfiles,
	buildTypes,
	desktopSettingsFor,
	environmentLabel,
	environments,
	MissingSettingError,
	resolveEnvironmentSettings
} from './profiles';

describe('build profiles', () => {
	it('lists the value sets in their fixed order', () => {
		expect(buildTypes).toEqual(['development', 'production']);
		expect(environments).toEqual(['production', 'qa', 'preview', 'localhost']);
	});

	it('derives the deployment values from deployment.json', () => {
		expect(buildProfiles.production.bundleIdentifier).toBe(`${deployment.makerReverseDomain}.desktop`);
		expect(buildProfiles.development.bundleIdentifier).toBe(`${deployment.makerReverseDomain}.desktop.dev`);
		expect(buildProfiles.production.updaterUrl).toBe(`https://${deployment.updateHost}/desktop/latest.json`);
		expect(buildProfiles.development.updaterUrl).toBe(`https://${deployment.updateHost}/desktop-dev/latest.json`);
	});

	it('compiles for production, whose command line is "tindrel login --output json"', () => {
		expect(activeBuildType).toBe('production');
		expect(activeBuildProfile).toBe(buildProfiles.production);
		expect(activeBuildProfile.productName).toBe('Tindrel Test');
		expect(`${activeBuildProfile.cliName} login --output json`).toBe('tindrel login --output json');
	});

	it.each([
		['development', 'Tindrel Test Dev'],
		['production', 'Tindrel Test'],
		['staging', undefined],
		['toString', undefined],
		['__proto__', undefined]
	])('looks up the profile of %j', (buildType, productName) => {
		expect(buildProfileFor(buildType)?.productName).toBe(productName);
	});
});

describe('environmentLabel', () => {
	it.each([
		['qa', 'QA'],
		['production', 'Production'],
		['preview', 'Preview'],
		['localhost', 'Localhost'],
		['', ''],
		['staging', 'Staging'],
		['QA', 'QA']
	])('labels %j as %j', (environment, label) => {
		expect(environmentLabel(environment)).toBe(label);
	});
});

describe('desktopSettingsFor', () => {
	it('resolves localhost to the loopback account API', () => {
		const settings = desktopSettingsFor('localhost');
		expect(settings.ACCOUNT_API_URL).toBe('http://127.0.0.1:3000/api/account');
		expect(settings.env).toBe('localhost');
		expect([settings.isLocalhost(), settings.isPreview(), settings.isQa(), settings.isProduction()]).toEqual([
			true,
			false,
			false,
			false
		]);
	});

	it.each([
		['production', `https://${deployment.webHosts.production}/api/account`],
		['qa', `https://${deployment.webHosts.qa}/api/account`],
		['preview', `https://${deployment.webHosts.preview}/api/account`]
	])('resolves %s to its web host over HTTPS', (environment, accountApiUrl) => {
		expect(desktopSettingsFor(environment).ACCOUNT_API_URL).toBe(accountApiUrl);
	});

	it.each(['staging', 'toString', 'constructor', '__proto__', 'Production'])(
		'fails for %j, which has no value',
		(environment) => {
			const failure = (() => {
				try {
					desktopSettingsFor(environment);
				} catch (error) {
					return error;
				}
			})();
			expect(failure).toBeInstanceOf(MissingSettingError);
			expect(failure).toBeInstanceOf(Error);
			expect((failure as Error).name).toBe('MissingSettingError');
			expect((failure as Error).message).toBe(`Missing setting: ACCOUNT_API_URL for environment ${environment}`);
		}
	);

	it('returns a record whose members cannot be changed, added or removed', () => {
		const settings = desktopSettingsFor('qa') as unknown as Record<string, unknown>;
		expect(Object.isFrozen(settings)).toBe(true);
		expect(() => {
			settings.ACCOUNT_API_URL = 'https://elsewhere.invalid/';
		}).toThrow(TypeError);
		expect(() => {
			settings.extra = 1;
		}).toThrow(TypeError);
		expect(() => delete settings.env).toThrow(TypeError);
		expect(Object.isFrozen(settings.isQa)).toBe(true);
		expect(desktopSettingsFor('qa').ACCOUNT_API_URL).toBe(`https://${deployment.webHosts.qa}/api/account`);
	});
});

describe('resolveEnvironmentSettings', () => {
	it('fails on the first key, in table order, that lacks the environment', () => {
		const table = {
			FIRST: { qa: 'a' },
			SECOND: { production: 'b' },
			THIRD: undefined
		};
		expect(() => resolveEnvironmentSettings(table, 'production')).toThrow(
			'Missing setting: FIRST for environment production'
		);
		expect(() => resolveEnvironmentSettings(table, 'qa')).toThrow('Missing setting: SECOND for environment qa');
		expect(() => resolveEnvironmentSettings({ ...table, SECOND: { qa: 'b' } }, 'qa')).toThrow(
			'Missing setting: THIRD for environment qa'
		);
	});

	it('copies every key of a complete table', () => {
		const settings = resolveEnvironmentSettings({ A: { preview: 'x' }, B: { preview: '' } }, 'preview');
		expect({ ...settings }).toEqual({
			A: 'x',
			B: '',
			env: 'preview',
			isLocalhost: expect.any(Function),
			isPreview: expect.any(Function),
			isQa: expect.any(Function),
			isProduction: expect.any(Function)
		});
		expect(settings.isPreview()).toBe(true);
	});
});

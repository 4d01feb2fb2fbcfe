import { readJsonFile } from './files.js';

export const environments = ['production', 'qa', 'preview', 'localhost'];
export const buildTypes = ['development', 'production'];

// Used when no deployment.json is found; keep in step with the repository's deployment.json.
const defaultWebHosts = {
  production: 'tindrel-test.invalid',
  qa: 'qa.tindrel-test.invalid',
  preview: 'preview.tindrel-test.invalid',
};

// The bundle carries a copy of deployment.json beside the engine; in the repository it sits two levels up.
const deploymentCandidates = [
  new URL('./deployment.json', import.meta.url),
  new URL('../../deployment.json', import.meta.url),
];

export function loadWebHosts(candidates = deploymentCandidates) {
  for (const candidate of candidates) {
    const deployment = readJsonFile(candidate);
    const hosts = deployment?.webHosts;
    if (hosts && ['production', 'qa', 'preview'].every((name) => typeof hosts[name] === 'string' && hosts[name])) {
      return { production: hosts.production, qa: hosts.qa, preview: hosts.preview };
    }
  }
  return { ...defaultWebHosts };
}

// Stand-in agent release keys: the reference engine ships no agent, so nothing verifies them.
const agentReleasePublicKeys = {
  production: 'RWQReferenceEngineProductionAgentReleaseKey0000000000000000',
  qa: 'RWQReferenceEngineQaAgentReleaseKey00000000000000000000000000',
  preview: 'RWQReferenceEnginePreviewAgentReleaseKey000000000000000000000',
  localhost: 'RWQReferenceEngineLocalhostAgentReleaseKey0000000000000000000',
};

export function sharedSettingsTable(webHosts = loadWebHosts()) {
  const table = {};
  for (const environment of environments) {
    const website = environment === 'localhost' ? 'http://127.0.0.1:3000' : `https://${webHosts[environment]}`;
    table[environment] = {
      WEBSITE_URL: website,
      AGENT_API_URL: `${website}/api/agent`,
      AGENT_RELEASE_URL: `${website}/agent/releases`,
      AGENT_RELEASE_PUBLIC_KEY: agentReleasePublicKeys[environment],
    };
  }
  return table;
}

export function isEnvironment(value) {
  return typeof value === 'string' && environments.includes(value);
}

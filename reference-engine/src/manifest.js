import { environments, buildTypes } from './environments.js';

const emptyInput = { type: 'object', properties: {}, additionalProperties: false };

const environmentSelection = {
  type: 'object',
  properties: { environment: { enum: environments } },
  required: ['environment'],
  additionalProperties: false,
};

const account = {
  type: 'object',
  properties: {
    id: { type: 'string', minLength: 1 },
    name: { type: 'string', minLength: 1 },
    email: { type: 'string', format: 'email' },
  },
  required: ['id', 'name', 'email'],
  additionalProperties: false,
};

const pendingAction = {
  type: 'object',
  properties: {
    id: { type: 'string', format: 'uuid' },
    type: { const: 'authentication' },
    status: { const: 'pending' },
    explanation: { type: 'string', minLength: 1 },
    url: { type: 'string', format: 'uri' },
    expiresAt: { type: 'string', format: 'date-time' },
  },
  required: ['id', 'type', 'status', 'explanation', 'url', 'expiresAt'],
  additionalProperties: false,
};

const setupStatus = {
  type: 'object',
  properties: {
    phase: { enum: ['signed-out', 'awaiting-browser', 'signed-in'] },
    account: { anyOf: [account, { type: 'null' }] },
    pendingActions: { type: 'array', items: pendingAction },
  },
  required: ['phase', 'account', 'pendingActions'],
  additionalProperties: false,
};

const url = { type: 'string', format: 'uri' };

const engineSettings = {
  type: 'object',
  properties: {
    buildType: { enum: buildTypes },
    environment: { enum: environments },
    availableEnvironments: { type: 'array', items: { enum: environments } },
    shared: {
      type: 'object',
      properties: {
        WEBSITE_URL: url,
        AGENT_API_URL: url,
        AGENT_RELEASE_URL: url,
        AGENT_RELEASE_PUBLIC_KEY: { type: 'string', minLength: 1 },
      },
      required: ['WEBSITE_URL', 'AGENT_API_URL', 'AGENT_RELEASE_URL', 'AGENT_RELEASE_PUBLIC_KEY'],
      additionalProperties: false,
    },
  },
  required: ['buildType', 'environment', 'availableEnvironments', 'shared'],
  additionalProperties: false,
};

const settingsChange = {
  type: 'object',
  properties: { settings: engineSettings, restartRequired: { const: true } },
  required: ['settings', 'restartRequired'],
  additionalProperties: false,
};

export const operationDescriptors = [
  {
    name: 'auth.start',
    title: 'Start sign-in',
    description:
      'Opens a browser sign-in and returns the setup status with the pending action whose page the user must open.',
    inputSchema: emptyInput,
    outputSchema: setupStatus,
    effects: ['local-write'],
    requiresApproval: false,
    destructive: false,
    idempotent: false,
  },
  {
    name: 'setup.status',
    title: 'Read setup status',
    description: 'Tells whether a user is signed in, and lists the actions waiting for the user.',
    inputSchema: emptyInput,
    outputSchema: setupStatus,
    effects: ['local-read'],
    requiresApproval: false,
    destructive: false,
    idempotent: true,
  },
  {
    name: 'settings.read',
    title: 'Read settings',
    description: 'Returns the settings of the environment the engine serves now.',
    inputSchema: emptyInput,
    outputSchema: engineSettings,
    effects: ['local-read'],
    requiresApproval: false,
    destructive: false,
    idempotent: true,
  },
  {
    name: 'settings.preview',
    title: 'Preview settings',
    description: 'Returns the settings another environment would bring, without changing anything.',
    inputSchema: environmentSelection,
    outputSchema: engineSettings,
    effects: ['local-read'],
    requiresApproval: false,
    destructive: false,
    idempotent: true,
  },
  {
    name: 'settings.apply',
    title: 'Apply settings',
    description:
      'Switches the engine to another environment for every program on this machine, then restarts the engine.',
    inputSchema: environmentSelection,
    outputSchema: settingsChange,
    effects: ['local-write', 'process'],
    requiresApproval: true,
    destructive: false,
    idempotent: false,
  },
];

export const operationManifest = { protocolVersion: 1, operations: operationDescriptors };

// Engine settings as a production engine reports them, shared by the screen's unit and page tests.
export const productionSettings = {
	buildType: 'production',
	environment: 'production',
	availableEnvironments: ['production'],
	shared: {
		WEBSITE_URL: 'https://tindrel.example',
		AGENT_API_URL: 'https://api.tindrel.example',
		AGENT_RELEASE_URL: 'https://releases.tindrel.example',
		AGENT_RELEASE_PUBLIC_KEY: 'key'
	}
};

import { render } from '@testing-library/svelte';
import { afterEach, expect, it, vi } from 'vitest';
import type { EngineClient } from '$engine/client';
import { getEngineClient } from '$engine/connection';
import { productionSettings as settings } from '../../tests/setup/sample-records';
import SetupScreen from './SetupScreen.svelte';

vi.mock('$engine/connection', () => ({ getEngineClient: vi.fn(), forgetEngineClient: vi.fn() }));

afterEach(() => {
	document.title = '';
});

it.each([
	{ when: 'still shown', leave: false, title: 'Tindrel Test' },
	{ when: 'left meanwhile', leave: true, title: 'Development settings' }
])('a refresh that ends with the screen $when leaves the document title $title', async ({ leave, title }) => {
	let answerSettings: ((value: unknown) => void) | undefined;
	vi.mocked(getEngineClient).mockResolvedValue({
		setupStatus: async () => ({ phase: 'signed-out', account: null, pendingActions: [] }),
		settings: () => new Promise((resolve) => (answerSettings = resolve))
	} as unknown as EngineClient);
	const { unmount } = render(SetupScreen);
	await vi.waitFor(() => expect(answerSettings).toBeDefined());
	document.title = 'Development settings';
	if (leave) unmount();
	answerSettings?.(settings);
	await new Promise((resolve) => setTimeout(resolve, 0));
	expect(document.title).toBe(title);
});

// The pictures only this screen draws, on the shared icon grid.
import type { IconNode } from '$controls/icons/Icon.svelte';

// Head and shoulders.
export const personIcon: IconNode = [
	['circle', { cx: '12', cy: '8', r: '4' }],
	['path', { d: 'M5 20a7 7 0 0 1 14 0' }]
];

// A prompt chevron and the cursor line beside it.
export const terminalIcon: IconNode = [
	['path', { d: 'M4 17l6-6-6-6' }],
	['path', { d: 'M12 19h8' }]
];

export const externalLinkIcon: IconNode = [
	['path', { d: 'M15 3h6v6' }],
	['path', { d: 'M21 3l-9 9' }],
	['path', { d: 'M18 14v5a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V8a2 2 0 0 1 2-2h5' }]
];

// Two overlapping sheets.
export const copyIcon: IconNode = [
	['rect', { x: '8', y: '8', width: '13', height: '13', rx: '2' }],
	['path', { d: 'M16 8V5a2 2 0 0 0-2-2H5a2 2 0 0 0-2 2v9a2 2 0 0 0 2 2h3' }]
];

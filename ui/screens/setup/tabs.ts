// Keyboard use of the screen's tabs, as the WAI-ARIA tabs pattern has it: automatic activation
// (a tab is chosen when it gets focus), wrap-around, Home and End.

/** Where focus goes from tab `at` of `count` for `key`, or nothing for a key that moves none. */
export function tabAfterKey(key: string, at: number, count: number, rightToLeft: boolean): number | undefined {
	if (key === 'Home') return 0;
	if (key === 'End') return count - 1;
	const step = { ArrowRight: 1, ArrowLeft: -1 }[key];
	if (step === undefined) return undefined;
	return (at + (rightToLeft ? -step : step) + count) % count;
}

/** Moves focus along the tab list of the focused tab; the tab's focus handler then selects it. */
export function moveTabFocus(event: KeyboardEvent): void {
	const tab = event.currentTarget as HTMLElement;
	const list = tab.closest('[role=tablist]');
	if (!list) return;
	const tabs = [...list.querySelectorAll<HTMLElement>('[role=tab]')];
	const next = tabAfterKey(event.key, tabs.indexOf(tab), tabs.length, getComputedStyle(list).direction === 'rtl');
	if (next === undefined) return;
	event.preventDefault();
	tabs[next]?.focus();
}

// The controls' looks in a real browser with the interface's stylesheet: computed values, not class names.
import '../tests/units/looks.css';
import { render, screen } from '@testing-library/svelte';
import { createRawSnippet } from 'svelte';
import { afterEach, describe, expect, it } from 'vitest';
import { commands, userEvent } from 'vitest/browser';
import AlertWithParts from '../tests/units/fixtures/AlertWithParts.svelte';
import ButtonWithIcon from '../tests/units/fixtures/ButtonWithIcon.svelte';
import NarrowHeader from '../tests/units/fixtures/NarrowHeader.svelte';
import Pressable from '../tests/units/fixtures/Pressable.svelte';
import TabOrder from '../tests/units/fixtures/TabOrder.svelte';
import Badge, { type BadgeVariant } from './Badge.svelte';
import Button from './Button.svelte';
import type { ButtonSize, ButtonVariant } from './button';

declare module 'vitest/browser' {
	interface BrowserCommands {
		pressAndHold(selector: string): Promise<void>;
		release(): Promise<void>;
	}
}

const text = (value: string) => createRawSnippet(() => ({ render: () => `<span>${value}</span>` }));
const style = (element: Element) => getComputedStyle(element);

// How the browser writes a colour expression, so tokens compare with the theme's literal values.
function computedColour(expression: string): string {
	const probe = document.createElement('div');
	probe.style.color = expression;
	document.body.append(probe);
	const colour = style(probe).color;
	probe.remove();
	return colour;
}
const mix = (token: string, percent: number) =>
	computedColour(`color-mix(in oklab, ${token} ${percent}%, transparent)`);
const transparent = 'rgba(0, 0, 0, 0)';

afterEach(async () => {
	await userEvent.unhover(document.body);
});

describe('Button', () => {
	it.each<[ButtonVariant, string, string]>([
		['default', 'oklch(48.8% 0.243 264.376)', 'oklch(97% 0.014 254.604)'],
		['secondary', 'oklch(96.7% 0.001 286.375)', 'oklch(21% 0.006 285.885)'],
		['outline', transparent, 'oklch(14.1% 0.005 285.823)'],
		['ghost', transparent, 'oklch(14.1% 0.005 285.823)'],
		['destructive', 'color-mix(in oklab, oklch(57.7% 0.245 27.325) 10%, transparent)', 'oklch(57.7% 0.245 27.325)'],
		['link', transparent, 'oklch(48.8% 0.243 264.376)']
	])('%s variant: fill and text', (variant, fill, textColour) => {
		render(Button, { variant, children: text('Go') });
		const button = screen.getByRole('button');
		expect(style(button).backgroundColor).toBe(fill === transparent ? transparent : computedColour(fill));
		expect(style(button).color).toBe(computedColour(textColour));
	});

	it('shares one look across variants: type, corners, border', () => {
		render(Button, { variant: 'outline', children: text('Copy') });
		const look = style(screen.getByRole('button'));
		expect(look.fontSize).toBe('12px');
		expect(look.lineHeight).toBe(`${12 * 1.625}px`);
		expect(look.fontWeight).toBe('500');
		expect(look.borderRadius).toBe('5.76px'); // 0.8 × 0.45rem
		expect(look.borderTopWidth).toBe('1px');
		expect(look.borderTopColor).toBe(computedColour('oklch(92% 0.004 286.32)'));
		expect(look.whiteSpace).toBe('nowrap');
	});

	it.each<[ButtonSize, number, number | null, number]>([
		['default', 28, null, 14],
		['xs', 20, null, 10],
		['sm', 24, null, 12],
		['lg', 32, null, 16],
		['icon', 28, 28, 14],
		['icon-xs', 20, 20, 10],
		['icon-sm', 24, 24, 12],
		['icon-lg', 32, 32, 16]
	])('size %s: %ipx high, icons sized to fit', (size, height, width, iconSize) => {
		render(ButtonWithIcon, { size, side: 'inline-start' });
		const box = screen.getByRole('button').getBoundingClientRect();
		expect(box.height).toBe(height);
		if (width !== null) expect(box.width).toBe(width);
		expect(screen.getByRole('button').querySelector('svg')!.getBoundingClientRect().width).toBe(iconSize);
	});

	it.each([
		['no icon', '8px', '8px'],
		['inline-start', '6px', '8px'],
		['inline-end', '8px', '6px']
	] as const)('%s: padding of the side with the marked icon narrows', (side, left, right) => {
		render(ButtonWithIcon, { side: side === 'no icon' ? undefined : side });
		const look = style(screen.getByRole('button'));
		expect([look.paddingLeft, look.paddingRight]).toEqual([left, right]);
	});

	// 84 %: at 80 % the label has 4.21:1 there, below the 4.5:1 its 12 px text needs.
	it('hovered default: fill primary at 84 %', async () => {
		render(Button, { children: text('Sign in') });
		const button = screen.getByRole('button');
		await userEvent.hover(button);
		await expect.poll(() => style(button).backgroundColor).toBe(mix('oklch(48.8% 0.243 264.376)', 84));
	});

	it('marked invalid: destructive border', () => {
		render(Button, { variant: 'outline', 'aria-invalid': 'true', children: text('Apply') });
		expect(style(screen.getByRole('button')).borderTopColor).toBe(computedColour('oklch(57.7% 0.245 27.325)'));
	});

	it('disabled: half opacity and no pointer events', () => {
		render(Button, { disabled: true, children: text('Sign in') });
		const look = style(screen.getByRole('button'));
		expect([look.opacity, look.pointerEvents]).toEqual(['0.5', 'none']);
	});

	it('shifts down 1 px while pressed, unless it opens a popup', async () => {
		render(Pressable);
		for (const [id, shift] of [
			['plain', 1],
			['popup', 0]
		] as const) {
			const button = document.getElementById(id)!;
			const top = button.getBoundingClientRect().top;
			await commands.pressAndHold(`#${id}`);
			try {
				await expect.poll(() => button.matches(':active')).toBe(true);
				expect(button.getBoundingClientRect().top - top).toBe(shift);
			} finally {
				await commands.release();
			}
		}
	});

	it('as a disabled link is skipped by the Tab key', async () => {
		render(TabOrder);
		await userEvent.tab();
		expect(document.activeElement).toHaveTextContent('Before');
		await userEvent.tab();
		expect(document.activeElement).toHaveTextContent('Enabled link');
	});
});

describe('Badge', () => {
	it.each<[BadgeVariant]>([['default'], ['secondary'], ['destructive'], ['outline']])(
		'%s: hover changes the fill only when the Badge is a link',
		async (variant) => {
			render(Badge, { variant, children: text('span') });
			render(Badge, { variant, href: '/', children: text('link') });
			for (const [name, changes] of [
				['span', false],
				['link', true]
			] as const) {
				const badge = screen.getByText(name).parentElement!;
				const before = style(badge).backgroundColor;
				await userEvent.hover(badge);
				if (changes) await expect.poll(() => style(badge).backgroundColor).not.toBe(before);
				// A span has no transition to wait for: its rules do not match at all.
				else expect(style(badge).backgroundColor).toBe(before);
				await userEvent.unhover(badge);
			}
		}
	);

	it('is a fully rounded pill 20 px high in 10 px type', () => {
		render(Badge, { variant: 'secondary', children: text('QA') });
		const badge = screen.getByText('QA').parentElement!;
		expect(badge.getBoundingClientRect().height).toBe(20);
		expect(style(badge).fontSize).toBe('10px');
		expect(parseFloat(style(badge).borderTopLeftRadius)).toBeGreaterThanOrEqual(10);
	});

	it("takes a caller's width instead of its own", () => {
		render(Badge, { class: 'w-full', children: text('wide') });
		const badge = screen.getByText('wide').parentElement!;
		expect(badge.getBoundingClientRect().width).toBe(document.body.getBoundingClientRect().width);
	});
});

describe('Alert', () => {
	it('without an icon is one column', () => {
		render(AlertWithParts);
		const alert = screen.getByRole('alert');
		expect(style(alert).gridTemplateColumns.split(' ')).toHaveLength(1);
		const [title, description] = [...alert.children];
		expect(title!.getBoundingClientRect().left).toBe(description!.getBoundingClientRect().left);
	});

	it('with an icon puts title and description side by side with it', () => {
		render(AlertWithParts, { withIcon: true });
		const alert = screen.getByRole('alert');
		const [icon, title, description] = [...alert.children];
		expect(style(alert).gridTemplateColumns.split(' ')).toHaveLength(2);
		expect(icon!.getBoundingClientRect().width).toBe(14);
		expect(title!.getBoundingClientRect().left).toBe(description!.getBoundingClientRect().left);
		expect(title!.getBoundingClientRect().left).toBe(icon!.getBoundingClientRect().right + 6);
		// The icon spans both rows.
		expect(style(icon!).gridRowEnd).toBe('span 2');
	});

	it.each([
		['default', 'oklch(14.1% 0.005 285.823)', 'oklch(55.2% 0.016 285.938)'],
		// At 94 %, not 90 % (4.49:1 on white), the description keeps 4.5:1.
		['destructive', 'oklch(57.7% 0.245 27.325)', 'color-mix(in oklab, oklch(57.7% 0.245 27.325) 94%, transparent)']
	] as const)('%s: title and description colours', (variant, titleColour, descriptionColour) => {
		render(AlertWithParts, { variant });
		const [title, description] = [...screen.getByRole('alert').children];
		expect(style(title!).color).toBe(computedColour(titleColour));
		expect(style(description!).color).toBe(computedColour(descriptionColour));
	});
});

describe('App header', () => {
	it('cuts a product name too long for it with an ellipsis and keeps the logo square', () => {
		render(NarrowHeader);
		const header = screen.getByRole('banner');
		const logo = header.querySelector('img')!;
		const name = screen.getByText('Tindrel Test');
		expect(style(header).height).toBe('44px');
		expect(logo.getBoundingClientRect()).toMatchObject({ width: 20, height: 20 });
		expect(logo).toHaveAttribute('alt', '');
		expect(style(name).textOverflow).toBe('ellipsis');
		expect(name.scrollWidth).toBeGreaterThan(name.clientWidth);
		expect(style(name).fontWeight).toBe('600');
	});
});

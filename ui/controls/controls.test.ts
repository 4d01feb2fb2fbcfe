import { render, screen } from '@testing-library/svelte';
import { createRawSnippet } from 'svelte';
import { describe, expect, it } from 'vitest';
import AppHeader from './AppHeader.svelte';
import Badge from './Badge.svelte';
import Button from './Button.svelte';
import { cn } from './cn';
import CheckIcon from './icons/CheckIcon.svelte';
import LoaderIcon from './icons/LoaderIcon.svelte';

const text = (value: string) => createRawSnippet(() => ({ render: () => `<span>${value}</span>` }));

describe('Button', () => {
	it('is a button of type "button" unless told otherwise', () => {
		render(Button, { children: text('Sign in') });
		expect(screen.getByRole('button')).toHaveAttribute('type', 'button');
	});

	it('becomes a link with the target address', () => {
		render(Button, { href: '/', children: text('Return to sign in') });
		const link = screen.getByRole('link');
		expect(link.tagName).toBe('A');
		expect(link).toHaveAttribute('href', '/');
		expect(link).not.toHaveAttribute('aria-disabled');
		expect(link).not.toHaveAttribute('tabindex');
	});

	it('as a disabled link loses its address and leaves the tab order', () => {
		render(Button, { href: '/', disabled: true, children: text('Return to sign in') });
		const link = screen.getByRole('link');
		expect(link).not.toHaveAttribute('href');
		expect(link).toHaveAttribute('aria-disabled', 'true');
		expect(link.tabIndex).toBe(-1);
	});

	it('passes a click handler on and does not call it while disabled', () => {
		let clicks = 0;
		const { rerender } = render(Button, { onclick: () => clicks++, children: text('Copy') });
		screen.getByRole('button').click();
		rerender({ disabled: true });
		screen.getByRole('button').click();
		expect(clicks).toBe(1);
	});
});

describe('class merge', () => {
	it.each([
		['a later width replaces an earlier one', ['w-fit', 'w-full'], 'w-full'],
		['a later display mode replaces an earlier one', ['inline-flex items-center', 'grid'], 'items-center grid'],
		['both paddings replace one side', ['pl-1.5', 'px-4'], 'px-4'],
		['one side refines both paddings', ['px-2', 'pl-4'], 'px-2 pl-4'],
		[
			'the small type size is a size, not a colour',
			['text-primary text-xs/relaxed', 'text-2xs'],
			'text-primary text-2xs'
		],
		['a token colour at a percentage is a colour', ['bg-primary', 'bg-destructive/10'], 'bg-destructive/10'],
		[
			'hover rules merge among themselves only',
			['bg-primary hover:bg-primary/80', 'bg-muted'],
			'hover:bg-primary/80 bg-muted'
		]
	])('%s', (_, classes, merged) => {
		expect(cn(...classes)).toBe(merged);
	});

	it("lets a caller's rule win over the control's own", () => {
		render(Badge, { class: 'w-full px-4', children: text('QA') });
		const classes = screen.getByText('QA').parentElement!.classList;
		expect(classes).toContain('w-full');
		expect(classes).not.toContain('w-fit');
		expect(classes).toContain('px-4');
		expect(classes).not.toContain('px-2');
	});
});

describe('Icon', () => {
	it.each([
		['plain', {}, true],
		['labelled', { 'aria-label': 'Connected' }, false],
		['with a role', { role: 'img' }, false],
		['with a title', { title: 'Connected' }, false]
	])('%s: hidden from assistive technology: %s', (_, props, hidden) => {
		const { container } = render(CheckIcon, props);
		expect(container.querySelector('svg')!.hasAttribute('aria-hidden')).toBe(hidden);
	});

	it('is not hidden when it has content of its own', () => {
		const title = createRawSnippet(() => ({ render: () => '<title>Loading</title>' }));
		const { container } = render(LoaderIcon, { children: title });
		expect(container.querySelector('svg')).not.toHaveAttribute('aria-hidden');
	});

	it('keeps the stroke 2 px wide at any size when asked to', () => {
		const { container } = render(CheckIcon, { size: 12, absoluteStrokeWidth: true });
		const svg = container.querySelector('svg')!;
		expect(svg).toHaveAttribute('stroke-width', '4');
		expect(svg).toHaveAttribute('width', '12');
	});

	it('spins the loader and keeps a caller rule beside it', () => {
		const { container } = render(LoaderIcon, { class: 'size-3' });
		expect(container.querySelector('svg')).toHaveAttribute('class', 'animate-spin size-3');
	});
});

describe('App header in the production build type', () => {
	it('shows the product name and logo; the environment label and settings flag change nothing', () => {
		const { container } = render(AppHeader, { environmentLabel: 'QA', showSettings: true });
		const header = screen.getByRole('banner');
		expect(header).toHaveTextContent(/^\s*Tindrel Test\s*$/);
		expect(header.querySelector('img')).toHaveAttribute('src', '/logo.png');
		expect(header.querySelector('img')).toHaveAttribute('alt', '');
		expect(container.querySelectorAll('a, button')).toHaveLength(0);
	});
});

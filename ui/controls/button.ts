export const buttonVariants = {
	// 84 %, not 80 %: the label keeps 4.5:1 on the hover fill.
	default: 'bg-primary text-primary-foreground hover:bg-primary/84',
	outline: 'border-border hover:bg-input/50 hover:text-foreground aria-expanded:bg-muted aria-expanded:text-foreground',
	secondary:
		'bg-secondary text-secondary-foreground hover:bg-secondary/80 aria-expanded:bg-secondary aria-expanded:text-secondary-foreground',
	ghost: 'hover:bg-muted hover:text-foreground aria-expanded:bg-muted aria-expanded:text-foreground',
	destructive:
		'bg-destructive/10 text-destructive hover:bg-destructive/20 focus-visible:border-destructive/40 focus-visible:ring-destructive/20',
	link: 'text-primary underline-offset-4 hover:underline'
} as const;

const leadingTrailing = 'has-data-[icon=inline-end]:pr-1.5 has-data-[icon=inline-start]:pl-1.5';

export const buttonSizes = {
	default: `h-7 gap-1 px-2 text-xs/relaxed [&_svg:not([class*='size-'])]:size-3.5 ${leadingTrailing}`,
	xs: `h-5 gap-1 rounded-sm px-2 text-2xs [&_svg:not([class*='size-'])]:size-2.5 ${leadingTrailing}`,
	sm: `h-6 gap-1 px-2 text-xs/relaxed [&_svg:not([class*='size-'])]:size-3 ${leadingTrailing}`,
	lg: "h-8 gap-1 px-2.5 text-xs/relaxed [&_svg:not([class*='size-'])]:size-4 has-data-[icon=inline-end]:pr-2 has-data-[icon=inline-start]:pl-2",
	icon: "size-7 [&_svg:not([class*='size-'])]:size-3.5",
	'icon-xs': "size-5 rounded-sm [&_svg:not([class*='size-'])]:size-2.5",
	'icon-sm': "size-6 [&_svg:not([class*='size-'])]:size-3",
	'icon-lg': "size-8 [&_svg:not([class*='size-'])]:size-4"
} as const;

export type ButtonVariant = keyof typeof buttonVariants;
export type ButtonSize = keyof typeof buttonSizes;

export const buttonBase =
	'inline-flex shrink-0 items-center justify-center whitespace-nowrap select-none rounded-md border border-transparent bg-clip-padding text-xs/relaxed font-medium outline-none transition-all ' +
	'[&_svg]:pointer-events-none [&_svg]:shrink-0 ' +
	'disabled:pointer-events-none disabled:opacity-50 aria-disabled:pointer-events-none aria-disabled:opacity-50 ' +
	'[&:not([aria-haspopup])]:active:translate-y-px ' +
	// The ring at full strength: at 30 % it is a 1.3:1 halo, too faint to find the focus by.
	'focus-visible:border-ring focus-visible:ring-2 focus-visible:ring-ring ' +
	'aria-invalid:border-destructive aria-invalid:ring-2 aria-invalid:ring-destructive/20';

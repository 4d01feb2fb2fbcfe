// The class merge knows only the utility families this interface uses: tailwind-merge's full
// table is most of its size. cn.test.ts checks every class in the sources against the full table,
// so a family used without being listed here fails there rather than merging wrongly.
import { validators, type Config } from 'tailwind-merge';

const { isArbitraryValue, isArbitraryVariable, isArbitraryLength, isFraction, isInteger, isNumber, isTshirtSize } =
	validators;

const tokens = [
	'background',
	'foreground',
	'card',
	'card-foreground',
	'popover',
	'popover-foreground',
	'primary',
	'primary-foreground',
	'secondary',
	'secondary-foreground',
	'muted',
	'muted-foreground',
	'accent',
	'accent-foreground',
	'success',
	'success-soft',
	'warning-soft',
	'warning-foreground',
	'warning-border',
	'destructive',
	'border',
	'input',
	'ring'
];
const colourNames = new Set([...tokens, 'current', 'transparent', 'inherit', 'black', 'white']);
const isColour = (value: string) => colourNames.has(value);

const arbitrary = [isArbitraryVariable, isArbitraryValue];
const spacing = () => ['px', isNumber, ...arbitrary];
const margin = () => ['auto', ...spacing()];
const sizing = () => [
	isFraction,
	'auto',
	'full',
	'screen',
	'svh',
	'dvh',
	'lvh',
	'svw',
	'dvw',
	'lvw',
	'min',
	'max',
	'fit',
	...spacing()
];
const inlineSizing = () => [isTshirtSize, 'prose', 'none', ...sizing()];
const colour = () => [isColour, ...arbitrary];
const radius = () => ['', 'none', 'full', isTshirtSize, ...arbitrary];
const lineWidth = () => ['', isNumber, isArbitraryLength, isArbitraryVariable];
const gridLine = () => ['auto', { span: ['full', isInteger, ...arbitrary] }, isInteger, ...arbitrary];
const sides = ['t', 'r', 'b', 'l', 's', 'e'] as const;

type MergeConfig = Config<string, string>;
type Groups = MergeConfig['classGroups'];

const classGroups: Groups = {
	display: [
		'block',
		'inline-block',
		'inline',
		'flex',
		'inline-flex',
		'grid',
		'inline-grid',
		'contents',
		'flow-root',
		'list-item',
		'hidden',
		'table'
	],
	position: ['static', 'fixed', 'absolute', 'relative', 'sticky'],
	visibility: ['visible', 'invisible', 'collapse'],
	sr: ['sr-only'],
	'not-sr': ['not-sr-only'],
	inset: [{ inset: ['auto', 'full', isFraction, ...spacing()] }],
	'inset-x': [{ 'inset-x': ['auto', 'full', isFraction, ...spacing()] }],
	'inset-y': [{ 'inset-y': ['auto', 'full', isFraction, ...spacing()] }],
	top: [{ top: ['auto', 'full', isFraction, ...spacing()] }],
	right: [{ right: ['auto', 'full', isFraction, ...spacing()] }],
	bottom: [{ bottom: ['auto', 'full', isFraction, ...spacing()] }],
	left: [{ left: ['auto', 'full', isFraction, ...spacing()] }],
	z: [{ z: [isInteger, 'auto', ...arbitrary] }],
	overflow: [{ overflow: ['auto', 'hidden', 'clip', 'visible', 'scroll'] }],
	'overflow-x': [{ 'overflow-x': ['auto', 'hidden', 'clip', 'visible', 'scroll'] }],
	'overflow-y': [{ 'overflow-y': ['auto', 'hidden', 'clip', 'visible', 'scroll'] }],
	flex: [{ flex: [isNumber, isFraction, 'auto', 'initial', 'none', ...arbitrary] }],
	'flex-direction': [{ flex: ['row', 'row-reverse', 'col', 'col-reverse'] }],
	'flex-wrap': [{ flex: ['nowrap', 'wrap', 'wrap-reverse'] }],
	grow: [{ grow: ['', isNumber, ...arbitrary] }],
	shrink: [{ shrink: ['', isNumber, ...arbitrary] }],
	basis: [{ basis: [isFraction, 'full', 'auto', isTshirtSize, ...spacing()] }],
	'grid-cols': [{ 'grid-cols': [isInteger, 'none', 'subgrid', ...arbitrary] }],
	'grid-rows': [{ 'grid-rows': [isInteger, 'none', 'subgrid', ...arbitrary] }],
	'col-start-end': [{ col: gridLine() }],
	'col-start': [{ 'col-start': [isInteger, 'auto', ...arbitrary] }],
	'col-end': [{ 'col-end': [isInteger, 'auto', ...arbitrary] }],
	'row-start-end': [{ row: gridLine() }],
	'row-start': [{ 'row-start': [isInteger, 'auto', ...arbitrary] }],
	'row-end': [{ 'row-end': [isInteger, 'auto', ...arbitrary] }],
	'grid-flow': [{ 'grid-flow': ['row', 'col', 'dense', 'row-dense', 'col-dense'] }],
	gap: [{ gap: spacing() }],
	'gap-x': [{ 'gap-x': spacing() }],
	'gap-y': [{ 'gap-y': spacing() }],
	'justify-content': [
		{ justify: ['start', 'end', 'center', 'between', 'around', 'evenly', 'stretch', 'baseline', 'normal'] }
	],
	'justify-items': [{ 'justify-items': ['start', 'end', 'center', 'stretch', 'normal'] }],
	'justify-self': [{ 'justify-self': ['auto', 'start', 'end', 'center', 'stretch'] }],
	'align-content': [
		{ content: ['normal', 'start', 'end', 'center', 'between', 'around', 'evenly', 'stretch', 'baseline'] }
	],
	'align-items': [{ items: ['start', 'end', 'center', 'stretch', 'baseline'] }],
	'align-self': [{ self: ['auto', 'start', 'end', 'center', 'stretch', 'baseline'] }],
	'place-items': [{ 'place-items': ['start', 'end', 'center', 'stretch', 'baseline'] }],
	'place-content': [
		{ 'place-content': ['start', 'end', 'center', 'between', 'around', 'evenly', 'stretch', 'baseline'] }
	],
	p: [{ p: spacing() }],
	px: [{ px: spacing() }],
	py: [{ py: spacing() }],
	pt: [{ pt: spacing() }],
	pr: [{ pr: spacing() }],
	pb: [{ pb: spacing() }],
	pl: [{ pl: spacing() }],
	ps: [{ ps: spacing() }],
	pe: [{ pe: spacing() }],
	m: [{ m: margin() }],
	mx: [{ mx: margin() }],
	my: [{ my: margin() }],
	mt: [{ mt: margin() }],
	mr: [{ mr: margin() }],
	mb: [{ mb: margin() }],
	ml: [{ ml: margin() }],
	ms: [{ ms: margin() }],
	me: [{ me: margin() }],
	'space-x': [{ 'space-x': spacing() }],
	'space-y': [{ 'space-y': spacing() }],
	size: [{ size: sizing() }],
	w: [{ w: inlineSizing() }],
	'min-w': [{ 'min-w': inlineSizing() }],
	'max-w': [{ 'max-w': inlineSizing() }],
	h: [{ h: [...sizing(), 'lh'] }],
	'min-h': [{ 'min-h': [...sizing(), 'lh'] }],
	'max-h': [{ 'max-h': [...sizing(), 'lh'] }],
	'font-size': [{ text: ['base', isTshirtSize, isArbitraryLength, isArbitraryVariable] }],
	// An arbitrary font-[…] is a weight; a family needs its own theme name.
	'font-weight': [
		{
			font: ['thin', 'extralight', 'light', 'normal', 'medium', 'semibold', 'bold', 'extrabold', 'black', ...arbitrary]
		}
	],
	'font-family': [{ font: ['sans', 'serif', 'mono'] }],
	'font-style': ['italic', 'not-italic'],
	tracking: [{ tracking: ['tighter', 'tight', 'normal', 'wide', 'wider', 'widest', ...arbitrary] }],
	leading: [{ leading: ['none', 'tight', 'snug', 'normal', 'relaxed', 'loose', ...spacing()] }],
	'text-alignment': [{ text: ['left', 'center', 'right', 'justify', 'start', 'end'] }],
	'text-color': [{ text: colour() }],
	'text-decoration': ['underline', 'overline', 'line-through', 'no-underline'],
	'underline-offset': [{ 'underline-offset': [isNumber, 'auto', ...arbitrary] }],
	'text-transform': ['uppercase', 'lowercase', 'capitalize', 'normal-case'],
	truncate: ['truncate'],
	'text-overflow': ['text-ellipsis', 'text-clip'],
	'text-wrap': [{ text: ['wrap', 'nowrap', 'balance', 'pretty'] }],
	whitespace: [{ whitespace: ['normal', 'nowrap', 'pre', 'pre-line', 'pre-wrap', 'break-spaces'] }],
	break: [{ break: ['normal', 'words', 'all', 'keep'] }],
	wrap: [{ wrap: ['break-word', 'anywhere', 'normal'] }],
	'font-variant-numeric': ['tabular-nums'],
	'bg-color': [{ bg: colour() }],
	'bg-clip': [{ 'bg-clip': ['border', 'padding', 'content', 'text'] }],
	rounded: [{ rounded: radius() }],
	...Object.fromEntries(sides.map((side) => [`rounded-${side}`, [{ [`rounded-${side}`]: radius() }]])),
	'rounded-tl': [{ 'rounded-tl': radius() }],
	'rounded-tr': [{ 'rounded-tr': radius() }],
	'rounded-br': [{ 'rounded-br': radius() }],
	'rounded-bl': [{ 'rounded-bl': radius() }],
	'border-w': [{ border: lineWidth() }],
	'border-w-x': [{ 'border-x': lineWidth() }],
	'border-w-y': [{ 'border-y': lineWidth() }],
	...Object.fromEntries(sides.map((side) => [`border-w-${side}`, [{ [`border-${side}`]: lineWidth() }]])),
	'border-style': [{ border: ['solid', 'dashed', 'dotted', 'double', 'hidden', 'none'] }],
	'border-color': [{ border: colour() }],
	'border-color-x': [{ 'border-x': colour() }],
	'border-color-y': [{ 'border-y': colour() }],
	...Object.fromEntries(sides.map((side) => [`border-color-${side}`, [{ [`border-${side}`]: colour() }]])),
	'outline-style': [
		'outline-dashed',
		'outline-dotted',
		'outline-double',
		'outline-none',
		'outline-hidden',
		{ outline: ['solid', 'dashed', 'dotted', 'double', 'none', 'hidden'] }
	],
	'outline-w': [{ outline: lineWidth() }],
	'outline-offset': [{ 'outline-offset': [isNumber, ...arbitrary] }],
	'outline-color': [{ outline: colour() }],
	'ring-w': [{ ring: lineWidth() }],
	'ring-w-inset': ['ring-inset'],
	'ring-color': [{ ring: colour() }],
	'ring-offset-w': [{ 'ring-offset': [isNumber, isArbitraryLength] }],
	'ring-offset-color': [{ 'ring-offset': colour() }],
	shadow: [{ shadow: ['', 'none', isTshirtSize, ...arbitrary] }],
	'shadow-color': [{ shadow: colour() }],
	opacity: [{ opacity: [isNumber, ...arbitrary] }],
	transition: [{ transition: ['', 'all', 'colors', 'opacity', 'shadow', 'transform', 'none', ...arbitrary] }],
	'transition-behavior': [{ transition: ['normal', 'discrete'] }],
	duration: [{ duration: [isNumber, 'initial', ...arbitrary] }],
	ease: [{ ease: ['linear', 'in', 'out', 'in-out', 'initial', ...arbitrary] }],
	delay: [{ delay: [isNumber, ...arbitrary] }],
	animate: [{ animate: ['none', 'spin', 'ping', 'pulse', 'bounce', ...arbitrary] }],
	translate: [{ translate: [isFraction, 'full', ...spacing()] }],
	'translate-x': [{ 'translate-x': [isFraction, 'full', ...spacing()] }],
	'translate-y': [{ 'translate-y': [isFraction, 'full', ...spacing()] }],
	'translate-none': ['translate-none'],
	rotate: [{ rotate: ['none', isNumber, ...arbitrary] }],
	scale: [{ scale: ['none', isNumber, ...arbitrary] }],
	cursor: [
		{ cursor: ['auto', 'default', 'pointer', 'wait', 'text', 'move', 'help', 'not-allowed', 'none', ...arbitrary] }
	],
	'pointer-events': [{ 'pointer-events': ['auto', 'none'] }],
	select: [{ select: ['none', 'text', 'all', 'auto'] }],
	'object-fit': [{ object: ['contain', 'cover', 'fill', 'none', 'scale-down'] }],
	resize: [{ resize: ['none', '', 'y', 'x'] }]
};

const sideGroups = (prefix: string, joiner = '-') =>
	Object.fromEntries(sides.map((side) => [side, `${prefix}${joiner}${side}`]));
const padding = sideGroups('p', '');
const marginSides = sideGroups('m', '');
const roundedSides = sideGroups('rounded');
const borderWidths = sideGroups('border-w');
const borderColours = sideGroups('border-color');

export const mergeConfig = (): MergeConfig => ({
	cacheSize: 500,
	theme: {},
	classGroups,
	conflictingClassGroups: {
		overflow: ['overflow-x', 'overflow-y'],
		// truncate sets overflow, white-space and text-overflow at once.
		truncate: ['overflow', 'overflow-x', 'overflow-y', 'whitespace', 'text-overflow'],
		inset: ['inset-x', 'inset-y', 'top', 'right', 'bottom', 'left'],
		'inset-x': ['right', 'left'],
		'inset-y': ['top', 'bottom'],
		flex: ['basis', 'grow', 'shrink'],
		gap: ['gap-x', 'gap-y'],
		'col-start-end': ['col-start', 'col-end'],
		'row-start-end': ['row-start', 'row-end'],
		p: ['px', 'py', ...Object.values(padding)],
		px: [padding.r!, padding.l!, padding.s!, padding.e!],
		py: [padding.t!, padding.b!],
		m: ['mx', 'my', ...Object.values(marginSides)],
		mx: [marginSides.r!, marginSides.l!, marginSides.s!, marginSides.e!],
		my: [marginSides.t!, marginSides.b!],
		size: ['w', 'h'],
		'font-size': ['leading'],
		rounded: [...Object.values(roundedSides), 'rounded-tl', 'rounded-tr', 'rounded-br', 'rounded-bl'],
		'rounded-t': ['rounded-tl', 'rounded-tr'],
		'rounded-r': ['rounded-tr', 'rounded-br'],
		'rounded-b': ['rounded-br', 'rounded-bl'],
		'rounded-l': ['rounded-tl', 'rounded-bl'],
		'border-w': ['border-w-x', 'border-w-y', ...Object.values(borderWidths)],
		'border-w-x': [borderWidths.r!, borderWidths.l!, borderWidths.s!, borderWidths.e!],
		'border-w-y': [borderWidths.t!, borderWidths.b!],
		'border-color': ['border-color-x', 'border-color-y', ...Object.values(borderColours)],
		'border-color-x': [borderColours.r!, borderColours.l!, borderColours.s!, borderColours.e!],
		'border-color-y': [borderColours.t!, borderColours.b!],
		translate: ['translate-x', 'translate-y', 'translate-none'],
		'translate-none': ['translate', 'translate-x', 'translate-y'],
		'translate-x': ['translate-none'],
		'translate-y': ['translate-none'],
		'place-content': ['align-content', 'justify-content'],
		'place-items': ['align-items', 'justify-items'],
		// sr-only hides through position, size, spacing, overflow and white-space; not-sr-only resets them.
		sr: [
			'not-sr',
			'position',
			'size',
			'w',
			'h',
			...['p', 'px', 'py', ...Object.values(padding)],
			...['m', 'mx', 'my', ...Object.values(marginSides)],
			'overflow',
			'overflow-x',
			'overflow-y',
			'whitespace'
		],
		'not-sr': ['sr']
	},
	conflictingClassGroupModifiers: { 'font-size': ['leading'] },
	orderSensitiveModifiers: [
		'*',
		'**',
		'after',
		'backdrop',
		'before',
		'details-content',
		'file',
		'first-letter',
		'first-line',
		'marker',
		'placeholder',
		'selection'
	]
});

// @vitest-environment node
import { expect, it } from 'vitest';

// The page's policy has no 'unsafe-eval': under it every `new Function` is a
// reported violation, even one whose failure is caught.
it('makes and uses the protocol records without constructing functions from text', async () => {
	const constructed: unknown[][] = [];
	const original = globalThis.Function;
	globalThis.Function = new Proxy(original, {
		construct(target, args: unknown[]) {
			constructed.push(args);
			return Reflect.construct(target, args) as object;
		},
		apply(target, self, args: unknown[]) {
			constructed.push(args);
			return Reflect.apply(target, self, args) as unknown;
		}
	});
	try {
		const { engineConnection, setupStatus } = await import('./records');
		for (let round = 0; round < 3; round += 1) {
			engineConnection.parse({ address: 'http://127.0.0.1:1', buildType: 'production', token: 't'.repeat(32) });
			setupStatus.parse({ phase: 'signed-out', account: null, pendingActions: [] });
			expect(engineConnection.safeParse({}).success).toBe(false);
		}
	} finally {
		globalThis.Function = original;
	}
	expect(constructed).toEqual([]);
});

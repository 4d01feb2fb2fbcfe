// What a page (or a script injected into it) could do to stop or crash the app through the
// menu and image facilities: each attack is refused while the app keeps answering.
import assert from "node:assert/strict";
import { windowTest, origin } from "./harness/context.mjs";
import { openAutomationSession } from "./harness/app.mjs";
import { appProcess, memoryOf, png, slowSvg, chainScript } from "./harness/attacks.mjs";

const page = `${origin}/window-tests/facilities.html`;

async function openPage(context, options) {
  const { session } = await openAutomationSession(context, options);
  await session.navigate(page);
  await session.waitForPage(page);
  const call = (name, args = {}) =>
    session.executeAsync(`const [name, args, done] = arguments; window.facilities.call(name, args).then(done);`, [name, args]);
  return { session, call };
}

windowTest("a chain of submenus deeper than the bar shows is refused, and searching, nesting and freeing it leave the app running on a 1 MiB stack", async (context) => {
  const { session, call } = await openPage(context, { stackKiB: 1024 });
  const pid = appProcess(context);
  const chain = await session.executeAsync(chainScript, [12000]);
  assert.equal(chain.made, 16);
  assert.equal(chain.refusal, "Menus nest at most 16 levels deep.");
  assert.equal((await call("plugin:menu|get", { rid: chain.top, id: "bottom" })).resolved.id, "bottom");
  assert.deepEqual(await call("plugin:menu|get", { rid: chain.top, id: "nowhere" }), { resolved: null });
  const other = (await call("plugin:menu|new", { kind: "Submenu", text: "other" })).resolved.rid;
  assert.deepEqual(await call("plugin:menu|append", { rid: other, items: [chain.top] }), { rejected: "Menus nest at most 16 levels deep." });
  // A reload frees every menu of the page.
  await session.navigate(page);
  await session.waitForPage(page);
  assert.ok("resolved" in (await call("plugin:app|version")));
  assert.equal(appProcess(context), pid);
});

windowTest("an SVG that takes minutes to draw is refused by its bytes, and the main loop answers meanwhile", async (context) => {
  const { session, call } = await openPage(context);
  const bytes = [...Buffer.from(slowSvg)];
  const outcome = await session.executeAsync(
    `const [bytes, done] = arguments;
    const call = window.facilities.call;
    const image = call("plugin:image|from_bytes", { bytes });
    Promise.all([call("plugin:app|version"), image]).then(done);`,
    [bytes],
  );
  assert.ok("resolved" in outcome[0]);
  assert.deepEqual(outcome[1], { rejected: "The bytes are no PNG, JPEG, GIF, ICO, WebP or BMP image." });
});

windowTest("a PNG whose header claims 40000 × 40000 pixels is refused before its pixels exist, and images past the budget are refused", async (context) => {
  const { call } = await openPage(context);
  const pid = appProcess(context);
  const bomb = png(40000, 40000, 1);
  assert.ok(bomb.length < 2000);
  const before = memoryOf(pid, "VmRSS");
  assert.deepEqual(await call("plugin:image|from_bytes", { bytes: [...bomb] }), { rejected: "The image is larger than 1048576 pixels." });
  // The old decoder reached 4.7 GB here; a refusal from the header allocates nothing.
  assert.ok(memoryOf(pid, "VmHWM") < before + 256 * 1024, `peak ${memoryOf(pid, "VmHWM")} kB from ${before} kB`);

  // 4 MiB each: sixteen fill the budget, the seventeenth is refused until one is closed.
  const icon = [...png(1024, 1024)];
  const rids = [];
  for (let i = 0; i < 16; i++) rids.push((await call("plugin:image|from_bytes", { bytes: icon })).resolved);
  const refusal = "The page's images would take more than 64 MiB; close some with plugin:resources|close first.";
  assert.deepEqual(await call("plugin:image|from_bytes", { bytes: icon }), { rejected: refusal });
  await call("plugin:resources|close", { rid: rids[0] });
  assert.ok("resolved" in (await call("plugin:image|from_bytes", { bytes: icon })));
});

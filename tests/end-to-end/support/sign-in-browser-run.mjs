// What the desktop's default browser does in these tests: load the page it was handed and, when
// it is the engine's sign-in form, approve it with the account it was given. Every step goes into
// a JSON-lines log that the test reads; nothing else leaves this process.
// Usage: node sign-in-browser-run.mjs LOG URL NAME EMAIL
import { appendFileSync } from "node:fs";

const [log, url, name, email] = process.argv.slice(2);
const now = () => performance.timeOrigin + performance.now();
const note = (entry) => appendFileSync(log, `${JSON.stringify({ ...entry, at: now() })}\n`);

async function main() {
  const page = await fetch(url, { redirect: "manual" });
  const html = await page.text();
  const action = /<form[^>]*\smethod="post"[^>]*\saction="([^"]*)"/i.exec(html)?.[1];
  note({ step: "loaded", url, status: page.status, form: action ?? null });
  if (page.status !== 200 || !action) return;
  const target = new URL(action.replaceAll("&amp;", "&"), url);
  // A browser that submits a form of a page sends that page's origin.
  note({ step: "approving", url: target.href });
  const reply = await fetch(target, {
    method: "POST",
    redirect: "manual",
    headers: { "content-type": "application/x-www-form-urlencoded", origin: new URL(url).origin },
    body: new URLSearchParams({ name, email }).toString(),
  });
  const text = await reply.text();
  // The signed-in page links to signing out; a test that signs out again uses that link.
  const signOut = /<a href="(\/sign-out\/[^"]+)"/.exec(text)?.[1];
  note({
    step: "approved",
    status: reply.status,
    title: /<h1>([^<]*)<\/h1>/.exec(text)?.[1] ?? null,
    signOut: signOut ? new URL(signOut, url).href : null,
  });
}

main().catch((error) => note({ step: "failed", error: String(error?.message ?? error) }));

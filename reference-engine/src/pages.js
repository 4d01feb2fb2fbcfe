// The browser pages of sign-in and sign-out. The browser holds no token: the unguessable one-time id
// in the page's address (of the pending sign-in, or of the sign-out it offers) is what authorises it.

function escapeHtml(text) {
  return String(text).replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]);
}

function page(title, body) {
  return `<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>${escapeHtml(title)}</title>
<style>
  body { font-family: system-ui, sans-serif; max-width: 28rem; margin: 4rem auto; padding: 0 1.5rem; color: #18181b; }
  h1 { font-size: 1.5rem; }
  label { display: block; margin-top: 1rem; font-size: 0.875rem; font-weight: 500; }
  input { display: block; width: 100%; box-sizing: border-box; margin-top: 0.25rem; padding: 0.5rem; font: inherit; }
  button { margin-top: 1.5rem; padding: 0.5rem 1rem; font: inherit; }
  .error { color: #b91c1c; }
</style>
</head>
<body>
${body}
</body>
</html>
`;
}

export function signInForm({ action, name = '', email = '', problem = null }) {
  return page(
    'Sign in to Tindrel',
    `<h1>Sign in to Tindrel</h1>
<p>Approve this sign-in to use Tindrel from the desktop app, the CLI and your coding agent.</p>
${problem ? `<p class="error" role="alert">${escapeHtml(problem)}</p>` : ''}
<form method="post" action="${escapeHtml(action)}">
<label for="name">Name</label>
<input id="name" name="name" autocomplete="name" required value="${escapeHtml(name)}">
<label for="email">E-mail</label>
<input id="email" name="email" type="email" autocomplete="email" required value="${escapeHtml(email)}">
<button type="submit">Approve</button>
</form>`,
  );
}

export function signedInPage({ signOut }) {
  return page(
    'Signed in',
    `<h1>You're signed in. You can close this tab.</h1>
<p><a href="${escapeHtml(signOut)}">Sign out</a></p>`,
  );
}

export function signInGonePage() {
  return page(
    'Sign-in not found',
    `<h1>This sign-in has expired or does not exist.</h1>
<p>Start the sign-in again from the Tindrel app.</p>`,
  );
}

export function signOutForm({ action, account }) {
  return page(
    'Sign out of Tindrel',
    `<h1>Sign out of Tindrel</h1>
<p>Signed in as ${escapeHtml(account.name)} (${escapeHtml(account.email)}).</p>
<form method="post" action="${escapeHtml(action)}">
<button type="submit">Sign out</button>
</form>`,
  );
}

export function signOutGonePage() {
  return page(
    'Sign-out not found',
    `<h1>This sign-out link has expired or does not exist.</h1>
<p>Sign out from the page shown after your latest sign-in.</p>`,
  );
}

export function signedOutPage() {
  return page('Signed out', `<h1>You're signed out. You can close this tab.</h1>`);
}

export function forbiddenPage() {
  return page('Request refused', `<h1>This request did not come from a Tindrel page.</h1>`);
}

export function errorPage(message) {
  return page('Tindrel Engine', `<h1>${escapeHtml(message)}</h1>`);
}

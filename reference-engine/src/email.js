// Letters are ASCII only. The local part may not start with "." and must end in a letter, digit, _, + or -;
// the domain is dot-terminated labels and a final label of at least two letters.
const localPart = /^[A-Za-z0-9_'+\-][A-Za-z0-9_'+\-.]*$/;
const localPartEnd = /[A-Za-z0-9_+\-]$/;
const domain = /^(?:[A-Za-z0-9][A-Za-z0-9-]*\.)+[A-Za-z]{2,}$/;

export function isEmailAddress(text) {
  if (typeof text !== 'string' || text.includes('..')) return false;
  const at = text.lastIndexOf('@');
  if (at < 1) return false;
  const local = text.slice(0, at);
  return localPart.test(local) && localPartEnd.test(local) && domain.test(text.slice(at + 1));
}

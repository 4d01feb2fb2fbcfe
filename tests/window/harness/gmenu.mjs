// What a GTK application exports on its session bus: its menu bar model (org.gtk.Menus) and its
// actions (org.gtk.Actions), read with gdbus, as a desktop shell or a screen reader's bridge would.
import { execFile } from "node:child_process";
import { promisify } from "node:util";

const run = promisify(execFile);

// GVariant text as gdbus prints it, for the types these interfaces use, into JSON values:
// tuples and arrays become arrays, variants their contents.
export function parseGVariantText(text) {
  let json = "";
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === "'") {
      let value = "";
      for (i++; text[i] !== "'"; i++) value += text[i] === "\\" ? text[++i] : text[i];
      json += JSON.stringify(value);
    } else if (c === "(") json += "[";
    else if (c === ")") json += "]";
    else if (c === "<" || c === ">") continue;
    else json += c;
  }
  json = json.replace(/(uint32|signature|@av|@a\{sv\}) /g, "").replace(/,\s*\]/g, "]");
  return JSON.parse(json);
}

const objectPath = (id) => "/" + id.replace(/-/g, "_").split(".").join("/");

async function call(env, id, path, method, ...args) {
  const { stdout } = await run("gdbus", ["call", "--session", "--dest", id, "--object-path", path, "--method", method, ...args], { env });
  return parseGVariantText(stdout.trim());
}

// The menu bar as [{label, sections: [[{label, action, accel}]]}], separators as section borders.
export async function exportedMenuBar(env, id) {
  const groups = Array.from({ length: 64 }, (_, i) => i).join(",");
  const [entries] = await call(env, id, `${objectPath(id)}/menus/menubar`, "org.gtk.Menus.Start", `[${groups}]`);
  const menus = new Map(entries.map(([group, menu, items]) => [`${group}/${menu}`, items]));
  const expand = ([group, menu]) =>
    menus.get(`${group}/${menu}`).map((item) => {
      if (item[":section"]) return { section: expand(item[":section"]) };
      if (item[":submenu"]) return { label: item.label, items: expand(item[":submenu"]) };
      return { label: item.label, action: item.action, accel: item.accel };
    });
  return expand([0, 0]).map(({ label, items }) => ({
    label,
    sections: items.map((entry) => (entry.section ? entry.section : [entry])),
  }));
}

// Every action of the application: name → enabled.
export async function exportedActions(env, id) {
  const [actions] = await call(env, id, objectPath(id), "org.gtk.Actions.DescribeAll");
  return Object.fromEntries(Object.entries(actions).map(([name, [enabled]]) => [name, enabled]));
}

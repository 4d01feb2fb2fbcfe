// Whether an interface build holds the bytes an app carries: the floors read the build as it is
// now, the app embeds the files it was built from, and a comparison is fair only while the two
// are the same. The app stores each file Brotli-compressed at quality 11 in the text, font or
// generic mode its name asks for; compressing the build's files the same way gives the same bytes,
// so each one can be looked for in the executable. File times say nothing: a rebuild of unchanged
// sources writes new ones.
import { readFileSync, readdirSync } from "node:fs";
import { join, relative } from "node:path";
import { brotliCompressSync, constants } from "node:zlib";

const textSuffixes = [".html", ".js", ".mjs", ".css", ".json", ".svg", ".txt", ".map"];
const fontSuffixes = [".woff2", ".woff", ".ttf", ".otf"];

function modeFor(name) {
  if (textSuffixes.some((s) => name.endsWith(s))) return constants.BROTLI_MODE_TEXT;
  if (fontSuffixes.some((s) => name.endsWith(s))) return constants.BROTLI_MODE_FONT;
  return constants.BROTLI_MODE_GENERIC;
}

const filesUnder = (directory) =>
  readdirSync(directory, { withFileTypes: true }).flatMap((entry) => {
    const path = join(directory, entry.name);
    return entry.isDirectory() ? filesUnder(path) : entry.isFile() ? [path] : [];
  });

// The build's files, relative to it, whose bytes the executable does not carry.
export function filesNotInApp(executable, interfaceDirectory) {
  const app = readFileSync(executable);
  return filesUnder(interfaceDirectory)
    .filter((path) => {
      const bytes = readFileSync(path);
      const stored = brotliCompressSync(bytes, {
        params: {
          [constants.BROTLI_PARAM_QUALITY]: 11,
          [constants.BROTLI_PARAM_LGWIN]: 22,
          [constants.BROTLI_PARAM_MODE]: modeFor(path),
          [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
        },
      });
      return app.indexOf(stored) < 0;
    })
    .map((path) => relative(interfaceDirectory, path));
}

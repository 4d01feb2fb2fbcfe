// Bundles, signed archives and manifests for the update tests, made the way the maker's
// release tools make them: a tar.gz with one top directory, signed by Debian's minisign.
import { mkdirSync, copyFileSync, writeFileSync, readFileSync, chmodSync } from "node:fs";
import { execFileSync } from "node:child_process";
import { join, dirname, basename } from "node:path";

export function testBuild() {
  const file = process.env.TINDREL_UPDATE_TEST_BUILD;
  if (!file) throw new Error("TINDREL_UPDATE_TEST_BUILD names the build's update-test-build.json; run through ctest");
  return JSON.parse(readFileSync(file, "utf8"));
}

// The .app layout: Contents/MacOS/<executable>, Contents/Info.plist naming it.
export function makeBundle(path, executable) {
  const macos = join(path, "Contents", "MacOS");
  mkdirSync(macos, { recursive: true });
  mkdirSync(join(path, "Contents", "Resources"), { recursive: true });
  copyFileSync(executable, join(macos, "tindrel-desktop"));
  chmodSync(join(macos, "tindrel-desktop"), 0o755);
  writeFileSync(
    join(path, "Contents", "Info.plist"),
    `<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict><key>CFBundleExecutable</key><string>tindrel-desktop</string></dict></plist>
`,
  );
  return path;
}

// bundle -> bundle.tar.gz beside it, and the base64 of its minisign signature.
export function packAndSign(bundle, secretKey, { legacy = false } = {}) {
  const archive = `${bundle}.tar.gz`;
  execFileSync("tar", ["-C", dirname(bundle), "-czf", archive, basename(bundle)]);
  execFileSync("minisign", ["-S", ...(legacy ? ["-l"] : []), "-s", secretKey, "-m", archive, "-x", `${archive}.sig`], {
    stdio: ["ignore", "ignore", "pipe"],
  });
  return { archive, signature: readFileSync(`${archive}.sig`).toString("base64") };
}

export function keyedManifest(version, url, signature, key = "linux-x86_64") {
  return JSON.stringify({ version, notes: "Test release", pub_date: "2026-01-01T00:00:00Z", platforms: { [key]: { url, signature } } });
}

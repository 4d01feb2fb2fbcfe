// Bundles and releases for the update tests: a release is made by the maker's own tool
// (tools/release/), a tar.gz with one top directory signed by Debian's minisign.
import { mkdirSync, copyFileSync, writeFileSync, readFileSync, chmodSync, readdirSync } from "node:fs";
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { repositoryRoot } from "../../window/harness/context.mjs";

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

// The maker's release tool on `bundle`: the archive, its .sig, latest.json in `out`.
export function release(bundle, out, { key, baseUrl, version, flat = false, legacy = false }) {
  execFileSync(
    join(repositoryRoot, "tools/release/make-release.sh"),
    ["--key", key, "--base-url", baseUrl, "--version", version, ...(flat ? ["--flat"] : []), ...(legacy ? ["--legacy"] : []), bundle, out],
    { stdio: ["ignore", "pipe", "pipe"] },
  );
  const manifest = readFileSync(join(out, "latest.json"), "utf8");
  const archive = readdirSync(out).find((name) => name.endsWith(".tar.gz"));
  return { manifest, archive: join(out, archive), archiveName: archive };
}

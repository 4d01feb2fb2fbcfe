#!/usr/bin/env bash
# Packs a built bundle for the update server: a tar.gz with the bundle as its one top
# directory, its minisign signature, and the release manifest latest.json.
#   tools/release/make-release.sh --key SECRET_KEY --base-url URL [options] BUNDLE OUT_DIR
# Options:
#   --key FILE        minisign secret key (yours; never commit it)
#   --base-url URL    where OUT_DIR's files will be served; the archive's URL is URL/<archive>
#   --version V       the release's version (default: CFBundleVersion of the bundle's Info.plist)
#   --notes TEXT      release notes (default: none)
#   --platform KEY    platform key of the keyed manifest (default: this machine's, e.g. linux-x86_64-app)
#   --flat            write the flat manifest (top-level url and signature) instead
#   --legacy          sign with minisign's legacy algorithm instead of the prehashed one
set -euo pipefail

usage() { sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
key= base_url= version= notes= platform= flat=0 legacy=()
while (($#)); do
  case $1 in
    --key) key=$2; shift 2 ;;
    --base-url) base_url=${2%/}; shift 2 ;;
    --version) version=$2; shift 2 ;;
    --notes) notes=$2; shift 2 ;;
    --platform) platform=$2; shift 2 ;;
    --flat) flat=1; shift ;;
    --legacy) legacy=(-l); shift ;;
    -h|--help) usage ;;
    --*) echo "make-release.sh: unknown option $1" >&2; usage ;;
    *) break ;;
  esac
done
(($# == 2)) && [ -n "$key" ] && [ -n "$base_url" ] || usage
bundle=${1%/}
out=$2
[ -d "$bundle/Contents" ] || { echo "make-release.sh: $bundle is no bundle (no Contents directory)" >&2; exit 1; }
[ -f "$key" ] || { echo "make-release.sh: no secret key at $key" >&2; exit 1; }

if [ -z "$version" ]; then
  version=$("$(dirname "$0")/../info-plist-value.sh" "$bundle/Contents/Info.plist" CFBundleVersion) && [ -n "$version" ] ||
    { echo "make-release.sh: no CFBundleVersion in $bundle/Contents/Info.plist; give --version" >&2; exit 1; }
fi
if [ -z "$platform" ]; then
  case $(uname -s) in
    Linux) target=linux ;;
    Darwin) target=darwin ;;
    *) echo "make-release.sh: give --platform for $(uname -s)" >&2; exit 1 ;;
  esac
  arch=$(uname -m)
  [ "$arch" = arm64 ] && arch=aarch64
  platform=$target-$arch-app
fi

mkdir -p "$out"
name=$(basename "$bundle")
archive_name="${name// /_}.tar.gz"
archive=$out/$archive_name
# One top directory; owners and order fixed so that the same bundle packs the same way.
tar -C "$(dirname "$bundle")" --sort=name --owner=0 --group=0 --numeric-owner \
  ${SOURCE_DATE_EPOCH:+--mtime=@$SOURCE_DATE_EPOCH} -czf "$archive" "$name"
rm -f "$archive.sig"
minisign -S "${legacy[@]}" -s "$key" -m "$archive" -x "$archive.sig" \
  -t "file:$archive_name version:$version"

signature=$(base64 -w0 "$archive.sig")
url="$base_url/$(node -e 'process.stdout.write(encodeURIComponent(process.argv[1]))' "$archive_name")"
node - "$out/latest.json" "$version" "$notes" "$platform" "$url" "$signature" "$flat" <<'NODE'
const [file, version, notes, platform, url, signature, flat] = process.argv.slice(2);
const manifest = { version, notes: notes || null, pub_date: new Date().toISOString().replace(/\.\d+Z$/, "Z") };
if (flat === "1") Object.assign(manifest, { url, signature });
else manifest.platforms = { [platform]: { url, signature } };
require("node:fs").writeFileSync(file, JSON.stringify(manifest, null, 2) + "\n");
NODE
echo "$archive"
echo "$out/latest.json"

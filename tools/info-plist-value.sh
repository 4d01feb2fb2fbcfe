#!/usr/bin/env bash
# Prints the string value of KEY in a bundle's Info.plist: the <string> after the key, on its line
# or the next, as the bundle's plist writer puts it. Exits 1, printing nothing, when there is none.
#   tools/info-plist-value.sh PLIST KEY
set -euo pipefail
usage="usage: tools/info-plist-value.sh PLIST KEY"
plist=${1:?$usage}
key=${2:?$usage}
awk -v key="<key>$key</key>" '
  index($0, key) {
    rest = substr($0, index($0, key) + length(key))
    if (rest !~ /<string>/) getline rest
    if (match(rest, /^[ \t]*<string>[^<]*<\/string>/)) {
      rest = substr(rest, RSTART, RLENGTH)
      sub(/^[ \t]*<string>/, "", rest)
      sub(/<\/string>$/, "", rest)
      print rest
      found = 1
    }
    exit
  }
  END { exit !found }' "$plist"

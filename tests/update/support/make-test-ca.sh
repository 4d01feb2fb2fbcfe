#!/usr/bin/env bash
# Certificates for a test's update server, all for 127.0.0.1 and valid for a day:
#   ca.pem                       the roots the app is built to trust
#   server.pem / server.key      signed by that CA
#   wrong-host.pem / .key        signed by that CA, but for "localhost" only
#   untrusted.pem / .key         self-signed: no root the app trusts
# Usage: make-test-ca.sh OUTPUT_DIR (made when missing; existing files are kept).
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"
[ -f server.pem ] && [ -f ca.pem ] && exit 0

quiet() { "$@" >/dev/null 2>&1 || { echo "make-test-ca.sh: $* failed" >&2; "$@"; exit 1; }; }
quiet openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
  -subj "/CN=Tindrel update test CA" -keyout ca.key -out ca.pem \
  -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign

leaf() {
  local name=$1 san=$2
  quiet openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
    -subj "/CN=$name" -keyout "$name.key" -out "$name.csr"
  printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$san" >"$name.ext"
  quiet openssl x509 -req -in "$name.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
    -extfile "$name.ext" -out "$name.pem"
  rm -f "$name.csr" "$name.ext"
}
leaf server "IP:127.0.0.1"
leaf wrong-host "DNS:localhost"
quiet openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
  -subj "/CN=127.0.0.1" -keyout untrusted.key -out untrusted.pem -addext subjectAltName=IP:127.0.0.1

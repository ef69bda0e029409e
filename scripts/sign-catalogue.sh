#!/usr/bin/env bash
# Signs a catalogue for publication: writes FILE.sig beside FILE, the base64
# Ed25519 signature of FILE's exact bytes, which the program checks before a
# downloaded catalogue replaces its own.
#   scripts/sign-catalogue.sh PRIVATE_KEY.pem mydata/tools_map.json [mydata/regex_map.json ...]
# Publish FILE and FILE.sig side by side, unchanged (no re-encoding, no added
# line break). The matching public key (mySettingConfig::catalogue_public_key):
#   openssl pkey -in PRIVATE_KEY.pem -pubout -outform DER | tail -c 32 | base64
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 PRIVATE_KEY.pem CATALOGUE.json [...]" >&2
  exit 2
fi
key="$1"
shift
for f in "$@"; do
  openssl pkeyutl -sign -inkey "$key" -rawin -in "$f" | base64 -w0 > "$f.sig"
  echo >> "$f.sig"
  echo "signed $f -> $f.sig"
done

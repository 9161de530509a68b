#!/usr/bin/env bash
# `make cloud-package`: build/kithra-server_<version>_all.deb, the sync server as a system service
# (packaging/server), checked by lintian. Its node modules are the server's runtime dependencies
# as installed for the repository (cloud/node_modules), nothing fetched.
set -euo pipefail
cd "$(dirname "$0")/.."

version=$(node -p 'require("./cloud/package.json").version')
out=build/kithra-server_${version}_all.deb
stage=build/cloud-package
root=$stage/root
lib=$root/usr/lib/kithra-server

(cd cloud && npm run --silent build)
rm -rf "$stage"
install -d -m 0755 "$root/DEBIAN" "$lib/dist" "$lib/server" "$lib/migrations" "$lib/node_modules" \
  "$root/usr/lib/systemd/system" "$root/etc/kithra-server" "$root/usr/share/doc/kithra-server"

cp -r cloud/dist/server cloud/dist/functions "$lib/dist/"
rm -f "$lib/dist/functions/ai-assist/index.js" # the hosted project's entry, not used here
install -m 0644 cloud/server/*.sql "$lib/server/"
install -m 0644 cloud/migrations/*.sql "$lib/migrations/"
install -m 0644 cloud/package.json "$lib/"
# The runtime dependencies and theirs, as npm resolved them for the repository.
(cd cloud && npm ls --omit=dev --all --parseable) | tail -n +2 | while read -r dir; do
  rel=${dir#"$PWD/cloud/node_modules/"}
  mkdir -p "$lib/node_modules/$(dirname "$rel")"
  cp -r "$dir" "$lib/node_modules/$rel"
done
# Only what runs: no nested copies of tests, docs, type declarations or source maps.
find "$lib/node_modules" \( -name '*.d.ts' -o -name '*.d.mts' -o -name '*.d.cts' -o -name '*.map' \
  -o -name '*.md' -o -name '*.markdown' -o -name '.*' -o -name 'tsconfig*.json' \) -type f -delete
find "$lib/node_modules" -depth -type d \( -name test -o -name tests -o -name docs -o -name example -o -name examples \) \
  -exec rm -rf {} +
find "$lib/node_modules" -type d -empty -delete

install -m 0644 packaging/server/kithra-server.service "$root/usr/lib/systemd/system/"
install -m 0644 packaging/server/server.conf "$root/etc/kithra-server/"
install -m 0644 packaging/copyright "$root/usr/share/doc/kithra-server/copyright"
sed "s/@VERSION@/$version/" packaging/server/changelog.in | gzip -9n >"$root/usr/share/doc/kithra-server/changelog.gz"
chmod 0644 "$root/usr/share/doc/kithra-server/changelog.gz"
# The README's "Host your own server" section, for the unit's Documentation= line.
awk '/^## Host your own server/{on=1} on&&/^## /&&!/^## Host your own server/{exit} on' README.md \
  >"$root/usr/share/doc/kithra-server/README.md"
for f in postinst prerm postrm; do install -m 0755 "packaging/server/$f" "$root/DEBIAN/"; done
echo /etc/kithra-server/server.conf >"$root/DEBIAN/conffiles"
find "$root" -type d -exec chmod 0755 {} +
find "$lib" -type f -exec chmod 0644 {} +

size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
cat >"$root/DEBIAN/control" <<CONTROL
Package: kithra-server
Version: $version
Architecture: all
Maintainer: Kithra developers <kithra@brenmoor.com>
Installed-Size: $size
Depends: nodejs (>= 20), adduser
Recommends: postgresql (>= 15)
Section: net
Priority: optional
Description: sync server for Kithra, to host yourself
 The server that Kithra's desktop app and browser edition sign in to and
 synchronise contacts through: accounts with e-mailed confirmation links
 and reset codes, the synchronised tables with per-account access rules, a
 change feed and the assistant function. It runs as a systemd service on
 a PostgreSQL database of your own and sends mail through your SMTP server.
CONTROL

dpkg-deb --root-owner-group -Zxz --build "$root" "$out" >/dev/null
lintian --fail-on error,warning "$out"
echo "$out"

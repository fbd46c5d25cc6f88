#!/usr/bin/env bash
# Installs the build into a scratch prefix and runs the installed kestrin
# there: it must find its libraries and its definitions without the build tree.
# Usage: install_check.sh BUILD_DIR
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/kestrin share/kestrin/dtd/partwise.dtd share/kestrin/dtd/timewise.dtd share/kestrin/dtd/score.mod \
         share/kestrin/dtd/timepart.xsl; do
  [ -e "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
ls "$prefix"/lib*/libtrelmont.so "$prefix"/lib*/libvannoway.so >/dev/null
cd "$prefix"
export XDG_CONFIG_HOME="$prefix/config" XDG_STATE_HOME="$prefix/state"
printf 'KestrinHostDocument 1\nversion 2004\n' > empty.doc
"$prefix/bin/kestrin" --version
"$prefix/bin/kestrin" menu empty.doc | grep -q "Quavrel Import...	Read a Quavrel File	enabled"
echo "installed kestrin runs"

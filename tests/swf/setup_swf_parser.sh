#!/bin/sh
# Installs the pinned swf-parser into the build folder once. Without npm or
# network the tests that need it skip.
dir="$1"
[ -f "$dir/node_modules/swf-parser/package.json" ] && exit 0
command -v npm >/dev/null 2>&1 || exit 0
mkdir -p "$dir"
timeout 180 npm install --prefix "$dir" --no-audit --no-fund --silent swf-parser@0.14.1 >/dev/null 2>&1 || true
exit 0

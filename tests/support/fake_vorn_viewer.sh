#!/bin/sh
# Stands in for Vorn's report viewer in the tests: writes the arguments it was
# given, one per line, to viewer_args.txt beside itself (whole file at once).
out="$(dirname "$0")/viewer_args.txt"
: > "$out.tmp"
for a in "$@"; do printf '%s\n' "$a" >> "$out.tmp"; done
mv "$out.tmp" "$out"

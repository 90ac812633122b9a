#!/usr/bin/env bash
# A quick look at the include lines as written, before anything is built: a
# source file includes files of its own layer or of a lower one, never of a
# higher one (the layers of tools/layers.txt), nor a door header its layer
# may not open. Reads "..." and <...> includes, resolves relative ones, in
# .cpp, .h, .hpp and .inc files. An include made
# through a macro only the compiler sees: tools/check_layer_deps.py, over the
# compiler's own dependency lists, is the authority. Prints each upward
# include as "file:line: ..." and fails; prints nothing and succeeds when
# there is none. Usage: tools/check_layers.sh [source root]
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="${1:-$HERE/..}"
cd "$ROOT"
LAYERS="$(grep -v -e '^[[:space:]]*#' -e '^[[:space:]]*door[[:space:]]' "$HERE/layers.txt")"
DOORS="$(grep -e '^[[:space:]]*door[[:space:]]' "$HERE/layers.txt" || true)"

folders=()
for d in $(awk '{ for (i = 3; i <= NF; i++) { sub(/\/.*/, "", $i); print $i } }' <<<"$LAYERS" | sort -u); do
    [ -d "$d" ] && folders+=("$d")
done
[ ${#folders[@]} -gt 0 ] || exit 0
{ grep -rnE --include='*.cpp' --include='*.h' --include='*.hpp' --include='*.inc' \
      '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "${folders[@]}" || true; } |
awk -v layers="$LAYERS" -v doors="$DOORS" '
BEGIN {
    n = split(layers, lines, "\n")
    top = 0
    for (i = 1; i <= n; i++) {
        c = split(lines[i], f, " ")
        for (j = 3; j <= c; j++) { rank[f[j]] = f[1]; name[f[j]] = f[2] }
        if (c >= 3 && f[1] + 0 > top) top = f[1] + 0
    }
    n = split(doors, lines, "\n")
    for (i = 1; i <= n; i++)
        if (split(lines[i], f, " ") == 3) door[f[2]] = f[3] + 0
}
# The layer of a path: its longest listed prefix.
function layer(path,    p, best) {
    best = ""
    for (p in rank)
        if (index(path, p) == 1 && length(p) > length(best))
            best = p
    return best
}
# "a/b/../c/./d" -> "a/c/d"
function normal(path,    parts, n, i, out, k) {
    n = split(path, parts, "/"); k = 0
    for (i = 1; i <= n; i++) {
        if (parts[i] == "" || parts[i] == ".") continue
        if (parts[i] == "..") { if (k > 0) k--; continue }
        out[++k] = parts[i]
    }
    path = ""
    for (i = 1; i <= k; i++) path = path (i > 1 ? "/" : "") out[i]
    return path
}
{
    # file:line:#include "dir/file.h"  or  <dir/file.h>
    file = $0; sub(/:.*/, "", file)
    rest = substr($0, length(file) + 2)
    line = rest; sub(/:.*/, "", line)
    target = rest; sub(/^[^"<]*["<]/, "", target); sub(/[">].*/, "", target)
    # A relative include is read from the including file'"'"'s folder.
    dir = file; sub(/[^\/]*$/, "", dir)
    if (target ~ /^\.\.?\//)
        target = normal(dir target)
    from = layer(file); to = layer(target)
    if (from == "" || to == "")
        next
    if (rank[to] + 0 > rank[from] + 0) {
        printf "%s:%s: includes %s (%s sits above %s)\n", file, line, target, name[to], name[from]
        bad = 1
    }
    else if ((target in door) && rank[from] + 0 > door[target] && rank[from] + 0 < top) {
        printf "%s:%s: includes %s (a door %s may not open)\n", file, line, target, name[from]
        bad = 1
    }
}
END { exit bad }
'

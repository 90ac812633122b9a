#!/usr/bin/env bash
# Keeps the layering the README's folder map draws: a source file includes
# files of its own layer or of a lower one, never of a higher one. Prints each
# upward include as "file:line: ..." and fails; prints nothing and succeeds
# when there is none. Usage: tools/check_layers.sh [source root]
set -euo pipefail
ROOT="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
cd "$ROOT"

# The layers from the bottom up: a rank, a name, the folders (ending in "/")
# and files it holds. The longest matching path decides, so a room can sit in
# another layer than its folder (reports/agenda/ with the reports). Core's
# rooms are layers of their own inside core/.
LAYERS='
0  platform   platform/ schema/
1  controls   core/controls/
2  services   core/services/
3  futil      core/futil/
4  shell      core/shell/
5  family     core/family/
6  users      core/users/
7  recados    core/recados/
10 printing   printing/models/ printing/designer/ printing/preview/ printing/dmimpressao.h printing/dmimpressao.cpp
11 clinical   clinical/
12 patients   patients/
13 agenda     agenda/
14 reports    reports/receipts/ reports/relatorios/ reports/agenda/
20 app        app/
'

# Upward includes not undone yet, each with its reason: "file included".
KNOWN='
'

folders=()
for d in platform schema core patients clinical agenda documents app; do
    [ -d "$d" ] && folders+=("$d")
done
[ ${#folders[@]} -gt 0 ] || exit 0
{ grep -rnE --include='*.cpp' --include='*.h' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "${folders[@]}" || true; } |
awk -v layers="$LAYERS" -v known="$KNOWN" '
BEGIN {
    n = split(layers, lines, "\n")
    for (i = 1; i <= n; i++) {
        c = split(lines[i], f, " ")
        for (j = 3; j <= c; j++) { rank[f[j]] = f[1]; name[f[j]] = f[2] }
    }
    n = split(known, lines, "\n")
    for (i = 1; i <= n; i++)
        if (split(lines[i], f, " ") == 2)
            allowed[f[1] " " f[2]] = 1
}
# The layer of a path: its longest listed prefix.
function layer(path,    p, best) {
    best = ""
    for (p in rank)
        if (index(path, p) == 1 && length(p) > length(best))
            best = p
    return best
}
{
    # file:line:#include "dir/file.h"
    file = $0; sub(/:.*/, "", file)
    rest = substr($0, length(file) + 2)
    line = rest; sub(/:.*/, "", line)
    target = rest; sub(/^[^"]*"/, "", target); sub(/".*/, "", target)
    from = layer(file); to = layer(target)
    if (from == "" || to == "")
        next
    if (rank[to] + 0 > rank[from] + 0 && !((file " " target) in allowed)) {
        printf "%s:%s: includes %s (%s sits above %s)\n", file, line, target, name[to], name[from]
        bad = 1
    }
}
END { exit bad }
'

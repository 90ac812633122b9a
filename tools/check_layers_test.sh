#!/usr/bin/env bash
# The layering check fails on an upward include and names it, and passes once
# it is gone: run on a small tree of its own. Usage: tools/check_layers_test.sh
set -uo pipefail
CHECK="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/check_layers.sh"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/patients" "$tree/agenda/impressao" "$tree/core/futil" "$tree/core/shell"
# Downward: allowed.
printf '#include "patients/p.h"\n#include "core/futil/futil.h"\n' > "$tree/agenda/a.cpp"
printf '#include "agenda/a.h"\n' > "$tree/agenda/impressao/i.cpp"
# Upward: the agenda printouts sit with the reports, above the agenda; the
# main window above the utility service.
printf '// the patient form\n#include "reports/agenda/i.h"\n' > "$tree/patients/p.cpp"
printf '#include "core/shell/principal.h"\n' > "$tree/core/futil/f.cpp"

fail() { echo "FAIL: $*"; exit 1; }
out="$("$CHECK" "$tree")" && fail "an upward include passed"
expected='patients/p.cpp:2: includes reports/agenda/i.h (reports sits above patients)
core/futil/f.cpp:1: includes core/shell/principal.h (shell sits above futil)'
[ "$(sort <<<"$out")" = "$(sort <<<"$expected")" ] || fail "unexpected report:
$out"
rm "$tree/patients/p.cpp" "$tree/core/futil/f.cpp"
out="$("$CHECK" "$tree")" || fail "downward includes refused:
$out"
echo "ok"

#!/usr/bin/env bash
# The text check of the layering fails on an upward include written as a path
# from the root, a relative path or in angle brackets, in .cpp, .h, .hpp and
# .inc files and in a file directly under core/, names each, and passes once
# they are gone: run on a small tree of its own.
# Usage: tools/check_layers_test.sh
set -uo pipefail
CHECK="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/check_layers.sh"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/patients" "$tree/agenda" "$tree/reports/agenda" "$tree/core/futil" "$tree/core/shell" "$tree/printing"
# Downward: allowed.
printf '#include "patients/p.h"\n#include <core/futil/futil.h>\n' > "$tree/agenda/a.cpp"
printf '#include "agenda/a.h"\n#include "../../printing/m.h"\n' > "$tree/reports/agenda/i.cpp"
# Upward: the agenda printouts sit with the reports, above the patients; the
# main window above the utility service; printing below the agenda.
printf '// the patient form\n#include "reports/agenda/i.h"\n' > "$tree/patients/p.cpp"
printf '#include "core/shell/principal.h"\n' > "$tree/core/futil/f.cpp"
printf '#include <reports/agenda/i.h>\n' > "$tree/patients/angulos.h"
printf '#include "../reports/agenda/i.h"\n' > "$tree/agenda/relativo.hpp"
printf '#  include "agenda/a.h"\n' > "$tree/printing/m.inc"
printf '#include "printing/m.h"\n' > "$tree/core/direto.cpp"
# The main window's header: a door the core and app/ open, a screen not.
mkdir -p "$tree/app" "$tree/core/users"
printf '#include "core/shell/principal.h"\n' > "$tree/app/liga.cpp"
printf '#include "core/shell/principal.h"\n' > "$tree/core/users/u.cpp"
printf '#include "../core/shell/principal.h"\n' > "$tree/agenda/janela.cpp"
upward="patients/p.cpp core/futil/f.cpp patients/angulos.h agenda/relativo.hpp printing/m.inc core/direto.cpp agenda/janela.cpp"

fail() { echo "FAIL: $*"; exit 1; }
out="$("$CHECK" "$tree")" && fail "an upward include passed"
expected='agenda/janela.cpp:1: includes core/shell/principal.h (a door agenda may not open)
agenda/relativo.hpp:1: includes reports/agenda/i.h (reports sits above agenda)
core/direto.cpp:1: includes printing/m.h (printing sits above core)
core/futil/f.cpp:1: includes core/shell/principal.h (shell sits above futil)
patients/angulos.h:1: includes reports/agenda/i.h (reports sits above patients)
patients/p.cpp:2: includes reports/agenda/i.h (reports sits above patients)
printing/m.inc:1: includes agenda/a.h (agenda sits above printing)'
[ "$(sort <<<"$out")" = "$expected" ] || fail "unexpected report:
$out"
(cd "$tree" && rm $upward)
out="$("$CHECK" "$tree")" || fail "downward includes refused:
$out"
echo "ok"

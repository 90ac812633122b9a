#!/usr/bin/env bash
# The dependency check fails on an upward include however it is written (a
# relative path, angle brackets, a macro, a .hpp or .inc file, a file directly
# under core/), names each, and passes on downward ones: small files compiled
# by the compiler into real dependency lists, through Ninja as the build does
# and through plain .d files. Usage: tools/check_layer_deps_test.sh
set -uo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
CHECK="$HERE/check_layer_deps.py"
CXX="${CXX:-c++}"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

mkdir -p "$tree/core/futil" "$tree/core/shell" "$tree/printing" \
         "$tree/patients" "$tree/agenda" "$tree/reports/agenda" "$tree/app" "$tree/tests"
for h in core/futil/futil.h core/shell/principal.h printing/modelo.h patients/paciente.h \
         agenda/dia.h reports/agenda/impressao.h app/telas.h; do
    echo "// $h" > "$tree/$h"
done
# Downward, and a test that may include anything: no report.
printf '#include "patients/paciente.h"\n#include "core/futil/futil.h"\n' > "$tree/agenda/dia.cpp"
printf '#include "agenda/dia.h"\n#include "printing/modelo.h"\n' > "$tree/reports/agenda/impressao.cpp"
printf '#include "app/telas.h"\n' > "$tree/tests/test_telas.cpp"
# Upward, each written another way.
printf '#include "../reports/agenda/impressao.h"\n' > "$tree/patients/relativo.cpp"
printf '#include <reports/agenda/impressao.h>\n' > "$tree/patients/angulos.cpp"
printf '#define TELAS "app/telas.h"\n#include TELAS\n' > "$tree/agenda/macro.cpp"
printf '#include "agenda/dia.h"\n' > "$tree/printing/agenda.hpp"
printf '#include "printing/agenda.hpp"\n' > "$tree/printing/hpp.cpp"
printf '#include "reports/agenda/impressao.h"\n' > "$tree/agenda/impressao.inc"
printf '#include "agenda/impressao.inc"\n' > "$tree/agenda/inc.cpp"
printf '#include "printing/modelo.h"\n' > "$tree/core/direto.cpp"
printf '#include "core/shell/principal.h"\n' > "$tree/core/futil/futil.cpp"
# The main window's header: a door the core and app/ open, a screen not
# (not even through a header of its own).
printf '#include "core/shell/principal.h"\n' > "$tree/app/liga.cpp"
printf '#include "core/shell/principal.h"\n' > "$tree/core/direto_shell.cpp"
printf '#include "core/shell/principal.h"\n' > "$tree/agenda/janela.h"
printf '#include "agenda/janela.h"\n' > "$tree/agenda/janela.cpp"
expected='agenda/inc.cpp: includes reports/agenda/impressao.h (reports sits above agenda)
agenda/janela.cpp: includes core/shell/principal.h (a door agenda may not open)
agenda/macro.cpp: includes app/telas.h (app sits above agenda)
core/direto.cpp: includes printing/modelo.h (printing sits above core)
core/futil/futil.cpp: includes core/shell/principal.h (shell sits above futil)
patients/angulos.cpp: includes reports/agenda/impressao.h (reports sits above patients)
patients/relativo.cpp: includes reports/agenda/impressao.h (reports sits above patients)
printing/hpp.cpp: includes agenda/dia.h (agenda sits above printing)'
upward="patients/relativo.cpp patients/angulos.cpp agenda/macro.cpp printing/hpp.cpp agenda/inc.cpp core/direto.cpp core/futil/futil.cpp agenda/janela.cpp"
sources="$(cd "$tree" && find . -name '*.cpp' | sed 's|^\./||' | sort)"

# Through Ninja, as the build records them (paths relative to the build folder).
ninja_build() {
    local build="$tree/build-ninja" s
    rm -rf "$build"; mkdir -p "$build"
    {
        echo "rule cxx"
        echo "  command = $CXX -I.. -MD -MF \$out.d -c \$in -o \$out"
        echo "  depfile = \$out.d"
        echo "  deps = gcc"
        for s in $sources; do echo "build ${s//\//_}.o: cxx ../$s"; done
    } > "$build/build.ninja"
    ninja -C "$build" >/dev/null || fail "the fixture did not compile"
    echo "$build"
}
# Through .d files beside the objects (absolute paths).
make_build() {
    local build="$tree/build-make" s
    rm -rf "$build"; mkdir -p "$build"
    for s in $sources; do
        "$CXX" -I"$tree" -MD -MF "$build/${s//\//_}.o.d" -c "$tree/$s" -o "$build/${s//\//_}.o" ||
            fail "the fixture did not compile"
    done
    echo "$build"
}

for kind in ninja make; do
    build="$(${kind}_build)" || exit 1
    out="$(python3 "$CHECK" "$tree" "$build")" && fail "$kind: an upward include passed"
    [ "$out" = "$expected" ] || fail "$kind: unexpected report:
$out"
done

# Once the upward includes are gone the check passes.
(cd "$tree" && rm $upward)
sources="$(cd "$tree" && find . -name '*.cpp' | sed 's|^\./||' | sort)"
for kind in ninja make; do
    build="$(${kind}_build)" || exit 1
    out="$(python3 "$CHECK" "$tree" "$build")" || fail "$kind: downward includes refused:
$out"
done

# A build folder with no dependency list never passes.
mkdir -p "$tree/build-empty"
python3 "$CHECK" "$tree" "$tree/build-empty" >/dev/null && fail "an unbuilt tree passed"
echo "ok"

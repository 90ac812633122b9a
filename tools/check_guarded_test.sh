#!/usr/bin/env bash
# The check of guarded handlers names a connection to a Qt signal whose
# handler runs bare, and passes once it is guarded: run on a small tree of its
# own. Usage: tools/check_guarded_test.sh
set -uo pipefail
CHECK="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/check_guarded.sh"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/patients" "$tree/platform/os"
cat > "$tree/patients/p.cpp" <<'CPP'
void f()
{
    connect(b, &QPushButton::clicked, this, ui::guarded([this] { g(h(1, 2)); }));
    connect(t, &QTimer::timeout, this, &T::tick);
    connect(s, &TState::changed, this, &T::reload);  // our own signal
    connect(c, QOverload<int>::of(&QComboBox::activated), [this](int i) {
        g(i);
    });
    // connect(x, &QAction::triggered, this, &T::old);
}
CPP
# Below the ui layer nothing can reach the handler: not checked.
printf 'void f() { connect(n, &QSocketNotifier::activated, this, &S::read); }\n' > "$tree/platform/os/s.cpp"

fail() { echo "FAIL: $*"; exit 1; }
out="$("$CHECK" "$tree")" && fail "a bare handler passed"
expected='patients/p.cpp:4: the handler of &QTimer::timeout is not behind ui::guarded
patients/p.cpp:6: the handler of QOverload<int>::of(&QComboBox::activated) is not behind ui::guarded'
[ "$out" = "$expected" ] || fail "unexpected report:
$out"
sed -i 's/this, &T::tick/this, ui::guarded(this, \&T::tick)/; s/activated), \[this\](int i) {/activated), ui::guarded([this](int i) {/; s/^    });$/    }));/' "$tree/patients/p.cpp"
out="$("$CHECK" "$tree")" || fail "guarded handlers refused:
$out"
echo "ok"

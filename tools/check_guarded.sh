#!/usr/bin/env bash
# Keeps every handler connected to a Qt signal behind ui::guarded: Qt's own
# frames are built without exception support, so an error thrown from a slot
# must reach the program's handler before it leaves the slot. Prints each
# unguarded connection as "file:line: ..." and fails; prints nothing and
# succeeds when there is none. The layers under platform/ui cannot reach the
# handler: they pass their events to callbacks that the layers above guard.
# Usage: tools/check_guarded.sh [source root]
set -euo pipefail
ROOT="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
cd "$ROOT"
files=$(find agenda app clinical core patients platform/ui printing reports -name '*.cpp' 2>/dev/null | sort || true)
[ -n "$files" ] || exit 0
# shellcheck disable=SC2086
perl -0777 -ne '
    my $text = $_;
    my $bad = 0;
    # connect( sender, signal, [context,] handler ) with balanced parentheses.
    while ($text =~ /(?<![\w:])(?:QObject::)?connect(\((?:[^()]++|(?1))*\))/g) {
        my ($args, $at) = ($1, $-[0]);
        my $line = 1 + (substr($text, 0, $at) =~ tr/\n//);
        my $start = rindex($text, "\n", $at) + 1;
        next if substr($text, $start, $at - $start) =~ m{^\s*//};
        $args = substr($args, 1, -1);
        # Split at the commas outside any bracket.
        my (@parts, $depth, $cur);
        ($depth, $cur) = (0, "");
        for my $c (split //, $args) {
            $depth++ if $c =~ /[\(\[\{]/;
            $depth-- if $c =~ /[\)\]\}]/;
            if ($c eq "," && $depth == 0) { push @parts, $cur; $cur = ""; } else { $cur .= $c; }
        }
        push @parts, $cur;
        next unless @parts == 3 || @parts == 4;
        s/^\s+|\s+$//g for @parts;
        next unless $parts[1] =~ /^(?:(?:qOverload<[^>]*>|QOverload<[^>]*>::of)\()?&(?:Q[A-Z]\w*|capture::Source)::\w+\)?$/;
        next if $parts[-1] =~ /^ui::guarded\(/ || $parts[-1] =~ /::deleteLater$/;
        print "$ARGV:$line: the handler of $parts[1] is not behind ui::guarded\n";
        $bad = 1;
    }
    $main::failed ||= $bad;
    END { exit($main::failed ? 1 : 0) }
' $files

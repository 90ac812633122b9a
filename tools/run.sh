#!/usr/bin/env bash
# Installs what is needed, builds, makes the demo practice (embedded database
# and config.ini) when missing, and starts the program.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_packages
build -DSALVORA_TESTS=OFF

APP="$BUILD/app"
DATA="${SALVORA_DATA:-$ROOT/run/dados}"
mkdir -p "$DATA" "$DATA/fluxograma"
if [ ! -f "$DATA/base.fdb" ]; then
  "$BUILD/schema/salvora-mkdb" "$DATA/base.fdb"
fi
if [ ! -f "$APP/config.ini" ]; then
  # Line 1: the database; line 2: the flow-sheet copy folder; line 3: the
  # shared data folder, ending with a separator.
  printf '%s\n%s\n%s\n' "$DATA/base.fdb" "$DATA/fluxograma/" "$DATA/" > "$APP/config.ini"
fi
exec "$APP/salvora"

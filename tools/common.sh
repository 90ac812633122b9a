# Shared by the run and test commands: install what is missing, then build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${SALVORA_BUILD:-$ROOT/build}"

install_packages() {
  local wanted missing=() p
  local -A installed=()
  mapfile -t wanted < <(grep -v '^\s*#' "$ROOT/tools/packages.txt" | sed '/^\s*$/d')
  # One question to the package database for the whole list; a package it
  # does not know is missing (the query then fails, which is expected).
  while read -r p; do
    installed["$p"]=1
  done < <(dpkg-query -W -f='${Package} ${Status}\n' "${wanted[@]}" 2>/dev/null |
           awk '$3 == "ok" && $4 == "installed" { print $1 }' || true)
  for p in "${wanted[@]}"; do
    [ -n "${installed[$p]:-}" ] || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# The build folder was configured by CMake for this source tree with these
# options (-DNAME=VALUE each), as its cache says.
configured_with() {
  local cache="$BUILD/CMakeCache.txt" opt kv name
  [ -f "$BUILD/build.ninja" ] && [ -f "$cache" ] || return 1
  for opt in -DCMAKE_HOME_DIRECTORY="$ROOT" -DCMAKE_GENERATOR=Ninja "$@"; do
    case "$opt" in
      -D*=*) kv="${opt#-D}" ;;
      *) return 1 ;;
    esac
    name="${kv%%=*}"
    awk -v k="${name%%:*}" -v v="${kv#*=}" '
      { i = index($0, "="); n = substr($0, 1, i - 1); sub(/:.*/, "", n) }
      i > 0 && n == k && substr($0, i + 1) == v { found = 1 }
      END { exit !found }' "$cache" || return 1
  done
}

build() {
  # Configured only when needed: a folder already configured with the same
  # options goes straight to the build, which configures again by itself
  # when a CMakeLists.txt changed.
  if ! configured_with -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  fi
  cmake --build "$BUILD" -j "$(nproc)"
}

# Shared by ./run and ./test: install what is missing, then configure and build into build/.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD="$ROOT/build"

# A line on what the script is doing now.
say() { echo "== $*"; }

# ensure_packages [LIST]: installs the packages of LIST (tools/packages.txt by default).
ensure_packages() {
  local list=${1:-$ROOT/tools/packages.txt}
  local missing=()
  while read -r pkg; do
    [[ -z "$pkg" || "$pkg" == \#* ]] && continue
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done < "$list"
  if ((${#missing[@]})); then
    say "Installing: ${missing[*]}"
    local sudo=""
    [[ $(id -u) -ne 0 ]] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# Optimised, with line tables only: a crash's backtrace still names files and lines, and the
# build is a quarter quicker than with full debugging information. (A folder configured by
# hand can ask for -g.)
BUILD_TYPE_FLAGS=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")

configure() {
  if [[ ! -f "$BUILD/build.ninja" ]]; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja "${BUILD_TYPE_FLAGS[@]}"
  fi
}

# Everything, tests included.
build_all() {
  configure
  cmake --build "$BUILD" -j "$(nproc)"
}

# Only the programs a user runs: the tool, the command-line tool and the simulator (and any
# further targets named).
build_programs() {
  configure
  cmake --build "$BUILD" -j "$(nproc)" --target kelvanta kelvanta-cli kelvanta-cli-plot kelvanta-sim "$@"
}

# timed_build COMMAND...: runs a build and says how long it took.
timed_build() {
  local start=$SECONDS
  "$@"
  local took=$((SECONDS - start))
  say "Build done in $((took / 60)) min $((took % 60)) s"
}

# The sanitizer pass: AddressSanitizer and UndefinedBehaviorSanitizer, in build-sanitize/, for
# what the tests run (test programs, corpus replays, kelvanta-sim, kelvanta); not benchmarks.
# gcc's "undefined" leaves out float-cast-overflow (a NaN or too large a number converted to an
# integer), so it is asked for by name.
SANITIZE_BUILD="$ROOT/build-sanitize"
SANITIZE_FLAGS="-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=undefined,float-cast-overflow -fno-omit-frame-pointer"

build_sanitized() {
  # Configured again when the flags have changed since the folder was made.
  if [[ ! -f "$SANITIZE_BUILD/build.ninja" ]] || ! grep -qxF "CMAKE_CXX_FLAGS:STRING=$SANITIZE_FLAGS" "$SANITIZE_BUILD/CMakeCache.txt"; then
    cmake -S "$ROOT" -B "$SANITIZE_BUILD" -G Ninja "${BUILD_TYPE_FLAGS[@]}" -DCMAKE_CXX_FLAGS="$SANITIZE_FLAGS"
  fi
  # Brought up to date first, so that test programs added since the last configure are listed.
  ninja -C "$SANITIZE_BUILD" build.ninja >/dev/null
  local targets
  targets=$(ninja -C "$SANITIZE_BUILD" -t targets all | sed -n 's/^\([A-Za-z0-9_-]*\(_tests\|_replay\)\): phony$/\1/p' | grep -v '^cmake_')
  cmake --build "$SANITIZE_BUILD" -j "$(nproc)" --target $targets kelvanta-sim kelvanta
}

sanitizer_environment() {
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:suppressions=$ROOT/tools/sanitizer/asan.supp"
  export LSAN_OPTIONS="suppressions=$ROOT/tools/sanitizer/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
}

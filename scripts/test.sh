#!/usr/bin/env bash
# Builds and runs the whole test suite. Installs what it needs first.
#   FERROVANE_SANITIZE=address,undefined scripts/test.sh   sanitizer build in build-<name>/
#   scripts/test.sh -L threaded                             extra arguments go to ctest
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"

sanitize=${FERROVANE_SANITIZE:-}
build="$root/build"
if [ -n "$sanitize" ]; then
  build="$root/build-${sanitize//,/-}"
fi
werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi

cmake -S "$root" -B "$build" -G Ninja -DFERROVANE_WERROR=$werror \
  -DFERROVANE_SANITIZE="$sanitize" >/dev/null
cmake --build "$build"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
jobs=$(nproc 2>/dev/null || echo 2)
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs" "$@"

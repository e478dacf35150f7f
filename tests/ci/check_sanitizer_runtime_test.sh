#!/usr/bin/env bash
# The runtime check that test.sh makes before it compiles: it passes with the machine's clang,
# and with a compiler whose runtime folder lacks the runtimes it fails and names the package.
set -euo pipefail
check=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

CXX=clang++ "$check"

# A compiler as clang 15 answers the two queries, with an empty runtime folder.
mkdir "$scratch/lib"
cat > "$scratch/fake-clang++" <<FAKE
#!/bin/sh
case "\$1" in
  -print-runtime-dir) echo "$scratch/lib" ;;
  -dumpversion) echo 15.0.7 ;;
esac
FAKE
chmod +x "$scratch/fake-clang++"
if CXX="$scratch/fake-clang++" "$check" 2> "$scratch/err"; then
  echo "FAIL: the check passed without the runtimes"
  exit 1
fi
grep -q "libclang-rt-15-dev" "$scratch/err" || { echo "FAIL: the package is not named:"; cat "$scratch/err"; exit 1; }

# With the runtimes in place the same compiler passes.
touch "$scratch/lib/libclang_rt.asan-$(uname -m).so" "$scratch/lib/libclang_rt.fuzzer-$(uname -m).a"
CXX="$scratch/fake-clang++" "$check"
echo "PASS"

#!/usr/bin/env bash
# examples_check.sh PREFIX SOURCE_DIR VERSION
# Builds, runs and checks every program of examples/ against the package
# installed in PREFIX, as their reader would: from the copy installed with
# it, PREFIX/share/doc/tolvaris/examples (install_check.sh holds it to the
# source tree's):
#   - keys.c built with pkg-config (run through its run path, and through
#     LD_LIBRARY_PATH) and with the CMake package (find_package(tolvaris));
#   - outside_signer.c and encrypt.c the same ways (through the run path);
#     outside_signer given the add-on folder that pkg-config names, and
#     through TOLVARIS_ADDON_DIR, and failing (exit 1, AddModule's message
#     on stderr) when the add-on in the folder does not load;
#   - Wallet.java compiled against the installed jar, with javac and the
#     jar that pkg-config names, and as the CMake project's jar;
#   - session.sh with the installed tolvaris-run, given the prefix (the
#     add-ons in its lib/, as the README runs it) and found on PATH (the
#     add-ons in TOLVARIS_ADDON_DIR).
# The outputs are compared with tests/scripts/examples/*.out whole; the
# one run with a fresh mnemonic is checked for its shape.
set -uo pipefail
prefix=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
version=$3
expected=$src/tests/scripts/examples
examples=$prefix/share/doc/tolvaris/examples
[ -d "$examples" ] || { echo "no share/doc/tolvaris/examples in $prefix"; exit 1; }
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
failures=0

fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# Compares a program's output with the expected file (@VERSION@ replaced).
same() {
  local what=$1 file=$2 got=$3
  local want
  want=$(sed "s/@VERSION@/$version/g" "$expected/$file")
  if [ "$got" != "$want" ]; then
    fail "$what: output differs from $file"
    diff <(echo "$want") <(echo "$got") | head -n 20
  fi
}

lib=$(find "$prefix" -name 'libtolvaris.so.1' -print -quit)
[ -n "$lib" ] || { echo "no libtolvaris.so.1 in $prefix"; exit 1; }
libdir=$(dirname "$lib")
export PKG_CONFIG_PATH=$libdir/pkgconfig
mnemonic="abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about"

# Builds examples/NAME.c into $top/NAME with pkg-config, as the comment at
# the top of each C example shows.
build_c() {
  # shellcheck disable=SC2046
  cc -std=c99 -Wall -Wextra -Werror -pedantic -o "$top/$1" "$examples/$1.c" \
    $(pkg-config --cflags --libs tolvaris) -Wl,-rpath,"$(pkg-config --variable=libdir tolvaris)"
}

# keys.c with pkg-config.
if build_c keys; then
  same "keys (pkg-config)" keys.out "$("$top/keys" "$mnemonic" 2>&1)"
  # A fresh mnemonic: twelve words that the program takes back.
  out=$("$top/keys" 2>&1)
  words=$(sed -n 's/^mnemonic: //p' <<<"$out")
  [ "$(wc -w <<<"$words")" -eq 12 ] || fail "keys: a new mnemonic of $(wc -w <<<"$words") words"
  [ "$(grep -c '^  verified$' <<<"$out")" -eq 2 ] || fail "keys: a new mnemonic: $out"
  again=$("$top/keys" "$words" 2>&1) || fail "keys: the new mnemonic is refused: $again"
  [ "$(tail -n +2 <<<"$out")" = "$(tail -n +2 <<<"$again")" ] || fail "keys: the new mnemonic gives other keys"
else
  fail "keys.c does not build with pkg-config"
fi
# shellcheck disable=SC2046
if cc -std=c99 -o "$top/keys-plain" "$examples/keys.c" $(pkg-config --cflags --libs tolvaris); then
  same "keys (LD_LIBRARY_PATH)" keys.out "$(LD_LIBRARY_PATH=$libdir "$top/keys-plain" "$mnemonic" 2>&1)"
else
  fail "keys.c does not build with pkg-config (no run path)"
fi

# outside_signer.c and encrypt.c with pkg-config.
addondir=$(pkg-config --variable=addondir tolvaris)
if build_c outside_signer; then
  same "outside_signer (pkg-config)" outside_signer.out "$("$top/outside_signer" "$addondir" 2>&1)"
  # An add-on that does not load (a folder that lacks it would not do: the
  # library search would find the installed one): AddModule fails, and the
  # program says so and exits with 1.
  mkdir -p "$top/broken" && : >"$top/broken/quenmod-btc.so"
  out=$("$top/outside_signer" "$top/broken" 2>&1)
  rc=$?
  if [ "$rc" -ne 1 ] || ! grep -q "^request failed with code 1203: module_lib_load_error" <<<"$out"; then
    fail "outside_signer with an add-on that does not load: exit $rc: $out"
  fi
else
  fail "outside_signer.c does not build with pkg-config"
fi
if build_c encrypt; then
  same "encrypt (pkg-config)" encrypt.out "$("$top/encrypt" 2>&1)"
else
  fail "encrypt.c does not build with pkg-config"
fi

# Wallet.java with javac and the jar pkg-config names.
jar=$(pkg-config --variable=jar tolvaris)
[ -f "$jar" ] || fail "pkg-config names no installed jar: $jar"
mkdir -p "$top/classes"
if javac -Xlint:all -Werror --release 17 -cp "$jar" -d "$top/classes" "$examples/Wallet.java"; then
  same "Wallet (javac)" wallet.out "$(java -cp "$jar:$top/classes" -Djava.library.path="$libdir" Wallet 2>&1)"
else
  fail "Wallet.java does not compile against the installed jar"
fi

# The CMake project of examples/: the C programs and the wallet jar.
if cmake -S "$examples" -B "$top/cmake" -DCMAKE_PREFIX_PATH="$prefix" >"$top/cmake.log" 2>&1 &&
    cmake --build "$top/cmake" >>"$top/cmake.log" 2>&1; then
  same "keys (find_package)" keys.out "$("$top/cmake/keys" "$mnemonic" 2>&1)"
  same "outside_signer (find_package, TOLVARIS_ADDON_DIR)" outside_signer.out \
    "$(TOLVARIS_ADDON_DIR=$addondir "$top/cmake/outside_signer" 2>&1)"
  same "encrypt (find_package)" encrypt.out "$("$top/cmake/encrypt" 2>&1)"
  if [ -f "$top/cmake/wallet.jar" ]; then
    same "Wallet (find_package)" wallet.out \
      "$(java -cp "$top/cmake/wallet.jar:$jar" -Djava.library.path="$libdir" Wallet 2>&1)"
  else
    fail "the examples' CMake project made no wallet.jar"
  fi
else
  fail "the examples' CMake project does not build: $(tail -n 20 "$top/cmake.log")"
fi

# The shell session: given the prefix, the add-ons in the default folder;
# with tolvaris-run found on PATH, the add-ons in TOLVARIS_ADDON_DIR.
same "session.sh PREFIX" session.out "$(env -u TOLVARIS_ADDON_DIR bash "$examples/session.sh" "$prefix" 2>&1)"
same "session.sh (PATH)" session.out \
  "$(PATH=$prefix/bin:$PATH TOLVARIS_ADDON_DIR=$libdir bash "$examples/session.sh" 2>&1)"

if [ "$failures" -ne 0 ]; then
  echo "examples: $failures failed"
  exit 1
fi
echo "examples: ok"

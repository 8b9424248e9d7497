#!/usr/bin/env bash
# install_check.sh BUILD_DIR SOURCE_DIR PREFIX
# Checks the package that BUILD_DIR installed into PREFIX: nothing written
# outside the prefix, the library's SONAME, no build path and no empty entry
# in the run path of any installed binary, each installed header compiling
# on its own as C99 and as C++, the documents (README.md, CONTRIBUTING.md,
# every docs/*.md and the Javadoc, whose links to one another land on the
# installed copies) and
# the programs of examples/ in share/doc/tolvaris, the installed
# tolvaris-run naming the installed reference wherever the tree lies, and
# loading an installed add-on. (The installed examples built against the
# package, with pkg-config and with find_package(tolvaris), and run, are the
# examples' test.)
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
prefix=$(cd "$3" && pwd)
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT

fail() { echo "install check: $*" >&2; exit 1; }

while read -r path; do
  case "$path" in "$prefix"/*) ;; *) fail "installed outside the prefix: $path" ;; esac
done <"$build/install_manifest.txt"

lib=$(find "$prefix" -name 'libtolvaris.so.1' -print -quit)
[ -n "$lib" ] || fail "no libtolvaris.so.1"
libdir=$(dirname "$lib")
readelf -d "$lib" | grep -q 'SONAME.*\[libtolvaris.so.1\]' || fail "SONAME"
for f in "$lib" "$prefix"/bin/tolvaris-run "$libdir"/quenmod-*.so; do
  if readelf -d "$f" | grep -E 'RPATH|RUNPATH' | grep -qF -e "$build" -e "$src"; then
    fail "$f names the build folder"
  fi
done
bash "$(dirname "$0")/check_runpath.sh" "$prefix" >"$top/runpath.log" ||
  fail "empty run path entry: $(grep 'empty' "$top/runpath.log" || tail -n 1 "$top/runpath.log")"

# The headers, each alone (a declaration after it, for a header of macros).
for h in "$prefix"/include/tolvaris/*.h; do
  name=tolvaris/$(basename "$h")
  printf '#include <%s>\ntypedef int after_the_header;\n' "$name" |
    cc -std=c99 -Wall -Wextra -Werror -pedantic -fsyntax-only -I"$prefix/include" -x c - ||
    fail "$name does not compile alone as C99"
  printf '#include <%s>\ntypedef int after_the_header;\n' "$name" |
    c++ -std=c++11 -Wall -Wextra -Werror -pedantic -fsyntax-only -I"$prefix/include" -x c++ - ||
    fail "$name does not compile alone as C++"
done

# The documents, as in the source tree, in one folder: the top pages' links
# to docs/<page> and the pages' links to ../<page> lead to the page beside
# them. The folder's scripts are no documents.
doc=$prefix/share/doc/tolvaris
for f in "$src"/README.md "$src"/CONTRIBUTING.md "$src"/docs/*.md; do
  name=$(basename "$f")
  [ -f "$doc/$name" ] || fail "no share/doc/tolvaris/$name"
  sed -e 's|](docs/|](|g' -e 's|](\.\./|](|g' "$f" | cmp -s - "$doc/$name" ||
    fail "share/doc/tolvaris/$name is not the source tree's with its links to docs/ and ../ made local"
done
# Every link of an installed document to a file lands on an installed file.
for page in "$doc"/*.md; do
  while read -r link; do
    [ -e "$doc/$link" ] || fail "share/doc/tolvaris/$(basename "$page") links to $link, which is not installed"
  done < <(grep -oE '\]\([^)# ]+' "$page" | sed 's/^](//' | grep -v '://' | sort -u)
done
for f in reference.md conventions.md java/index.html java/com/morvane/keystrand/JniWrapper.html; do
  [ -f "$doc/$f" ] || fail "no share/doc/tolvaris/$f"
done
scripts=$(find "$prefix/share/doc" -name '*.py')
[ -z "$scripts" ] || fail "scripts installed as documents: $scripts"
# The Javadoc links the reference and the other pages as the files beside it.
while IFS=: read -r page link; do
  [ -f "$(dirname "$page")/$link" ] || fail "${page#"$doc"/} links to $link, which is not installed there"
done < <(grep -roE 'href="[^":#]+\.md"' "$doc/java" | sed -E 's/:href="(.*)"$/:\1/')
grep -rqF 'reference.md"' "$doc/java/com/morvane/keystrand/JniWrapper.html" ||
  fail "the Javadoc of JniWrapper does not link the reference"

# The examples, as in the source tree (the test examples builds them from
# there).
[ -d "$doc/examples" ] || fail "no share/doc/tolvaris/examples"
diff -r "$src/examples" "$doc/examples" >"$top/examples.diff" ||
  fail "share/doc/tolvaris/examples differs from the source tree's examples/: $(head -n 5 "$top/examples.diff")"

# The usage names the reference of the tree the program lies in: the
# installed one, and a copied tree's own.
says_reference() {
  "$1/bin/tolvaris-run" --help | grep -qxF "  $(cd "$1" && pwd -P)/share/doc/tolvaris/reference.md"
}
says_reference "$prefix" || fail "tolvaris-run --help does not name $doc/reference.md"
cp -a "$prefix" "$top/moved"
says_reference "$top/moved" || fail "a copied tree's tolvaris-run --help does not name its own reference"

# The installed host program and an installed add-on.
out=$(printf '%s\n' \
  "{\"action\":\"AddModule\",\"args\":{\"addon\":\"sample\",\"libpath\":\"$libdir\"}}" \
  '{"action":"TestAction","addon":"sample","args":{"arg1":"a","arg2":"b"}}' | "$prefix/bin/tolvaris-run") ||
  fail "a request failed: $out"
echo "$out" | grep -q "\"libfullpath\":\"$libdir/quenmod-sample.so\"" || fail "AddModule: $out"
echo "$out" | grep -q '"retvalue1":"a=>TestAction Run1"' || fail "TestAction: $out"
echo "install check: ok"

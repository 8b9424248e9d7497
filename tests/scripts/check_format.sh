#!/usr/bin/env bash
# check_format.sh CLANG_FORMAT SOURCE_DIR
# Every C and C++ source of the tree is laid out as .clang-format says:
# lists the files clang-format would change, with the first lines it would
# change in each, and fails when there is one. The files are every C and C++
# source under SOURCE_DIR, tracked by git or not, but for what is no source
# of the tree: git's own folder, build folders (build*/ at the top, and any
# folder CMake configured or wrote: CMakeCache.txt, CMakeFiles/), npm's
# node_modules/ and the fuzz seeds (data, not sources).
set -uo pipefail
clang_format=$1
src=$(cd "$2" && pwd)
cd "$src" || exit 1
if [ ! -x "$(command -v "$clang_format")" ]; then
  echo "no clang-format to check the layout with ($clang_format); scripts/setup --test installs it"
  exit 1
fi
mapfile -t files < <(find . -type d \( -path './build*' -o -name .git -o -name node_modules -o -name CMakeFiles \
                                        -o -path ./tests/fuzz/corpus -o -exec test -e '{}/CMakeCache.txt' \; \) -prune \
                       -o -type f \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.cxx' -o -name '*.h' \
                                    -o -name '*.hh' -o -name '*.hpp' \) -print | sed 's|^\./||' | sort)
differ=0
for f in "${files[@]}"; do
  [ -f "$f" ] || continue
  if ! "$clang_format" --style=file "$f" | cmp -s - "$f"; then
    differ=$((differ + 1))
    echo "$f is not laid out as .clang-format says (clang-format -i $f):"
    "$clang_format" --style=file "$f" | diff "$f" - | head -n 8
  fi
done
echo "$("$clang_format" --version | head -n 1): ${#files[@]} files checked, $differ to format"
[ "$differ" -eq 0 ]

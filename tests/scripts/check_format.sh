#!/usr/bin/env bash
# check_format.sh CLANG_FORMAT SOURCE_DIR
# Every C and C++ source of the tree is laid out as .clang-format says:
# lists the files clang-format would change, with the first lines it would
# change in each, and fails when there is one. The files are the tracked
# ones when SOURCE_DIR is a git checkout, else every source under it (the
# fuzz seeds are data, not sources).
set -uo pipefail
clang_format=$1
src=$(cd "$2" && pwd)
cd "$src" || exit 1
if [ ! -x "$(command -v "$clang_format")" ]; then
  echo "no clang-format to check the layout with ($clang_format); scripts/setup --test installs it"
  exit 1
fi
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.c' '*.cpp' '*.h' | grep -v '^tests/fuzz/corpus/')
else
  mapfile -t files < <(find src addons include tools tests bench examples -type f \
                        \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -not -path 'tests/fuzz/corpus/*' | sort)
fi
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

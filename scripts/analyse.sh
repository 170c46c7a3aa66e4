#!/usr/bin/env bash
# The static analysers over the compile database of the release build
# (build/compile_commands.json; scripts/build.sh all writes it and the
# parser headers it needs):
#   - clang-tidy, with the checks of .clang-tidy, over each source file of
#     src/ and bench/ (the headers of src/ through them);
#   - cppcheck over the sources of src/, bench/ and tests/.
# Prints every finding and fails when there is one (CI runs it, from
# scripts/test.sh). A finding is fixed, or kept with the reason it is no
# fault: a NOLINT(check) at its line, or a line of
# scripts/cppcheck-suppressions.txt.
#
#   scripts/analyse.sh          both, on every processor
#   scripts/analyse.sh -jN      on N processes
#
# What it leaves out, to keep CI's time: the code bison and flex generate
# (build/gen: not ours to change), and the unit tests under clang-tidy (46
# files of GoogleTest macros, as long to analyse as all of src/; cppcheck
# reads them). The path-sensitive analyser (clang-analyzer-*) runs in its
# shallow mode, which follows fewer calls into their callees: the deep mode
# takes 1.7 times as long over src/ and found no other fault here. The
# invariant checks (VELMOR_CHECK) are compiled in, so the analyser knows
# what they state and the values only they read count as read.
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc)
case ${1:-} in
  "") ;;
  -j[1-9]*) jobs=${1#-j} ;;
  *) echo "usage: scripts/analyse.sh [-jN]" >&2; exit 2 ;;
esac
db=build/compile_commands.json
[ -f "$db" ] || { echo "no $db: run scripts/build.sh all first" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$PWD
# the compile commands of our own sources (none under build/)
python3 - "$db" "$root" "$work" <<'EOF'
import json, sys
db, root, work = sys.argv[1], sys.argv[2] + "/", sys.argv[3]
own = [c for c in json.load(open(db))
       if c["file"].startswith(root) and not c["file"].startswith(root + "build")]
with open(work + "/tidy.txt", "w") as f:
    for c in own:
        if c["file"][len(root):].split("/")[0] in ("src", "bench"):
            f.write(c["file"] + "\n")
json.dump(own, open(work + "/compile_commands.json", "w"))
EOF

started=$SECONDS
status=0
# clang-tidy: one process a file; each writes its findings to a file of its
# own, shown together when all are done. -fsized-deallocation: clang's
# default lacks what g++ has on (as CMakeLists.txt says for a clang build).
tidy_one() {
  clang-tidy -p build --quiet --warnings-as-errors='*' \
    --extra-arg=-fsized-deallocation --extra-arg=-DVELMOR_CHECKS \
    --extra-arg=-Xclang --extra-arg=-analyzer-config \
    --extra-arg=-Xclang --extra-arg=mode=shallow \
    "$1" >"$2/$(echo "$1" | tr / _).out" 2>/dev/null
}
export -f tidy_one
if ! xargs -P "$jobs" -I{} bash -c 'tidy_one "$1" "$2"' _ {} "$work" <"$work/tidy.txt"; then
  status=1
fi
cat "$work"/*.out | grep -v '^[0-9]* warnings* generated' || true
echo "analyse: clang-tidy over $(wc -l <"$work/tidy.txt") files: $((SECONDS - started)) s"

t=$SECONDS
if ! cppcheck --project="$work/compile_commands.json" -j"$jobs" --quiet \
  --enable=warning,performance,portability --library=googletest --inline-suppr \
  --suppressions-list=scripts/cppcheck-suppressions.txt --relative-paths="$root" \
  --error-exitcode=1 --template='{file}:{line}: {severity}: {message} [{id}]'; then
  status=1
fi
echo "analyse: cppcheck: $((SECONDS - t)) s"
[ "$status" = 0 ] || { echo "analyse: findings above (fix each, or say at the line why it is none)"; exit 1; }
echo "analyse: no finding"

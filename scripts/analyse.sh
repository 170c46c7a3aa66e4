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
#   scripts/analyse.sh              both, on every processor
#   scripts/analyse.sh -jN          on N processes
#   scripts/analyse.sh --since REV  clang-tidy only over the sources that
#                                   differ from commit REV or include a
#                                   header that does (the build's
#                                   dependency log tells which), cppcheck
#                                   over all of them as always
# (-jN and --since REV go together too.) scripts/test.sh takes --since on a
# machine where the whole of clang-tidy would not fit CI's time.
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
usage() { echo "usage: scripts/analyse.sh [-jN] [--since REV]" >&2; exit 2; }
jobs=$(nproc)
since=""
while [ $# -gt 0 ]; do
  case $1 in
    -j[1-9]*) jobs=${1#-j} ;;
    --since) [ $# -ge 2 ] || usage; since=$2; shift ;;
    *) usage ;;
  esac
  shift
done
db=build/compile_commands.json
[ -f "$db" ] || { echo "no $db: run scripts/build.sh all first" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$PWD
: >"$work/changed.txt"
if [ -n "$since" ]; then
  git diff --name-only "$since" HEAD -- >"$work/changed.txt"
  ninja -C build -t deps >"$work/deps.txt"
fi
# the compile commands of our own sources (none under build/); with
# --since, clang-tidy's list keeps the sources whose object depends on a
# changed file
python3 - "$db" "$root" "$work" "$since" <<'EOF'
import json, os, sys
db, root, work, since = sys.argv[1], sys.argv[2] + "/", sys.argv[3], sys.argv[4]
own = [c for c in json.load(open(db))
       if c["file"].startswith(root) and not c["file"].startswith(root + "build")]
tidy = [c for c in own if c["file"][len(root):].split("/")[0] in ("src", "bench")]
if since:
    changed = {root + line.strip() for line in open(work + "/changed.txt") if line.strip()}
    deps, target = {}, None
    for line in open(work + "/deps.txt"):
        if line.strip() and not line[0].isspace():
            target = line.split(":")[0]
            deps[target] = []
        elif line.strip() and target is not None:
            deps[target].append(os.path.normpath(os.path.join(root + "build", line.strip())))

    def needs(c):  # a source without a dependency record is analysed
        words = c.get("command", "").split()
        obj = words[words.index("-o") + 1] if "-o" in words[:-1] else c.get("output", "")
        return c["file"] in changed or obj not in deps or any(d in changed for d in deps[obj])
    tidy = [c for c in tidy if needs(c)]
with open(work + "/tidy.txt", "w") as f:
    for c in tidy:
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
[ -z "$since" ] || echo "analyse: clang-tidy over what differs from $since or includes what does"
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

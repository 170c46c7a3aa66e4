#!/usr/bin/env bash
# Runs a database example of examples/ through one of the database case
# runners, on a database of the case's own.
#   run_example_db.sh RUNNER VELMOR DBTOOL SQLITE_DRIVER CASEDIR NAME BACKEND [MODE]
# CASEDIR/NAME.example lists the example's files, one "KIND PATH" a line
# (PATH relative to the repository, KIND the case file it becomes: dl, typ,
# pg.typ).  They are copied into a case folder of this run with the data
# sources the examples name (velmor_sqlite, velmor_pg, dbsupport) and their
# user and password replaced by the runner's placeholders, so the example
# files stay exactly what a user runs.  The other files of the case
# (NAME.out, NAME.setup, NAME.check, NAME.tables, ...) come from CASEDIR.
# With VELMOR_E2E_UPDATE=1 the expected files are written back to CASEDIR.
set -u
runner=$1 velmor=$2 dbtool=$3 sqlite=$4 dir=$5 name=$6
shift 6
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../../.." && pwd)
case=$(mktemp -d)
trap 'rm -rf "$case"' EXIT
for file in "$dir/$name".*; do
  [ "${file##*.}" = example ] || cp "$file" "$case/"
done
sources='(velmor_sqlite|velmor_pg|dbsupport)'
while read -r kind path; do
  [ -n "$kind" ] || continue
  sed -E -e "s/\\b$sources, *\"[^\"]*\", *\"[^\"]*\"/@DSN@, \"@USER@\", \"@PASSWORD@\"/g" \
         -e "s/\\b$sources:[^: .]*:[^: .]*/@DSN@:@USER@:@PASSWORD@/g" \
         "$root/$path" >"$case/$name.$kind"
done <"$dir/$name.example"
"$runner" "$velmor" "$dbtool" "$sqlite" "$case" "$name" "$@"
status=$?
if [ "${VELMOR_E2E_UPDATE:-0}" = 1 ]; then
  for kind in out err code tables; do
    for file in "$case/$name".*"$kind" ; do
      [ -f "$file" ] && cp "$file" "$dir/"
    done
    for file in "$dir/$name".*"$kind"; do
      [ -f "$file" ] && [ ! -f "$case/$(basename "$file")" ] && rm -f "$file"
    done
  done
fi
exit $status

# A directives file whose last directive the end of the file cuts off is a
# syntax error like any other: counted, so the run stops after parsing
# (exit 1) instead of going on with the default working database.
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf 'p(1).\n' >"$dir/p.dl"
while IFS='|' read -r label text; do
  printf '%b' "$text" >"$dir/cut.typ"
  echo "== $label"
  (cd "$dir" && timeout 60 "$VELMOR" -silent -DBSupport cut.typ p.dl 2>&1)
  echo "exit $?"
done <<'CASES'
USEDB without its period|% the working database\nUSEDB velmor_sqlite:u:p LIKE MYSQL
USEDB with its source only|% the working database\nUSEDB x
USE cut off after MAPTO|USEDB velmor_sqlite:u:p LIKE MYSQL.\nUSE t MAPTO
OUTPUT cut off|USEDB velmor_sqlite:u:p.\nOUTPUT p IN velmor_sqlite:u
USEFUNCTION cut off|USEDB velmor_sqlite:u:p.\nUSEFUNCTION #f MAPTO
CASES

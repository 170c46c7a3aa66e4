# cmake --install puts the program and the list functions under a prefix
# of its own; the installed program runs from another folder, and a SQLite
# working database written from README.md's sample section loads the
# installed list functions.
set -u
root=$(cd ../../../.. && pwd)
. ./readme_odbc.bash
command -v cmake >/dev/null || skip "cmake is not installed"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
cmake --install "$(dirname "$VELMOR")" --prefix "$prefix" >"$tmp/install.log" 2>&1 \
  || { cat "$tmp/install.log"; exit 1; }
echo "installed:"
(cd "$prefix" && find . -type f | sort)
cd "$tmp"
echo "two colourings, from another folder:"
"$prefix/bin/velmor" -silent -n=2 "$root/examples/colouring.dl"
echo "exit code $?"

system_drivers "$tmp"
grep -q '^\[SQLite3\]' "$tmp/odbcinst.ini" || skip "the SQLite ODBC driver is not registered (scripts/setup.sh)"
# The sample names the prefix /usr/local and a database file of the user's.
readme_section mine_sqlite | sed -e "s|/usr/local/|$prefix/|" -e "s|^Database = .*|Database = $tmp/mine.db|" \
  >"$tmp/odbc.ini"
echo "the sample's list functions: $(sed -n "s|^LoadExt = $prefix/||p" "$tmp/odbc.ini")"
echo "USEDB mine_sqlite:u:p." >"$tmp/mine.typ"
echo "examples/database/lists.dl in it:"
ODBCSYSINI=$tmp ODBCINI=$tmp/odbc.ini "$prefix/bin/velmor" -silent -DBSupport mine.typ "$root/examples/database/lists.dl"
echo "exit code $?"

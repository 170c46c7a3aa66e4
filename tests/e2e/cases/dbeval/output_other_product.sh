# Runs the program with an SQLite data source velmor_cross beside the
# case's database, then prints what the OUTPUT directive wrote there.
#   output_other_product.sh ARGUMENTS... PROGRAM
set -u
printf '\n[velmor_cross]\nDriver = VelmorCaseSQLite\nDatabase = %s\n' "$PWD/cross.db" >>"$ODBCINI"
"$VELMOR" "$@"
code=$?
printf 'SELECT * FROM dd_cross ORDER BY a1\n' >cross.sql
"$DBTOOL" velmor_cross "$DB_USER" "$DB_PASSWORD" cross.sql 2>&1
rm -f cross.db cross.sql
exit $code

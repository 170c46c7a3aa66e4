# The tables that directives name, 66 characters long, each kept whole or
# refused before anything is written: DBOUTPUT (the case's own program),
# OUTPUT ... AS, QUERY and #export. After each run: its answer, standard
# error and exit code, and the tables then in the database.
#   long_output_names.sh ARGUMENTS... PROGRAM
set -u
args=("${@:1:$#-2}") typ=${@: -2:1} first=${!#}
t66=output_table_long_name_output_table_long_name_output_table_long_66
q66=query_table_long_name_query_table_long_name_query_table_long_nam66
x66=export_table_long_name_export_table_long_name_export_table_long_66
tables() {
  printf '%s\n' "$LIST_TABLES" >list.sql
  "$DBTOOL" velmor_case "$DB_USER" "$DB_PASSWORD" list.sql
  rm -f list.sql
}
source=$(sed -n 's/^USEDB \([^ .]*\).*/\1/p' "$typ")
# each run: its directive, its options, its program
runs=(
  "DBOUTPUT $source.||$(cat "$first")"
  "OUTPUT p AS $t66 IN $source.||e(1). e(2). p(X) :- e(X)."
  "QUERY $q66.|-brave|e(1). e(2). p(X) :- e(X). p(X)?"
  "||e(1). e(2). p(X) :- e(X).
#export(${source%%:*}, \"$DB_USER\", \"$DB_PASSWORD\", p, $x66)."
)
for r in "${runs[@]}"; do
  directive=${r%%|*} rest=${r#*|}
  options=${rest%%|*} program=${rest#*|}
  { cat "$typ"; [ -n "$directive" ] && printf '%s\n' "$directive"; } >run.typ
  printf '%s\n' "$program" >run.dl
  label=${directive%% *}
  echo "-- ${label:-#export}"
  "$VELMOR" "${args[@]}" $options run.typ run.dl 2>&1
  echo "exit code $?"
  tables
done
rm -f run.typ run.dl

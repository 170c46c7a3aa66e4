# A data source that does not exist, named at each place a run connects
# (USEDB, USE ... FROM, OUTPUT ... IN, DBOUTPUT, #import, #export): the run
# stops (exit 1), and the message names the data source and user tried and
# the file and line of the directive that named it (that of its USEDB,
# FROM, IN or DBOUTPUT, of its #import or #export). The directives below
# run over several lines, so the line named is the one that names the data
# source. After the runs the working database holds no table of theirs.
#   wrong_source_places.sh ARGUMENTS... PROGRAM
set -u
typ=
for a in "$@"; do case $a in *.typ) typ=$a ;; esac; done
usedb=$(grep '^USEDB' "$typ")
good="$DB_USER:$DB_PASSWORD"
nosuch="velmor_no_such_source:$DB_USER:$DB_PASSWORD"
. "$(dirname "${BASH_SOURCE[0]}")/dbcase_env.sh"
one() { dbcase_one "$1" "$2" "$3"; }  # NAME DIRECTIVES PROGRAM
prog='e(1). e(2). p(X) :- e(X).'
one "USEDB" "% the working database
USEDB $nosuch." "$prog"
one "USE FROM" "$usedb
USE far (a1)
  FROM $nosuch
  MAPTO far (INTEGER).
OUTPUT q AS q_use IN velmor_case:$good." "q(X) :- far(X)."
one "OUTPUT IN" "$usedb
OUTPUT p AS p_output
  IN $nosuch." "$prog"
one "DBOUTPUT" "$usedb

DBOUTPUT $nosuch." "$prog"
one "#import" "$usedb" "% an import of another data source
#import(velmor_no_such_source, \"$DB_USER\", \"$DB_PASSWORD\", \"SELECT a1 FROM far\", imp, type: U_INT).
r(X) :- imp(X)."
one "#export" "$usedb" "$prog
#export(velmor_no_such_source, \"$DB_USER\", \"$DB_PASSWORD\", e, e_export)."
rm -f one.typ one.dl one.out one.err

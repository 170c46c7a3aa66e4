# A user name or password that holds ";", "{", "}" or "=" never changes
# which database a connection works in (nor what a driver loads): at every
# place a run connects (USEDB, USE ... FROM, OUTPUT ... IN, DBOUTPUT,
# #import, #export) such a value goes to the login of the data source
# named, and to nothing else. SQLite's driver takes any password, so there
# each run works in the data source named; the servers refuse the login.
# After each run the tables of both databases and the files of the working
# folder show where it wrote (a database file other.db would be listed).
#   hostile_logins.sh ARGUMENTS... PROGRAM
set -u
typ=
for a in "$@"; do case $a in *.typ) typ=$a ;; esac; done
usedb=$(grep '^USEDB' "$typ")
dialect=${usedb##* LIKE }
dialect=${dialect%.}
bad='p}};Database=other.db;LoadExt=./nosuch.so;'
baduser='velmor}};Database=other.db;'
good="$DB_USER:$DB_PASSWORD"
. "$(dirname "${BASH_SOURCE[0]}")/dbcase_env.sh"
one() { dbcase_one "$1" "$2" "$3" -e "s/port [0-9]*/port PORT/"; }  # NAME DIRECTIVES PROGRAM
prog='e(1). e(2). p(X) :- e(X).'
one "USEDB password" "USEDB velmor_case:$DB_USER:\"$bad\" LIKE $dialect.
OUTPUT p AS p_usedb IN velmor_case:$good." "$prog"
one "USEDB user" "USEDB velmor_case:\"$baduser\":$DB_PASSWORD LIKE $dialect.
OUTPUT p AS p_user IN velmor_case:$good." "$prog"
one "USE FROM" "USEDB velmor_case:$good LIKE $dialect.
USE far (a1) FROM velmor_case2:$DB_USER:\"$bad\" MAPTO far (INTEGER).
OUTPUT q AS q_use IN velmor_case:$good." "q(X) :- far(X)."
one "OUTPUT IN" "USEDB velmor_case:$good LIKE $dialect.
OUTPUT p AS p_output IN velmor_case2:$DB_USER:\"$bad\"." "$prog"
one "DBOUTPUT" "USEDB velmor_case:$good LIKE $dialect.
DBOUTPUT velmor_case2:$DB_USER:\"$bad\"." "$prog"
one "#import" "USEDB velmor_case:$good LIKE $dialect." "#import(velmor_case2, \"$DB_USER\", \"$bad\", \"SELECT a1 FROM far\", imp, type: U_INT).
r(X) :- imp(X)."
one "#export" "USEDB velmor_case:$good LIKE $dialect." "$prog
#export(velmor_case2, \"$DB_USER\", \"$bad\", e, e_export, \"REPLACE\")."
rm -f one.typ one.dl one.out one.err

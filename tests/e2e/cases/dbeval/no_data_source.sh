# -DBSupport without a directives file works in the data source dbsupport;
# where no such data source is configured, the run stops (exit 1) and the
# message names the data source and user it tried.
#   no_data_source.sh ARGUMENTS... PROGRAM
set -u
mkdir -p none
: >none/odbc.ini
ODBCSYSINI=$PWD/none ODBCINI=$PWD/none/odbc.ini "$VELMOR" "$@"
code=$?
rm -rf none
exit $code

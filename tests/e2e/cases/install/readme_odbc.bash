# Shared by the cases of this folder (sourced, with $root the top folder of
# the sources): README.md's sample odbc.ini sections and the system's
# driver list.

# readme_section NAME: the section [NAME] of README.md's sample, as a
# user would copy it into ~/.odbc.ini.
readme_section() {
  sed -n "/^    \[$1\]\$/,/^ *\$/p" "$root/README.md" | sed -e 's/^    //' -e '/^ *$/d'
}

# system_drivers DIR: DIR/odbcinst.ini with the drivers the system
# registered (odbcinst -j names the file), so that the sample's driver
# names are looked up as on the user's machine; without the communication
# log that Debian's PostgreSQL entries switch on (a log file in /tmp for
# every connection).
system_drivers() {
  local file
  file=$(env -u ODBCSYSINI -u ODBCINI odbcinst -j 2>/dev/null | sed -n 's/^DRIVERS\.*: //p')
  [ -f "$file" ] || file=/etc/odbcinst.ini
  sed '/^[[:space:]]*CommLog[[:space:]]*=/d' "$file" >"$1/odbcinst.ini"
}

# skip MESSAGE: ends the case as skipped, or as failed when the database
# tests are required (VELMOR_DB_REQUIRED=1).
skip() {
  if [ "${VELMOR_DB_REQUIRED:-0}" = 1 ]; then echo "$1"; exit 1; fi
  echo "$1" >&2
  exit 77
}

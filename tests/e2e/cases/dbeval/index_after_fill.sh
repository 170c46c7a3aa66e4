# The index of a derived predicate's table is made after the statement that
# first fills the table (its rows go in without an index to keep up) and
# before any other statement names the table: the second rule of p looks
# its rows up in p, and q's rule joins p. The statement trace
# (VELMOR_SQLTRACE) gives the order.
#   index_after_fill.sh ARGUMENTS... PROGRAM
[ -n "${VELMOR_SQLTRACE:-}" ] || { echo "no statement tracer (VELMOR_SQLTRACE)" >&2; exit 77; }
set -u
args=("${@:1:$#-1}") program=${!#}
rm -f trace.tsv
SQLTRACE_FILE=$PWD/trace.tsv LD_PRELOAD=$VELMOR_SQLTRACE "$VELMOR" "${args[@]}" "$program" || exit 1
python3 - trace.tsv <<'PY'
import re, sys
statements = [line.rstrip("\n").split("\t", 4)[4] for line in open(sys.argv[1]) if line.count("\t") >= 4]
for table in ("p", "q", "r"):
    named = re.compile(r'["`]%s["`]' % table)
    # the statements that name the table, but for its creation, the mark
    # on it and the catalogue's probes of its columns
    mine = [s for s in statements if named.search(s) and not re.match(r"CREATE (UNLOGGED )?TABLE|COMMENT ON", s)
            and not s.endswith("where '1' < '0'")]
    first_fill = bool(mine) and re.match(r'INSERT INTO ["`]%s["`] ' % table, mine[0]) is not None
    index_next = len(mine) > 1 and mine[1].startswith("CREATE INDEX")
    print("%s: filled first, then its index: %s" % (table, "yes" if first_fill and index_next else "no"))
PY
rm -f trace.tsv

# The load case, sixteen runs at once: the facts of a join (employees in
# departments, departments in regions, salaries of most employees) are
# loaded into tables of the working database beforehand (dept, emp and
# salary, each with an index on its first column), and sixteen runs at
# once read them through USE directives, each evaluating the four rules
# under names of its own (works_in1, ..., band16) with -nofacts and a
# filter. Every run gives the in-memory answer of its predicates, with
# nothing on standard error, within the time each run is given; on SQLite,
# which lets one run write at a time, they take turns. The loaded tables
# keep their rows, and no other table is left.
#   use_load_at_once.sh ARGUMENTS... PROGRAM
set -u
args=("${@:1:$#-1}") program=${!#}
typ=${args[-1]}
unset 'args[-1]'
. "$(dirname "${BASH_SOURCE[0]}")/dbcase_env.sh"
sorted_lines() { tr -d '{}' | tr ',' '\n' | sed 's/^ *//' | grep . | sort; }
# The facts, as program facts and as the statements that load them.
python3 - <<'PY'
import random
rng = random.Random(58)
depts, emps = 30, 1800
dept = [(f"d{d}", f"r{rng.randrange(3)}") for d in range(depts)]
emp = [(f"e{e}", f"d{rng.randrange(depts)}") for e in range(emps)]
salary = [(f"e{e}", rng.randrange(1, 10)) for e in rng.sample(range(emps), 1200)]
with open("facts.dl", "w") as f:
    for name, rows in (("dept", dept), ("emp", emp), ("salary", salary)):
        f.writelines(f"{name}({a}, {b}).\n" for a, b in rows)
with open("load.sql", "w") as f:
    for name, rows, second in (("dept", dept, "VARCHAR(255)"), ("emp", emp, "VARCHAR(255)"),
                               ("salary", salary, "INTEGER")):
        f.write(f"CREATE TABLE {name} (a1 VARCHAR(255), a2 {second})\n")
        f.write(f"CREATE INDEX {name}_a1 ON {name} (a1)\n")
        for k in range(0, len(rows), 300):
            values = ", ".join(f"('{a}', {b})" if second == "INTEGER" else f"('{a}', '{b}')"
                               for a, b in rows[k:k + 300])
            f.write(f"INSERT INTO {name} VALUES {values}\n")
PY
"$DBTOOL" velmor_case "$DB_USER" "$DB_PASSWORD" load.sql >/dev/null || echo "the load failed"
before=$(dbcase_tables)
counts() { "$DBTOOL" velmor_case "$DB_USER" "$DB_PASSWORD" /dev/stdin <<<"SELECT (SELECT COUNT(*) FROM dept), (SELECT COUNT(*) FROM emp), (SELECT COUNT(*) FROM salary)"; }
loaded=$(counts)
{ cat "$typ"
  echo "USE dept (a1, a2) MAPTO dept (VARCHAR(255), VARCHAR(255))."
  echo "USE emp (a1, a2) MAPTO emp (VARCHAR(255), VARCHAR(255))."
  echo "USE salary (a1, a2) MAPTO salary (VARCHAR(255), INTEGER)."; } >load.typ
runs=16
for ((k = 1; k <= runs; ++k)); do
  sed -E "s/\<(works_in|paid|unpaid|band)\(/\1$k(/g" "$program" >rules$k.dl
  cat facts.dl rules$k.dl | "$VELMOR" -silent -nofacts -filter=unpaid$k,band$k -- | sorted_lines >memory$k.out
done
for ((k = 1; k <= runs; ++k)); do
  { timeout -s KILL 90 "$VELMOR" "${args[@]}" -nofacts -filter=unpaid$k,band$k load.typ rules$k.dl 2>db$k.err |
      sorted_lines >db$k.out; exit "${PIPESTATUS[0]}"; } &
  pids[k]=$!
done
dbcase_count_right "$runs"
[ "$(dbcase_tables)" = "$before" ] && echo "tables as before the runs" || echo "tables left:" $(dbcase_tables)
[ "$(counts)" = "$loaded" ] && echo "the loaded tables keep their rows" || echo "the loaded tables changed"
"$DBTOOL" velmor_case "$DB_USER" "$DB_PASSWORD" /dev/stdin <<<"DROP TABLE dept
DROP TABLE emp
DROP TABLE salary" >/dev/null
rm -f facts.dl load.sql load.typ rules*.dl memory*.out db*.out db*.err

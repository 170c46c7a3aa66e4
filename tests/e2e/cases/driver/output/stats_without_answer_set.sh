# -stats on two programs without an answer set: where grounding decides,
# the report has no search lines; where the search fails, it has them.
# Times vary from run to run and print as T. (Neither prints on stdout.)
for program in stats_grounding_decides.dl stats_search_fails.dl; do
  echo "== $program" >&2
  "$VELMOR" -silent -stats "$program" 2>&1 >/dev/null | sed -E 's/[0-9]+\.[0-9]+/T/' >&2
done

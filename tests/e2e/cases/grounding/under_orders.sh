# Shared by the order-table cases: runs each program line read from
# standard input under the default order, -OGo1 and -OGo0, printing the
# line, then each order's name, output and exit code. Lines starting with
# "%" are comments that say what the programs after them show.
under_orders() {
  while IFS= read -r program; do
    echo "$program"
    case $program in %*) continue ;; esac
    for order in "" -OGo1 -OGo0; do
      echo "${order:-default}"
      # shellcheck disable=SC2086
      echo "$program" | "$VELMOR" -silent $order -- 2>&1
      echo "exit $?"
    done
  done
}

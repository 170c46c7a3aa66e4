# Memory runs out while grounding: a message and exit code 2, no abort.
if [ -n "${VELMOR_SANITIZED:-}" ]; then
  echo "a limit on virtual memory leaves the sanitizers no room" >&2
  exit 77
fi
ulimit -v 100000
"$VELMOR" -silent quadratic.dl

# Shared by the scripts: long output goes to a log, the terminal gets one line per step and, when
# a step fails, the end of its log.

# fail LOG MESSAGE: says what failed with the last lines of LOG, and exits 1.
fail() {
  echo "$2; the last lines of $1:" >&2
  tail -n 25 "$1" | sed 's/^/  /' >&2
  exit 1
}

# step LOG MESSAGE COMMAND...: runs COMMAND with its output appended to LOG.
step() {
  local log=$1 message=$2
  shift 2
  echo "$message (log: $log)"
  "$@" >>"$log" 2>&1 || fail "$log" "Failed: $message"
}

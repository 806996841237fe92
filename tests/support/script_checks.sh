# Checks shared by the shell tests of the renderer (sourced, not run). Each
# test sets `program` (the renderer) before running it; a failed check is
# reported and counted, and finish_checks ends the test with the verdict.
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
run() {  # ARGS...: status, standard output and error in $status, out.txt, $err
  "$program" "$@" >out.txt 2>err.txt </dev/null
  status=$?
  err=$(cat err.txt)
}
expect_status() {  # NAME STATUS
  [ "$status" -eq "$2" ] || fail "$1: exit status $status, expected $2 (stderr: $err)"
}
expect_file() {  # NAME FILE EXPECTED_TEXT (byte for byte)
  if ! printf '%s' "$3" | cmp -s - "$2"; then
    fail "$1: $2 differs:"$'\n'"$(printf '%s' "$3" | diff <(cat -A "$2") <(cat -A) | head -20)"
  fi
}
finish_checks() {  # WHAT: "all WHAT checks passed", or the count failed and status 1
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all $1 checks passed"
}

#!/usr/bin/env bash
# melt with these arguments, which end with its avformat consumer's properties; exits as
# melt does. The consumer's thread is held back until melt has started the consumer.
#
# MLT's avformat consumer creates its thread first and marks itself running after. A thread
# that reaches its loop before that mark finds the consumer stopped and ends at once: melt
# then either exits 0 having written an empty file, or waits for ever on a consumer whose
# thread is gone. On a loaded machine that is a few runs in a hundred. The thread reads its
# format preset (fpre) before its loop, so a FIFO given as the preset holds it there; melt
# catches SIGHUP, SIGINT and SIGTERM only once the consumer has started, and then the FIFO
# is opened and closed: an empty preset, and the thread goes on to find the consumer running.
set -u

# Without /proc there is no telling when melt has started the consumer: melt as it is.
[ -r "/proc/$$/status" ] || exec melt "$@"

gate_dir=$(mktemp -d) || exit 1
trap 'rm -rf "$gate_dir"' EXIT
gate=$gate_dir/preset
mkfifo "$gate" || exit 1

shell_program=$(readlink "/proc/$$/exe")
melt "$@" fpre="$gate" &
melt_pid=$!

# SIGHUP, SIGINT and SIGTERM among the signals melt catches. Until the child has become
# melt it is a copy of this shell, and may still hold the shell's handlers for them.
started() {
  local program caught
  program=$(readlink "/proc/$melt_pid/exe" 2>/dev/null) && [ "$program" != "$shell_program" ] || return 1
  caught=$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$melt_pid/status" 2>/dev/null) || return 1
  [ -n "$caught" ] && (((16#$caught & 0x4003) == 0x4003))
}
while kill -0 "$melt_pid" 2>/dev/null && ! started; do sleep 0.01; done

# Opening the FIFO waits for the consumer's thread to open it as its preset; a melt that
# ends without its consumer opening it leaves the opener waiting, and it is stopped.
: >"$gate" &
opener=$!
wait "$melt_pid"
status=$?
kill "$opener" 2>/dev/null
wait "$opener" 2>/dev/null
exit "$status"

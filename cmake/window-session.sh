#!/bin/sh
# Runs a test program on an X server of its own: Xvfb on a display number the server picks itself, so that sessions
# started at the same moment never take the same one, and, when MIREFALL_WINDOW_MANAGER is "openbox" and openbox is
# installed, openbox managing the windows as on a player's desktop (the tests see whether one runs). When
# MIREFALL_SCREEN is set (as "1600x1200x24"), the server's screen takes that size in place of the one the arguments give.
#   window-session.sh "<Xvfb arguments>" program [arguments...]
# The program's exit code is the session's; the server and the window manager end with it.
set -u
server_args=$1
# Xvfb takes the last size given for a screen.
[ -n "${MIREFALL_SCREEN:-}" ] && server_args="$server_args -screen 0 $MIREFALL_SCREEN"
shift
dir=$(mktemp -d "${TMPDIR:-/tmp}/mirefall-x.XXXXXX") || exit 1
server=""
manager=""
finish() {
  [ -n "$manager" ] && kill "$manager" 2>/dev/null && wait "$manager" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$dir"
}
trap finish EXIT
trap 'exit 130' INT TERM

# The server writes its display number once it accepts connections.
# shellcheck disable=SC2086
Xvfb -displayfd 3 -nolisten tcp $server_args 3>"$dir/display" 2>"$dir/server.log" &
server=$!
waited=0
while [ ! -s "$dir/display" ]; do
  if ! kill -0 "$server" 2>/dev/null || [ $waited -ge 600 ]; then
    echo "window-session: Xvfb did not start:" >&2
    cat "$dir/server.log" >&2
    exit 1
  fi
  sleep 0.1
  waited=$((waited + 1))
done
DISPLAY=:$(head -n 1 "$dir/display")
export DISPLAY

if [ "${MIREFALL_WINDOW_MANAGER:-}" = openbox ] && command -v openbox >/dev/null 2>&1; then
  openbox --sm-disable --startup "touch $dir/managed" >/dev/null 2>&1 &
  manager=$!
  waited=0
  while [ ! -e "$dir/managed" ] && kill -0 "$manager" 2>/dev/null && [ $waited -lt 300 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
fi

"$@"

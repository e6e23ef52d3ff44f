# shellcheck shell=bash
# What the fault tests share (sourced): acting as another user, waiting for processes to be gone,
# and starting a run whose signals are at their defaults.

# A command started with this in front has SIGINT, SIGTERM and SIGHUP at their defaults, however
# the test was started (a job started with & in a script ignores SIGINT; nohup ignores SIGHUP),
# and keeps its process: $! is the program's own. (Used by the scripts that source this; the
# commas are env's.)
# shellcheck disable=SC2034,SC2054
default_signals=(env --default-signal=INT,TERM,HUP)

# gone TEXT: waits, up to 30 s, until no process's command line holds TEXT (children of a killed
# run take a moment to follow it); false if one still does.
gone() {
  local _
  for _ in $(seq 300); do
    pgrep -f -- "$1" >/dev/null || return 0
    sleep 0.1
  done
  return 1
}

# Whether this machine lets a test act as nobody (root and setpriv).
can_act_as_nobody() {
  [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null &&
    setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null
}
as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }

# make_foreign_home HOME EXT: nobody's folder HOME (its parent opened to nobody) holding
# roots.EXT (root's), readonly.EXT (nobody's, 0444) and private.EXT (nobody's, 0600).
make_foreign_home() {
  local home=$1 ext=$2
  chmod 755 "$(dirname "$home")"
  mkdir "$home"
  chown 65534:65534 "$home"
  echo root >"$home/roots.$ext"
  echo mine >"$home/readonly.$ext"
  echo mine >"$home/private.$ext"
  chown 65534:65534 "$home/readonly.$ext" "$home/private.$ext"
  chmod 444 "$home/readonly.$ext"
  chmod 600 "$home/private.$ext"
}

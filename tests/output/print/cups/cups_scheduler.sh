#!/usr/bin/env bash
# A private CUPS scheduler for the print tests, never the machine's: it listens only on a socket
# in DIR and keeps its configuration, spool, state and logs there. Its queue "numerak-file" is
# the default destination and hands every job's document to a backend that stores it as
# DIR/out/job-N.pdf.
#
#   cups_scheduler.sh start DIR   start (again, after stopping one left from an earlier run)
#   cups_scheduler.sh stop DIR    stop it; DIR/out stays for inspection
#
# Clients reach it with CUPS_SERVER=DIR/cups.sock.
set -euo pipefail

command=${1:?usage: cups_scheduler.sh start|stop DIR}
dir=${2:?usage: cups_scheduler.sh start|stop DIR}
queue=numerak-file

stop() {
  [ -f "$dir/cupsd.pid" ] || return 0
  local pid
  pid=$(cat "$dir/cupsd.pid")
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && kill -9 "$pid"
  fi
  rm -f "$dir/cupsd.pid"
}

start() {
  stop
  rm -rf "$dir"
  # cupsd runs backends as root only from folders that no one else may write.
  mkdir -p -m 0755 "$dir"/{spool/tmp,cache,state,log,serverbin/backend,out}
  for entry in /usr/lib/cups/*; do
    [ "$(basename "$entry")" = backend ] || ln -s "$entry" "$dir/serverbin/"
  done
  for entry in /usr/lib/cups/backend/*; do ln -s "$entry" "$dir/serverbin/backend/"; done

  # Mode 0700: the scheduler runs it as root, so it may write wherever the test's folder is.
  cat > "$dir/serverbin/backend/numerak-file" <<'BACKEND'
#!/bin/sh
# Without arguments: announce no devices. Otherwise store the job's document (the file argument,
# or standard input) under the folder named by the device URI.
[ $# -eq 0 ] && exit 0
target=${DEVICE_URI#numerak-file:}
if [ $# -ge 6 ]; then cp "$6" "$target/job-$1.part"; else cat > "$target/job-$1.part"; fi || exit 1
chmod 0644 "$target/job-$1.part" && mv "$target/job-$1.part" "$target/job-$1.pdf"
BACKEND
  chmod 0700 "$dir/serverbin/backend/numerak-file"

  cat > "$dir/cupsd.conf" <<CONF
Listen $dir/cups.sock
Browsing No
LogLevel warn
DefaultAuthType None
WebInterface No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
CONF
  cat > "$dir/cups-files.conf" <<CONF
ServerRoot $dir
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
ServerBin $dir/serverbin
DataDir /usr/share/cups
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
FileDevice Yes
CONF

  setsid cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" </dev/null >"$dir/log/cupsd.out" 2>&1 &
  echo $! > "$dir/cupsd.pid"

  export CUPS_SERVER="$dir/cups.sock"
  # lpstat -r exits 0 either way: its words tell.
  running() { [ "$(LC_ALL=C lpstat -r 2>/dev/null)" = "scheduler is running" ]; }
  for _ in $(seq 100); do
    running && break
    sleep 0.1
  done
  if ! running; then
    echo "cups_scheduler.sh: the scheduler did not start" >&2
    cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null || true
    stop
    exit 1
  fi
  lpadmin -p "$queue" -E -v "numerak-file:$dir/out"
  lpadmin -d "$queue"
  lpadmin -p numerak-stopped -E -v "numerak-file:$dir/out"
  cupsdisable -r "Paper jam" numerak-stopped
  lpadmin -p numerak-refusing -E -v "numerak-file:$dir/out"
  cupsreject -r "Queue closed" numerak-refusing
}

case "$command" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: cups_scheduler.sh start|stop DIR" >&2; exit 2 ;;
esac

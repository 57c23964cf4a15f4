#!/usr/bin/env bash
# One office (LibreOffice, headless) for the tests that drive it over its UNO bridge.
#
#   office_fixture.sh start STATE_FILE   starts soffice on a profile folder of its own under a
#                                        new folder in /tmp, accepting on a pipe of its own, waits
#                                        until it answers, and writes STATE_FILE (shell lines:
#                                        OFFICE_DIR, OFFICE_PID, OFFICE_CONNECT).
#   office_fixture.sh stop STATE_FILE    ends that office (its process group, started by us)
#                                        and removes its folder.
#
# Nothing of an office the machine runs otherwise is touched: the tests reach this one through
# OFFICE_CONNECT, and only the process this script started is stopped.
set -euo pipefail

action=${1:?start or stop}
state=${2:?state file}

stop_office() {
    [ -f "$state" ] || return 0
    # shellcheck disable=SC1090
    . "$state"
    if [ -n "${OFFICE_PID:-}" ] && kill -0 "$OFFICE_PID" 2>/dev/null; then
        # Only the office this fixture started: its command line names our folder.
        if tr '\0' ' ' < "/proc/$OFFICE_PID/cmdline" 2>/dev/null | grep -qF "$OFFICE_DIR"; then
            kill -TERM -- "-$OFFICE_PID" 2>/dev/null || true
            for _ in $(seq 1 50); do
                kill -0 "$OFFICE_PID" 2>/dev/null || break
                sleep 0.1
            done
            kill -KILL -- "-$OFFICE_PID" 2>/dev/null || true
        fi
    fi
    case "${OFFICE_DIR:-}" in
        /tmp/tarvo-office.*) rm -rf "$OFFICE_DIR" ;;
    esac
    rm -f "$state"
}

case "$action" in
stop)
    stop_office
    exit 0
    ;;
start)
    ;;
*)
    echo "usage: $0 start|stop STATE_FILE" >&2
    exit 2
    ;;
esac

# An office left over from an interrupted run goes first.
stop_office

soffice=$(command -v soffice || echo /usr/lib/libreoffice/program/soffice)
[ -x "$soffice" ] || { echo "soffice not found: install the Debian package libreoffice-calc-nogui" >&2; exit 1; }

dir=$(mktemp -d /tmp/tarvo-office.XXXXXX)
pipe="tarvo_fixture_$(basename "$dir" | tr -c 'A-Za-z0-9\n' '_')"
connect="pipe,name=$pipe;urp;StarOffice.ComponentContext"

# setsid: a process group of its own, so that stopping it reaches the launcher and the office.
setsid "$soffice" --headless --invisible --norestore --nodefault --nolockcheck --nologo \
    "-env:UserInstallation=file://$dir/profile" "--accept=$connect" \
    </dev/null >"$dir/office.log" 2>&1 &
pid=$!
cat > "$state" <<STATE
OFFICE_DIR=$dir
OFFICE_PID=$pid
OFFICE_CONNECT='$connect'
STATE

# Ready when it answers on its pipe (Debian's python3 with python3-uno).
if ! /usr/bin/python3 - "$pipe" <<'PY'
import sys, time
import uno
from com.sun.star.connection import NoConnectException
ctx = uno.getComponentContext()
resolver = ctx.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", ctx)
deadline = time.time() + 60
while True:
    try:
        resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % sys.argv[1])
        break
    except NoConnectException:
        if time.time() > deadline:
            sys.exit("the office did not answer within 60 s")
        time.sleep(0.1)
PY
then
    cat "$dir/office.log" >&2 || true
    stop_office
    exit 1
fi

#!/usr/bin/env bash
# A private CUPS scheduler for the printing tests.
#
#   cups_fixture.sh start STATE_FILE   starts cupsd with its own configuration, spool and
#                                      socket under a new folder in /tmp, adds two queues whose
#                                      device is a file, and writes STATE_FILE (shell lines:
#                                      CUPS_DIR, CUPS_SERVER, CUPS_PID, queue names and the
#                                      files they print to).
#   cups_fixture.sh stop STATE_FILE    stops that scheduler and removes its folder.
#
# Each queue runs the document through the usual PDF filter (cups-filters' pdftopdf, as a PDF
# printer does) and writes the result to its file; the first queue is the server's default
# destination. Nothing of the machine's own CUPS set-up is
# read or changed: the tests reach this scheduler through CUPS_SERVER (its socket). Run as
# root, as cupsd expects (CI runs as root).
set -euo pipefail

action=${1:?start or stop}
state=${2:?state file}

stop_scheduler() {
    [ -f "$state" ] || return 0
    # shellcheck disable=SC1090
    . "$state"
    if [ -n "${CUPS_PID:-}" ] && kill -0 "$CUPS_PID" 2>/dev/null; then
        # Only the scheduler this fixture started: its command line names our folder.
        if tr '\0' ' ' < "/proc/$CUPS_PID/cmdline" 2>/dev/null | grep -qF "$CUPS_DIR"; then
            kill -TERM "$CUPS_PID" 2>/dev/null || true
            for _ in $(seq 1 100); do
                kill -0 "$CUPS_PID" 2>/dev/null || break
                sleep 0.1
            done
            kill -0 "$CUPS_PID" 2>/dev/null && kill -KILL "$CUPS_PID" 2>/dev/null || true
        fi
    fi
    case "${CUPS_DIR:-}" in
        /tmp/tarvo-cups.*) rm -rf "$CUPS_DIR" ;;
    esac
    rm -f "$state"
}

case "$action" in
stop)
    stop_scheduler
    exit 0
    ;;
start)
    ;;
*)
    echo "usage: $0 start|stop STATE_FILE" >&2
    exit 2
    ;;
esac

# A scheduler left over from an interrupted run goes first.
stop_scheduler

cupsd=$(command -v cupsd || echo /usr/sbin/cupsd)
lpadmin=$(command -v lpadmin || echo /usr/sbin/lpadmin)
[ -x "$cupsd" ] || { echo "cupsd not found: install the Debian package cups" >&2; exit 1; }
[ -x "$lpadmin" ] || { echo "lpadmin not found: install the Debian package cups-client" >&2; exit 1; }

dir=$(mktemp -d /tmp/tarvo-cups.XXXXXX)
chmod 0755 "$dir"
mkdir -p "$dir/etc/ppd" "$dir/etc/ssl" "$dir/spool/tmp" "$dir/cache" "$dir/state/certs" "$dir/log" "$dir/out"
socket="$dir/cups.sock"

cat > "$dir/etc/cups-files.conf" <<EOF
ServerRoot $dir/etc
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
ServerBin /usr/lib/cups
DataDir /usr/share/cups
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
Printcap $dir/printcap
FileDevice Yes
SystemGroup root
EOF

cat > "$dir/etc/cupsd.conf" <<EOF
Listen $socket
Browsing No
BrowseLocalProtocols none
WebInterface No
DefaultAuthType None
LogLevel info
MaxLogSize 0
PreserveJobHistory Yes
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
    Order deny,allow
  </Limit>
</Policy>
EOF

# Foreground mode keeps the process id ours; its output goes to the log folder so that
# nothing holds the test runner's pipes open.
"$cupsd" -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" \
    < /dev/null > "$dir/log/cupsd.out" 2>&1 &
pid=$!

cat > "$state" <<EOF
CUPS_DIR=$dir
CUPS_SERVER=$socket
CUPS_PID=$pid
EOF

ready=no
for _ in $(seq 1 200); do
    if ! kill -0 "$pid" 2>/dev/null; then break; fi
    if lpstat -h "$socket" -r 2>/dev/null | grep -q "is running"; then
        ready=yes
        break
    fi
    sleep 0.1
done
if [ "$ready" != yes ]; then
    echo "cupsd did not start; its log:" >&2
    cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null || true
    stop_scheduler
    exit 1
fi

# A printer that takes PDF: the scheduler's filters turn the job into the printer's PDF,
# which goes to the queue's file unchanged.
cat > "$dir/tarvo-pdf.ppd" <<'EOF'
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "TARVOPDF.PPD"
*Manufacturer: "Tarvo"
*Product: "(Tarvo PDF file)"
*ModelName: "Tarvo PDF file"
*ShortNickName: "Tarvo PDF file"
*NickName: "Tarvo PDF file"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter2: "application/vnd.cups-pdf application/pdf 0 -"
*OpenUI *PageSize/Page Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageSize Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion/Page Region: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageRegion Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "0 0 595 842"
*ImageableArea Letter/Letter: "0 0 612 792"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*PaperDimension Letter/Letter: "612 792"
EOF
for queue in tarvo-first tarvo-second; do
    "$lpadmin" -h "$socket" -p "$queue" -E -v "file://$dir/out/$queue.pdf" -P "$dir/tarvo-pdf.ppd" 2>/dev/null
done
"$lpadmin" -h "$socket" -d tarvo-first

cat >> "$state" <<EOF
CUPS_DEFAULT_QUEUE=tarvo-first
CUPS_DEFAULT_OUTPUT=$dir/out/tarvo-first.pdf
CUPS_SECOND_QUEUE=tarvo-second
CUPS_SECOND_OUTPUT=$dir/out/tarvo-second.pdf
CUPS_PAGE_LOG=$dir/log/page_log
EOF
echo "cupsd $pid listening on $socket"

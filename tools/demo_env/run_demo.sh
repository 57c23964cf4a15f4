#!/usr/bin/env bash
# make run: the program in the demo installation, with the installation's own mail server.
#
#   run_demo.sh DEMO_FOLDER TARVO_EXECUTABLE
#
# Starts the tests' mail server (tests/platform/mail/mail_fixture.sh) in DEMO_FOLDER/mail on
# free ports, writes its ports and password into section [Mail] of the demo's Tarvo.INI, runs
# the program as the full program for the demo's site (its launch code as first argument) and
# stops the server when the program ends. Sheets mailed from the program arrive as files in
# DEMO_FOLDER/mail/maildir/new.
set -euo pipefail

demo=$(cd "${1:?demo folder}" && pwd)
tarvo=${2:?tarvo executable}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
fixture="$here/../../tests/platform/mail/mail_fixture.sh"
state="$demo/mail-server.state"

bash "$fixture" start "$state" "$demo/mail" >/dev/null
trap 'bash "$fixture" stop "$state"' EXIT
# shellcheck disable=SC1090
. "$state"

# An installation made before it knew mail gets the switch.
[ -e "$demo/c/windows/win.ini" ] || printf '[Mail]\r\nMAPI=1\r\n' > "$demo/c/windows/win.ini"

# The server's ports and password go into [Mail], and what an older installation lacks of the
# server's other entries; everything else in the file stays as it is.
/usr/bin/python3 - "$demo/Tarvo.INI" "$MAIL_SMTP_PORT" "$MAIL_IMAP_PORT" "$MAIL_PASSWORD" "$MAIL_CA_FILE" <<'PY'
import os, sys
path, smtp, imap, password, ca = sys.argv[1:6]
wanted = {"smtpport": ("SmtpPort", smtp), "imapport": ("ImapPort", imap), "password": ("Password", password)}
defaults = {"smtphost": ("SmtpHost", "127.0.0.1"), "smtpsecurity": ("SmtpSecurity", "starttls"),
            "user": ("User", "oficina"), "sender": ("Sender", "personal@tarvo.example"),
            "imaphost": ("ImapHost", "127.0.0.1"), "imapsecurity": ("ImapSecurity", "starttls"),
            "cafile": ("CAFile", ca), "timeout": ("Timeout", "30")}
with open(path, encoding="latin-1") as f:
    lines = f.read().splitlines()
out, section, done = [], None, set()
present = set()
section = None
for line in lines:
    stripped = line.strip()
    if stripped.startswith("[") and stripped.endswith("]"):
        section = stripped[1:-1].strip().lower()
    elif section == "mail" and "=" in stripped:
        present.add(stripped.split("=", 1)[0].strip().lower())
for key, entry in defaults.items():
    if key not in present:
        wanted[key] = entry
section = None
def add_missing():
    for key, (name, value) in wanted.items():
        if key not in done:
            out.append("%s=%s" % (name, value))
            done.add(key)
for line in lines:
    stripped = line.strip()
    if stripped.startswith("[") and stripped.endswith("]"):
        if section == "mail":
            add_missing()
        section = stripped[1:-1].strip().lower()
    elif section == "mail" and "=" in stripped:
        key = stripped.split("=", 1)[0].strip().lower()
        if key in wanted:
            name, value = wanted[key]
            line = "%s=%s" % (name, value)
            done.add(key)
    out.append(line)
if section == "mail":
    add_missing()
elif len(done) < len(wanted):
    out.append("[Mail]")
    add_missing()
with open(path + ".new", "w", encoding="latin-1", newline="\r\n") as f:
    f.write("\n".join(out) + "\n")
os.replace(path + ".new", path)
PY
echo "mail server of the demo: smtp 127.0.0.1:$MAIL_SMTP_PORT, imap 127.0.0.1:$MAIL_IMAP_PORT; mail arrives in $demo/mail/maildir/new"

code=$(sed -n 's/^[[:space:]]*LaunchCode[[:space:]]*=[[:space:]]*//p' "$demo/Tarvo.INI" | tr -d '\r' | head -n 1)
cd "$demo"
status=0
"$tarvo" "$code" || status=$?
exit "$status"

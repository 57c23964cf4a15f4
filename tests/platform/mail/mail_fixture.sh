#!/usr/bin/env bash
# A private mail server for the mail tests: SMTP (mail_server.py on Debian's python3-aiosmtpd)
# and IMAP (dovecot) over one maildir, both on 127.0.0.1 on free ports.
#
#   mail_fixture.sh start STATE_FILE   makes a folder in /tmp with a certificate authority and
#                                      the servers' certificate (openssl), starts both servers
#                                      and writes STATE_FILE (shell lines MAIL_*: ports, user,
#                                      password, the authority's certificate, the maildir, the
#                                      process ids).
#   mail_fixture.sh stop STATE_FILE    stops both servers and removes the folder.
#
#   mail_fixture.sh start STATE_FILE FOLDER
#                                      the same in FOLDER (an absolute path), which stays when
#                                      the servers stop, with the mail delivered so far: the
#                                      demo installation's mail server (make run).
#
# SMTP requires STARTTLS before AUTH; a second SMTP port speaks TLS from the start. IMAP offers
# STARTTLS on its port and TLS from the start on a second one. One user, whose password is made
# anew on each start. Nothing of the machine's own mail set-up is read or changed.
set -euo pipefail

action=${1:?start or stop}
state=${2:?state file}
folder=${3:-}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
python=/usr/bin/python3

stop_servers() {
    [ -f "$state" ] || return 0
    # shellcheck disable=SC1090
    . "$state"
    for pid in ${MAIL_SMTP_PID:-} ${MAIL_DOVECOT_PID:-}; do
        if kill -0 "$pid" 2>/dev/null && tr '\0' ' ' < "/proc/$pid/cmdline" 2>/dev/null | grep -qF "$MAIL_DIR"; then
            kill -TERM "$pid" 2>/dev/null || true
            for _ in $(seq 1 100); do
                kill -0 "$pid" 2>/dev/null || break
                sleep 0.1
            done
            kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null || true
        fi
    done
    case "${MAIL_DIR:-}" in
        /tmp/tarvo-mail.*) rm -rf "$MAIL_DIR" ;;
        ?*) rm -rf "$MAIL_DIR/dovecot/run" ;;
    esac
    rm -f "$state"
}

case "$action" in
stop)
    stop_servers
    exit 0
    ;;
start)
    ;;
*)
    echo "usage: $0 start|stop STATE_FILE" >&2
    exit 2
    ;;
esac

stop_servers

dovecot=$(command -v dovecot || echo /usr/sbin/dovecot)
[ -x "$python" ] || { echo "$python not found: install the Debian package python3" >&2; exit 1; }
"$python" -c 'import aiosmtpd' 2>/dev/null || { echo "aiosmtpd not found: install the Debian package python3-aiosmtpd" >&2; exit 1; }
[ -x "$dovecot" ] || { echo "dovecot not found: install the Debian package dovecot-imapd" >&2; exit 1; }
command -v openssl >/dev/null || { echo "openssl not found: install the Debian package openssl" >&2; exit 1; }

if [ -n "$folder" ]; then
    case "$folder" in
        /*) ;;
        *) echo "the folder must be an absolute path: $folder" >&2; exit 2 ;;
    esac
    dir=$folder
    mkdir -p "$dir"
    rm -rf "$dir/tls" "$dir/smtp" "$dir/dovecot"
else
    dir=$(mktemp -d /tmp/tarvo-mail.XXXXXX)
fi
chmod 0755 "$dir"
mkdir -p "$dir/tls" "$dir/smtp" "$dir/dovecot/run" "$dir/dovecot/log" "$dir/maildir/cur" "$dir/maildir/new" "$dir/maildir/tmp"
user=oficina
password=$(openssl rand -hex 12)

# The authority the tests trust (through the settings' CA file) and the servers' certificate.
(
    cd "$dir/tls"
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Tarvo test authority" \
        -keyout ca.key -out ca.pem 2>/dev/null
    openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -keyout server.key -out server.csr 2>/dev/null
    printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n' > server.ext
    openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
        -extfile server.ext -out server.pem 2>/dev/null
    chmod 0644 server.key server.pem ca.pem
)

# A free port for dovecot, which needs one named in its configuration.
free_port() {
    "$python" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}
imap_port=$(free_port)
imaps_port=$(free_port)
while [ "$imaps_port" = "$imap_port" ]; do imaps_port=$(free_port); done

# Dovecot refuses root as the owner of mail and runs its login and internal processes as
# unprivileged users: started by root (as CI does) the maildir and the SMTP server belong to
# nobody and dovecot's processes to the package's own users; otherwise all is the caller's.
run_as=()
if [ "$(id -u)" -eq 0 ]; then
    uid=65534
    gid=65534
    login_user=dovenull
    internal_user=dovecot
    chown -R "$uid:$gid" "$dir/maildir" "$dir/smtp"
    run_as=(setpriv --reuid="$uid" --regid="$gid" --clear-groups)
else
    uid=$(id -u)
    gid=$(id -g)
    login_user=$(id -un)
    internal_user=$(id -un)
fi
printf '%s:{PLAIN}%s:%s:%s::%s\n' "$user" "$password" "$uid" "$gid" "$dir" > "$dir/dovecot/users"
cat > "$dir/dovecot/dovecot.conf" <<CONF
base_dir = $dir/dovecot/run
state_dir = $dir/dovecot/state
instance_name = tarvo-mail-$(basename "$dir")
protocols = imap
listen = 127.0.0.1
log_path = $dir/dovecot/log/dovecot.log
info_log_path = $dir/dovecot/log/dovecot.log
ssl = yes
ssl_cert = <$dir/tls/server.pem
ssl_key = <$dir/tls/server.key
ssl_min_protocol = TLSv1.2
disable_plaintext_auth = yes
auth_mechanisms = plain login
first_valid_uid = 0
first_valid_gid = 0
mail_location = maildir:$dir/maildir:LAYOUT=fs:INBOX=$dir/maildir
mail_uid = $uid
mail_gid = $gid
default_internal_user = $internal_user
default_login_user = $login_user
passdb {
  driver = passwd-file
  args = scheme=PLAIN $dir/dovecot/users
}
userdb {
  driver = passwd-file
  args = $dir/dovecot/users
}
service imap-login {
  chroot =
  inet_listener imap {
    address = 127.0.0.1
    port = $imap_port
  }
  inet_listener imaps {
    address = 127.0.0.1
    port = $imaps_port
    ssl = yes
  }
}
service anvil {
  chroot =
}
service stats {
  unix_listener stats-reader {
    mode = 0600
  }
  unix_listener stats-writer {
    mode = 0600
  }
}
CONF
mkdir -p "$dir/dovecot/state"

# The server runs from the fixture's folder: started by root it runs as nobody, who may not
# reach a checkout under a private home folder.
install -m 0644 "$here/mail_server.py" "$dir/smtp/mail_server.py"
"${run_as[@]}" "$python" "$dir/smtp/mail_server.py" --state "$dir/smtp" --maildir "$dir/maildir" \
    --cert "$dir/tls/server.pem" --key "$dir/tls/server.key" --user "$user" --password "$password" \
    --tls-port < /dev/null > "$dir/smtp/server.out" 2>&1 &
smtp_pid=$!
"$dovecot" -F -c "$dir/dovecot/dovecot.conf" < /dev/null > "$dir/dovecot/log/dovecot.out" 2>&1 &
dovecot_pid=$!

cat > "$state" <<STATE
MAIL_DIR=$dir
MAIL_SMTP_PID=$smtp_pid
MAIL_DOVECOT_PID=$dovecot_pid
STATE

port_open() {
    "$python" -c 'import socket, sys; socket.create_connection(("127.0.0.1", int(sys.argv[1])), 1).close()' "$1" 2>/dev/null
}
ready=no
for _ in $(seq 1 200); do
    kill -0 "$smtp_pid" 2>/dev/null || break
    kill -0 "$dovecot_pid" 2>/dev/null || break
    if [ -f "$dir/smtp/ports" ] && port_open "$imap_port" && port_open "$imaps_port"; then
        ready=yes
        break
    fi
    sleep 0.1
done
if [ "$ready" != yes ]; then
    echo "the mail servers did not start; their output:" >&2
    cat "$dir/smtp/server.out" "$dir/dovecot/log/"* >&2 2>/dev/null || true
    stop_servers
    exit 1
fi

smtp_port=$(sed -n 's/^smtp=//p' "$dir/smtp/ports")
smtps_port=$(sed -n 's/^smtps=//p' "$dir/smtp/ports")
cat >> "$state" <<STATE
MAIL_SMTP_PORT=$smtp_port
MAIL_SMTPS_PORT=$smtps_port
MAIL_IMAP_PORT=$imap_port
MAIL_IMAPS_PORT=$imaps_port
MAIL_USER=$user
MAIL_PASSWORD=$password
MAIL_CA_FILE=$dir/tls/ca.pem
MAIL_MAILDIR=$dir/maildir
MAIL_SMTP_LOG=$dir/smtp
STATE
echo "mail servers: smtp $smtp_port, smtps $smtps_port, imap $imap_port, imaps $imaps_port"

"""A small SMTP server for the mail tests and the demo installation.

It listens on 127.0.0.1 on free ports: one port offers STARTTLS (required before AUTH and
mail), an optional second port speaks TLS from the first byte. One user may log in (AUTH PLAIN
or LOGIN). Each message is delivered into a maildir with its envelope and connection added in
front of its own header lines:

    Return-Path: <sender>
    X-Envelope-To: first@x, second@y
    X-Connection: 3
    X-Sequence: 12         (the server's count of deliveries)

Recipients whose local part starts with "refused" are refused (550), and so are such senders
(553). Every connection is one
line in connections.log and every AUTH attempt one line in auth.log (the user and the outcome,
never the password), both in the state folder. When it is listening the server writes the
ports to the port file ("smtp=N" and "smtps=M" lines) and keeps running until it is
terminated.
"""

import argparse
import asyncio
import mailbox
import os
import signal
import ssl
import sys
import threading

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Recorder:
    def __init__(self, state, maildir):
        self.state = state
        self.maildir = mailbox.Maildir(maildir, create=True)
        self.connections = 0
        self.deliveries = 0
        self.lock = threading.Lock()

    def log(self, name, line):
        with open(os.path.join(self.state, name), "a", encoding="utf-8") as f:
            f.write(line + "\n")

    def new_connection(self, peer):
        with self.lock:
            self.connections += 1
            number = self.connections
        self.log("connections.log", "%d %s:%s" % (number, peer[0], peer[1]))
        return number


class Handler:
    def __init__(self, recorder):
        self.recorder = recorder

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        if address.split("@", 1)[0].lower().startswith("refused"):
            return "553 5.7.1 <%s>: Sender address rejected" % address
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        local = address.split("@", 1)[0]
        if local.lower().startswith("refused"):
            return "550 5.1.1 <%s>: Recipient address rejected" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        with self.recorder.lock:
            self.recorder.deliveries += 1
            sequence = self.recorder.deliveries
        prefix = "Return-Path: <%s>\r\nX-Envelope-To: %s\r\nX-Connection: %d\r\nX-Sequence: %d\r\n" % (
            envelope.mail_from, ", ".join(envelope.rcpt_tos), getattr(session, "connection_number", 0), sequence)
        content = envelope.original_content
        self.recorder.maildir.add(prefix.encode("ascii") + content)
        return "250 Message accepted for delivery"


class CountingSMTP(SMTP):
    def __init__(self, *args, recorder=None, **kwargs):
        super().__init__(*args, **kwargs)
        self.recorder = recorder

    def connection_made(self, transport):
        fresh = self._original_transport is None and self.transport is None
        super().connection_made(transport)
        if fresh:
            self.connection_number = self.recorder.new_connection(transport.get_extra_info("peername"))
        self.session.connection_number = getattr(self, "connection_number", 0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--state", required=True, help="folder for the logs and the port file")
    parser.add_argument("--maildir", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--port", type=int, default=0, help="STARTTLS port (0: a free one)")
    parser.add_argument("--tls-port", action="store_true", help="also listen with TLS from the start")
    args = parser.parse_args()

    recorder = Recorder(args.state, args.maildir)
    handler = Handler(recorder)
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(args.cert, args.key)

    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login.decode("utf-8", "replace") == args.user
              and auth_data.password.decode("utf-8", "replace") == args.password)
        login = auth_data.login.decode("utf-8", "replace") if isinstance(auth_data, LoginPassword) else "?"
        recorder.log("auth.log", "%s %s %s" % (mechanism, login, "accepted" if ok else "refused"))
        return AuthResult(success=ok, handled=False)

    def factory(implicit_tls):
        return lambda: CountingSMTP(
            handler, recorder=recorder, hostname="tarvo-test",
            tls_context=None if implicit_tls else context,
            require_starttls=not implicit_tls,
            authenticator=authenticate, auth_required=True,
            auth_require_tls=not implicit_tls, auth_exclude_mechanism=["CRAM-MD5"])

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    servers = [loop.run_until_complete(loop.create_server(factory(False), "127.0.0.1", args.port))]
    lines = ["smtp=%d" % servers[0].sockets[0].getsockname()[1]]
    if args.tls_port:
        servers.append(loop.run_until_complete(
            loop.create_server(factory(True), "127.0.0.1", 0, ssl=context)))
        lines.append("smtps=%d" % servers[1].sockets[0].getsockname()[1])

    ports = os.path.join(args.state, "ports")
    with open(ports + ".new", "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")
    os.rename(ports + ".new", ports)

    loop.add_signal_handler(signal.SIGTERM, loop.stop)
    loop.add_signal_handler(signal.SIGINT, loop.stop)
    loop.run_forever()
    for server in servers:
        server.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())

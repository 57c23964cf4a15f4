"""Lists the messages of a maildir for the mail tests, in the order the server took them.

    read_maildir.py MAILDIR PARTS_FOLDER

For each message (by its X-Sequence header) it prints, in UTF-8, one item per line:

    MESSAGE <file name>
    H <header>\t<value as Python's email package decodes it>
    R <header>\t<value as it stands in the message>
    A <header>\t<display name>\t<address>        (From, To, Cc: one line per address)
    P <content type>\t<file name>\t<saved file>\t<bytes>   (every leaf part; saved under PARTS_FOLDER)
    END

Line breaks inside a value are shown as \\n.
"""

import email
import email.policy
import os
import sys


def flat(text):
    return str(text).replace("\r", "\\r").replace("\n", "\\n").replace("\t", "\\t")


def main():
    maildir, parts = sys.argv[1], sys.argv[2]
    os.makedirs(parts, exist_ok=True)
    found = []
    for sub in ("new", "cur"):
        folder = os.path.join(maildir, sub)
        if not os.path.isdir(folder):
            continue
        for name in os.listdir(folder):
            with open(os.path.join(folder, name), "rb") as f:
                raw = f.read()
            message = email.message_from_bytes(raw, policy=email.policy.default)
            sequence = int(message.get("X-Sequence", "0") or 0)
            found.append((sequence, name, message))
    found.sort(key=lambda item: (item[0], item[1]))
    out = []
    count = 0
    for sequence, name, message in found:
        out.append("MESSAGE " + name)
        for key, value in message.items():
            out.append("H %s\t%s" % (key, flat(value)))
        for key, value in message.raw_items():
            out.append("R %s\t%s" % (key, flat(value)))
        for key in ("From", "To", "Cc"):
            header = message.get(key)
            if header is None:
                continue
            for address in header.addresses:
                out.append("A %s\t%s\t%s" % (key, flat(address.display_name), flat(address.addr_spec)))
        for part in message.walk():
            if part.is_multipart():
                continue
            payload = part.get_payload(decode=True) or b""
            filename = part.get_filename() or ""
            count += 1
            saved = os.path.join(parts, "%d-%d.bin" % (sequence, count))
            with open(saved, "wb") as f:
                f.write(payload)
            out.append("P %s\t%s\t%s\t%d" % (part.get_content_type(), flat(filename), saved, len(payload)))
        out.append("END")
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main())

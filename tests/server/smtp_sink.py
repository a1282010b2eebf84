#!/usr/bin/env python3
"""A local SMTP server for the mail tests, on aiosmtpd.

Listens on 127.0.0.1 on a free port and prints "listening on PORT" once it accepts.
Every message that reaches DATA is kept in the folder as NNNN.eml (the bytes as
received) and NNNN.json (envelope and headers as Python's own mail parser reads them,
the decoded body, and the user that signed in).

The file "mode" in the folder, read on each command, makes the server refuse:
  refuse-rcpt  answers RCPT with 550 (nothing is kept)
  refuse-data  keeps the message, then answers DATA with 554
With --user and --password, AUTH is required (over the plain connection, which is
fine on loopback) and only that pair is accepted.
"""

import argparse
import asyncio
import json
import os
from email import policy
from email.parser import BytesParser

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Sink:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    def mode(self):
        try:
            with open(os.path.join(self.folder, "mode"), encoding="ascii") as f:
                return f.read().strip()
        except FileNotFoundError:
            return "accept"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.mode() == "refuse-rcpt":
            return "550 5.1.1 Mailbox unavailable"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.folder, "%04d" % self.count)
        raw = envelope.original_content or envelope.content
        message = BytesParser(policy=policy.default).parsebytes(raw)
        login = session.auth_data.login.decode() if isinstance(session.auth_data, LoginPassword) else None
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "auth_user": login,
            "headers": {name: str(value) for name, value in message.items()},
            "raw_headers": [name + ": " + value for name, value in message.raw_items()],
            "body": message.get_content(),
            "defects": [str(d) for d in message.defects],
        }
        with open(base + ".eml", "wb") as f:
            f.write(raw)
        # Written under another name first, so that a reader never sees half a file.
        with open(base + ".part", "w", encoding="utf-8") as f:
            json.dump(record, f, ensure_ascii=False)
        os.replace(base + ".part", base + ".json")
        if self.mode() == "refuse-data":
            return "554 5.6.0 Message refused"
        return "250 Message accepted"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--user")
    parser.add_argument("--password")
    args = parser.parse_args()
    sink = Sink(args.dir)

    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login == args.user.encode() and auth_data.password == args.password.encode())
        return AuthResult(success=ok, handled=False, auth_data=auth_data if ok else None)

    async def serve():
        loop = asyncio.get_running_loop()

        def connection():
            if args.user:
                return SMTP(sink, hostname="sink.test", loop=loop, auth_required=True,
                            auth_require_tls=False, authenticator=authenticate)
            return SMTP(sink, hostname="sink.test", loop=loop)

        server = await loop.create_server(connection, host="127.0.0.1", port=0)
        print("listening on %d" % server.sockets[0].getsockname()[1], flush=True)
        await asyncio.Event().wait()

    asyncio.run(serve())


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""An SMTP server on 127.0.0.1 for the e-mail tests.

Prints "PORT <n>" once it listens, then for each message it accepts the
envelope, the address headers and the MIME tree, one item a line, and "END".
Attachment bodies are compared with the file of the same name in
--files ("same" or "differs").

  smtp_peer.py [--cert C --key K] [--user U --password P] [--files DIR]
"""
import argparse
import asyncio
import email
import email.policy
import logging
import os
import ssl
import sys
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def say(line):
    print(line, flush=True)


class Handler:
    def __init__(self, files):
        self.files = files

    async def handle_DATA(self, server, session, envelope):
        say("MAIL FROM " + envelope.mail_from)
        say("RCPT TO " + " ".join(envelope.rcpt_tos))
        message = email.message_from_bytes(envelope.content, policy=email.policy.compat32)
        for name, value in message.items():
            if name in ("To", "From", "Subject", "Cc"):
                say("HEADER " + name + ": " + value)
        self.walk(message, 0)
        say("END")
        return "250 OK"

    def walk(self, part, depth):
        line = "PART %d %s" % (depth, part.get_content_type())
        disposition = part.get("Content-Disposition")
        if disposition:
            line += " disposition=" + disposition.split(";")[0].strip()
        if part.get_filename():
            line += " name=" + part.get_filename()
        encoding = part.get("Content-Transfer-Encoding")
        if encoding:
            line += " encoding=" + encoding
        if part.is_multipart():
            say(line)
            for sub in part.get_payload():
                self.walk(sub, depth + 1)
            return
        body = part.get_payload(decode=True) or b""
        if part.get_filename():
            path = os.path.join(self.files or "", part.get_filename())
            same = self.files and os.path.exists(path) and open(path, "rb").read() == body
            line += " same" if same else " differs"
        else:
            line += " text=" + body.decode("utf-8")
        say(line)


def main():
    # Refused handshakes and logins are what some tests want.
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)
    warnings.simplefilter("ignore", DeprecationWarning)
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--user")
    parser.add_argument("--password")
    parser.add_argument("--files")
    args = parser.parse_args()

    tls = None
    if args.cert:
        tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        tls.load_cert_chain(args.cert, args.key)

    def authenticate(server, session, envelope, mechanism, data):
        ok = isinstance(data, LoginPassword) and data.login.decode() == args.user and \
            data.password.decode() == args.password
        return AuthResult(success=ok, handled=False)

    def factory():
        return SMTP(Handler(args.files), hostname="peer.test", tls_context=tls,
                    require_starttls=tls is not None,
                    authenticator=authenticate if args.user else None,
                    auth_required=bool(args.user), auth_require_tls=True)

    loop = asyncio.new_event_loop()
    server = loop.run_until_complete(loop.create_server(factory, "127.0.0.1", 0))
    say("PORT %d" % server.sockets[0].getsockname()[1])
    # Ends when the test closes our standard input.
    loop.add_reader(sys.stdin.fileno(), lambda: sys.stdin.read(1) or loop.stop())
    loop.run_forever()


main()

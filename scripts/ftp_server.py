#!/usr/bin/python3
"""A small FTP server for the tests, the demo and the benchmark of vfris.

    ftp_server.py --root DIR [--port N] [--user U --password P]
                  [--mode normal|stall|close] [--after BYTES] [--only NAME]
                  [--tls none|offer|require|broken] [--cert FILE] [--log FILE]

Serves DIR (read and write) to one user on 127.0.0.1 and prints "PORT <n>"
on standard output once it listens (--port 0, the default, takes a free
port). It runs until it is killed.

The modes make a faulty server for the failure paths of a client:
  stall  a download sends BYTES bytes and then nothing more, keeping both
         connections open;
  close  a download sends BYTES bytes, closes the data connection and reports
         the transfer as complete ("226"), so only a size check can tell.
With --only the fault touches only downloads of that file name.

TLS (explicit, "AUTH TLS" on the same port):
  none     no TLS (the default): AUTH is an unknown command;
  offer    TLS for whoever asks, plain logins allowed too;
  require  plain logins and plain data connections are refused;
  broken   AUTH TLS is accepted and then answered with bytes that are not
           TLS, then the connection is closed; plain logins work.
The certificate is FILE (--cert, with its key in FILE.key); when FILE does
not exist a self-signed one for 127.0.0.1 and localhost, valid for a day, is
made there first, so a client can trust exactly it.
--log FILE appends "login tls|plain" at each login and "sent NAME tls|plain"
after each download, telling how the control and the data connection ran.
"""
import argparse
import datetime
import ipaddress
import logging
import os
import sys
import time

from pyftpdlib import handlers
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.servers import FTPServer, ThreadedFTPServer


def make_certificate(cert_path, key_path):
    from cryptography import x509
    from cryptography.hazmat.primitives import hashes, serialization
    from cryptography.hazmat.primitives.asymmetric import ec
    from cryptography.x509.oid import NameOID

    key = ec.generate_private_key(ec.SECP256R1())
    name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "127.0.0.1")])
    now = datetime.datetime.now(datetime.timezone.utc)
    cert = (x509.CertificateBuilder()
            .subject_name(name).issuer_name(name)
            .public_key(key.public_key())
            .serial_number(x509.random_serial_number())
            .not_valid_before(now - datetime.timedelta(minutes=5))
            .not_valid_after(now + datetime.timedelta(days=1))
            .add_extension(x509.SubjectAlternativeName([
                x509.IPAddress(ipaddress.ip_address("127.0.0.1")),
                x509.DNSName("localhost")]), critical=False)
            .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
            .sign(key, hashes.SHA256()))
    with open(key_path, "wb") as f:
        f.write(key.private_bytes(serialization.Encoding.PEM,
                                  serialization.PrivateFormat.PKCS8,
                                  serialization.NoEncryption()))
    with open(cert_path + ".tmp", "wb") as f:
        f.write(cert.public_bytes(serialization.Encoding.PEM))
    os.rename(cert_path + ".tmp", cert_path)  # a reader never sees half a file


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--user", default="vantor")
    ap.add_argument("--password", default="kelvarin")
    ap.add_argument("--mode", choices=["normal", "stall", "close"], default="normal")
    ap.add_argument("--after", type=int, default=4096)
    ap.add_argument("--only", default="")
    ap.add_argument("--tls", choices=["none", "offer", "require", "broken"], default="none")
    ap.add_argument("--cert", default="")
    ap.add_argument("--log", default="")
    args = ap.parse_args()
    logging.basicConfig(level=logging.CRITICAL)

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, os.path.abspath(args.root), perm="elradfmwMT")

    base_handler = handlers.FTPHandler
    if args.tls != "none":
        if not args.cert:
            ap.error("--tls needs --cert")
        if not os.path.exists(args.cert):
            make_certificate(args.cert, args.cert + ".key")
        base_handler = handlers.TLS_FTPHandler
        base_handler.certfile = args.cert
        base_handler.keyfile = args.cert + ".key"
        base_handler.tls_control_required = args.tls == "require"
        base_handler.tls_data_required = args.tls == "require"
        # Clients resume the control connection's TLS session on the data
        # connections, which OpenSSL refuses without a session id context.
        base_handler.ssl_context = base_handler.get_ssl_context()
        base_handler.ssl_context.set_session_id(b"vfris-test")

        class DataHandler(handlers.TLS_DTPHandler):
            # A client may run the TLS handshake on a data connection as soon
            # as it connects, before its transfer command; pyftpdlib takes a
            # data connection that is readable that early for one the client
            # dropped and closes it. While the handshake runs, it is not.
            def readable(self):
                if not self.receive and not self._initialized:
                    return self._ssl_accepting or self._ssl_want_read
                return super().readable()

        base_handler.dtp_handler = DataHandler

    def log(line):
        if args.log:
            with open(args.log, "a") as f:
                f.write(line + "\n")

    class Handler(base_handler):
        def secure(self):
            return "tls" if getattr(self, "_ssl_established", False) else "plain"

        def on_login(self, username):
            log("login " + self.secure())

        def on_file_sent(self, file):
            data = "tls" if getattr(self, "_prot", False) else "plain"
            log("sent %s %s" % (os.path.basename(file), data))

        if args.tls == "broken":
            def ftp_AUTH(self, line):
                self.respond("234 AUTH %s successful." % line.upper())
                self.push(b"this is no TLS handshake\r\n" * 8)
                self.close_when_done()

    Handler.authorizer = authorizer
    Handler.banner = "test server ready"
    server_class = FTPServer

    if args.mode != "normal":
        # The producer is the one place that hands file data to the data
        # connection; sendfile() would bypass it.
        Handler.use_sendfile = False
        base = handlers.FileProducer

        class FaultyProducer(base):
            def __init__(self, file, type):
                super().__init__(file, type)
                name = os.path.basename(getattr(file, "name", ""))
                self.faulty = not args.only or name == args.only
                self.sent = 0

            def more(self):
                if not self.faulty:
                    return super().more()
                if self.sent >= args.after:
                    if args.mode == "stall":
                        time.sleep(3600)  # this connection's thread only
                    return b""  # "close": the transfer looks complete
                data = super().more()
                data = data[: args.after - self.sent]
                self.sent += len(data)
                return data

        handlers.FileProducer = FaultyProducer
        server_class = ThreadedFTPServer  # a stalled connection blocks only itself

    server = server_class(("127.0.0.1", args.port), Handler)
    server.max_cons = 64
    print("PORT %d" % server.address[1], flush=True)
    sys.stdout.close()
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()

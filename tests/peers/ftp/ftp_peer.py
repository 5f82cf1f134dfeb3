#!/usr/bin/python3
"""A scripted FTP server for tests (pyftpdlib).

Serves one folder to one account on 127.0.0.1. Prints "PORT <n>" once it listens (port 0
asks for a free one). Reads commands from standard input, one a line, each answered "OK":
  fault <name>   the fault for what follows (none, drop-login, stall-login, drop-list,
                 drop-transfer, stall-transfer, stall-reply, close-after-login)
Ends when standard input closes.
"""

import argparse
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer

FAULT = "none"
CUT_AFTER = 1024  # bytes of a file sent before a transfer fault strikes
LOG = None
# Logged after the server closed a connection of its own accord.
CLOSED = "(closed by the server)"


def log(line):
    if LOG:
        with open(LOG, "a", encoding="utf-8", errors="replace") as f:
            f.write(line + "\n")


class FaultyDTP(DTPHandler):
    def send(self, data):
        if FAULT in ("drop-transfer", "stall-transfer") and not self.receive:
            room = CUT_AFTER - self.tot_bytes_sent
            if room <= 0:
                if FAULT == "drop-transfer":
                    self.cmd_channel.close()
                else:
                    self.modify_ioloop_events(self.ioloop.READ)
                return 0
            data = data[:room]
        return DTPHandler.send(self, data)


class FaultyHandler(FTPHandler):
    dtp_handler = FaultyDTP
    use_sendfile = False

    def pre_process_command(self, line, cmd, arg):
        log(cmd if cmd == "PASS" else line)
        if FAULT == "stall-reply" and self.authenticated:
            return  # no answer, ever
        FTPHandler.pre_process_command(self, line, cmd, arg)

    def ftp_PASS(self, line):
        if FAULT == "drop-login":
            self.close()
            return
        if FAULT == "stall-login":
            return
        FTPHandler.ftp_PASS(self, line)
        if FAULT == "close-after-login" and self.authenticated:
            self.ioloop.call_later(0.2, self.close_and_log, _errback=lambda: None)

    def close_and_log(self):
        self.close()
        log(CLOSED)

    def ftp_LIST(self, path):
        if FAULT == "drop-list":
            self.push("150 Here comes the listing.\r\n")
            self.close_when_done()
            return
        return FTPHandler.ftp_LIST(self, path)


def read_commands():
    global FAULT
    for line in sys.stdin:
        words = line.split()
        if len(words) == 2 and words[0] == "fault":
            FAULT = words[1]
        print("OK", flush=True)
    os._exit(0)


def self_signed(folder):
    from OpenSSL import crypto

    key = crypto.PKey()
    key.generate_key(crypto.TYPE_RSA, 2048)
    cert = crypto.X509()
    cert.get_subject().CN = "127.0.0.1"
    cert.set_serial_number(1)
    cert.gmtime_adj_notBefore(0)
    cert.gmtime_adj_notAfter(3600)
    cert.set_issuer(cert.get_subject())
    cert.set_pubkey(key)
    cert.sign(key, "sha256")
    path = os.path.join(folder, "peer.pem")
    with open(path, "wb") as f:
        f.write(crypto.dump_privatekey(crypto.FILETYPE_PEM, key))
        f.write(crypto.dump_certificate(crypto.FILETYPE_PEM, cert))
    return path


def main():
    global LOG
    p = argparse.ArgumentParser()
    p.add_argument("--root", required=True)
    p.add_argument("--user", required=True)
    p.add_argument("--password", required=True)
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--log", help="file that receives every command (PASS without its value)")
    p.add_argument("--tls", metavar="FOLDER", help="offer TLS with a self-signed certificate made there")
    a = p.parse_args()
    LOG = a.log

    authorizer = DummyAuthorizer()
    authorizer.add_user(a.user, a.password, a.root, perm="elradfmwMT")
    handler = FaultyHandler
    if a.tls:
        from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler

        class TlsHandler(TLS_FTPHandler, FaultyHandler):
            dtp_handler = TLS_DTPHandler
            certfile = self_signed(a.tls)

        handler = TlsHandler
    handler.authorizer = authorizer
    handler.passive_ports = None
    handler.timeout = 60
    handler.auth_failed_timeout = 0.1
    server = FTPServer(("127.0.0.1", a.port), handler)
    print("PORT %d" % server.socket.getsockname()[1], flush=True)
    threading.Thread(target=read_commands, daemon=True).start()
    server.serve_forever(handle_exit=False)


if __name__ == "__main__":
    import logging

    logging.basicConfig(level=logging.CRITICAL)
    main()

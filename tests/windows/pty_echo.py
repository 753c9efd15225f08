#!/usr/bin/env python3
"""Runs a command with a COM port of the Wine prefix mapped to a
pseudo-terminal whose other side sends back every byte it gets, so that a
test under Wine can drive a real serial line.

    pty_echo.py [--port COM5] -- command [arguments...]

The prefix is $WINEPREFIX (else ~/.wine); its dosdevices/com5 becomes a link
to the terminal for the command's time (an earlier link is put back after),
and the command finds the port's name in LQRX_TEST_COM_PORT. The result is
the command's.
"""
import os
import pty
import select
import subprocess
import sys
import threading
import tty


def main(argv):
    port = "COM5"
    if len(argv) > 2 and argv[1] == "--port":
        port = argv[2].upper()
        argv = argv[:1] + argv[3:]
    if len(argv) < 3 or argv[1] != "--" or not port.startswith("COM") or not port[3:].isdigit():
        sys.stderr.write(__doc__)
        return 2
    command = argv[2:]
    prefix = os.environ.get("WINEPREFIX") or os.path.expanduser("~/.wine")
    devices = os.path.join(prefix, "dosdevices")
    if not os.path.isdir(devices):
        sys.stderr.write("pty_echo: no Wine prefix at %s\n" % prefix)
        return 2

    master, slave = pty.openpty()
    tty.setraw(slave)  # no echo, no line editing, every byte as it is
    link = os.path.join(devices, port.lower())
    old = None
    if os.path.islink(link):
        old = os.readlink(link)
        os.unlink(link)
    elif os.path.lexists(link):
        sys.stderr.write("pty_echo: %s exists and is not a link\n" % link)
        return 2
    os.symlink(os.ttyname(slave), link)

    stop = threading.Event()

    def echo():
        while not stop.is_set():
            ready, _, _ = select.select([master], [], [], 0.1)
            if not ready:
                continue
            try:
                data = os.read(master, 65536)
            except OSError:
                break
            while data:
                data = data[os.write(master, data):]

    thread = threading.Thread(target=echo, daemon=True)
    thread.start()
    try:
        return subprocess.call(command, env=dict(os.environ, LQRX_TEST_COM_PORT=port))
    finally:
        stop.set()
        thread.join(2)
        os.unlink(link)
        if old is not None:
            os.symlink(old, link)
        os.close(master)
        os.close(slave)


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/python3
"""One XMODEM transfer (checksum form) with Debian's python3-xmodem on a terminal device.

    xmodem_peer.py recv DEVICE FILE    receive into FILE
    xmodem_peer.py send DEVICE FILE    send FILE

Exit status 0 when the transfer completed.
"""
import os
import select
import sys
import termios
import time
import tty

from xmodem import XMODEM


def main():
    mode, device, path = sys.argv[1:4]
    fd = os.open(device, os.O_RDWR | os.O_NOCTTY)
    tty.setraw(fd, termios.TCSANOW)  # keep a NAK that came before we were ready

    def getc(size, timeout=1):
        data = b""
        deadline = time.monotonic() + timeout
        while len(data) < size:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                break
            data += os.read(fd, size - len(data))
        return data or None

    def putc(data, timeout=1):
        return os.write(fd, data)

    modem = XMODEM(getc, putc, mode="xmodem")
    if mode == "recv":
        with open(path, "wb") as stream:
            ok = modem.recv(stream, crc_mode=0, quiet=1) is not None
    else:
        with open(path, "rb") as stream:
            ok = modem.send(stream, quiet=True)
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()

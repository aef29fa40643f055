"""A virtual X server of the caller's own for the bench scripts: Xvfb on a display it picks itself
(-displayfd), so that no display of anyone else's is ever used."""
import os
import subprocess


def start_xvfb(size="640x480"):
    """Starts Xvfb with one screen of `size` (WIDTHxHEIGHT) at 24 bits; returns the process and its
    display name (":N") once it takes clients."""
    read, write = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write), "-noreset", "-nolisten", "tcp", "-screen", "0", size + "x24"],
        pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            raise SystemExit("Xvfb gave no display")
        number += chunk
    os.close(read)
    return xvfb, ":" + number.decode().strip()

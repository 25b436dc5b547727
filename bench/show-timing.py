#!/usr/bin/env python3
"""The real program on this display, measured from outside: how long a default transition
takes on screen, and how much of a core the program and the X server use while a picture is
held, with the clock shown and hidden.

Runs inside scripts/wine-session.sh (WINEPREFIX, DISPLAY and CORVELLE_XVFB_PID set), as
bench/show-timing.sh starts it. Prints one line per figure.

    bench/show-timing.py <corvelle.scr> <label> [x,y,width,height]

With a rectangle (the primary monitor's, on a desktop of several) only that part of the
screen is watched, and the first transition, during which every monitor changes at once, is
timed as well.
"""
import ctypes
import os
import subprocess
import sys
import time

KEY = r"HKCU\Software\CorvelleScrSaver"
NOMINAL_FRAMES, INTERVAL = 100, 0.032  # the default speed: 100 frames of 32 ms


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_char)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int)]


class Screen:
    """Small patches of the root window, away from the clock, read straight from the server."""

    def __init__(self, region=None):
        self.x = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XGetImage.restype = ctypes.POINTER(XImage)
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                     ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XFree.argtypes = [ctypes.c_void_p]
        self.display = self.x.XOpenDisplay(None)
        if not self.display:
            sys.exit("no X display")
        self.root = self.x.XDefaultRootWindow(self.display)
        self.x.XDisplayWidth.argtypes = self.x.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
        w, h = self.x.XDisplayWidth(self.display, 0), self.x.XDisplayHeight(self.display, 0)
        x0, y0 = 0, 0
        if region:
            x0, y0, w, h = region
        self.patches = [(x0 + w * i // 6, y0 + h * j // 5) for i in (1, 3, 5) for j in (1, 2, 3)]

    def sample(self):
        out = b""
        for px, py in self.patches:
            img = self.x.XGetImage(self.display, self.root, px, py, 8, 8, 0xFFFFFFFF, 2)
            if not img:
                continue
            out += ctypes.string_at(img.contents.data, img.contents.bytes_per_line * 8)
            self.x.XFree(img.contents.data)
            self.x.XFree(img)
        return out


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def memory_mb(pid, field):
    """VmRSS (resident now) or VmHWM (the most resident so far) of the process, in MB."""
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1]) / 1024
    return 0.0


def write_settings(**values):
    for name, value in values.items():
        subprocess.run(["wine", "reg", "add", KEY, "/v", name, "/t", "REG_DWORD", "/d", str(value), "/f"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)


def wait_change(screen, still, timeout):
    """The time of the first change of the patches after `still`, or None."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if screen.sample() != still:
            return time.monotonic()
        time.sleep(0.002)
    return None


def transition(screen, timeout=30.0, settle=0.5):
    """Waits for the screen to start changing and then to stand still for `settle` seconds:
    the time from the first change to the last."""
    still = screen.sample()
    first = wait_change(screen, still, timeout)
    if first is None:
        return None
    last, current = first, screen.sample()
    while time.monotonic() - last < settle:
        now = screen.sample()
        if now != current:
            last, current = time.monotonic(), now
        time.sleep(0.002)
    return last - first


def run(scr, label, hide_clock, region=None):
    write_settings(ImageDuration=12, EffectSpeed=5, HideClock=int(hide_clock), ShowNewEffectsEnabled=1,
                   RotozoomEnabled=1, SmoothEnabled=1, MouseMoveExit=0)
    screen = Screen(region)
    show = subprocess.Popen(["wine", scr, "/s"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        # The first transition starts with the show (on every monitor at once); a picture is
        # then held for 12 s.
        first = transition(screen)
        if first is None:
            sys.exit("the show did not start")
        clock = "clock hidden" if hide_clock else "clock shown"
        if region:
            duration = first * NOMINAL_FRAMES / (NOMINAL_FRAMES - 1)
            print(f"{label}, first transition, every monitor changing ({clock}): {duration:.2f} s against "
                  f"{NOMINAL_FRAMES * INTERVAL:.1f} s nominal")
        time.sleep(2)
        print(f"{label}, holding a picture, {clock}: {memory_mb(show.pid, 'VmRSS'):.0f} MB resident, "
              f"at most {memory_mb(show.pid, 'VmHWM'):.0f} MB so far")
        xvfb = os.environ.get("CORVELLE_XVFB_PID")
        program0, server0, wall0 = cpu_seconds(show.pid), xvfb and cpu_seconds(xvfb), time.monotonic()
        time.sleep(6)
        wall = time.monotonic() - wall0
        program = (cpu_seconds(show.pid) - program0) / wall
        print(f"{label}, holding a picture, {clock}: program {100 * program:.1f} % of a core", end="")
        if xvfb:
            print(f", X server {100 * (cpu_seconds(xvfb) - server0) / wall:.1f} %", end="")
        print()
        program0, server0, wall0 = cpu_seconds(show.pid), xvfb and cpu_seconds(xvfb), time.monotonic()
        span = transition(screen)
        if span is None:
            sys.exit("no second transition")
        # The program's share from the end of the hold to the end of the transition, which
        # includes the half second that shows the transition has ended.
        elapsed = time.monotonic() - wall0
        busy = (cpu_seconds(show.pid) - program0) / elapsed
        server = xvfb and (cpu_seconds(xvfb) - server0) / elapsed
        # The span runs from the first frame shown to the final picture: 99 of the 100 periods.
        duration = span * NOMINAL_FRAMES / (NOMINAL_FRAMES - 1)
        nominal = NOMINAL_FRAMES * INTERVAL
        print(f"{label}, default transition ({clock}): {duration:.2f} s against {nominal:.1f} s nominal "
              f"({100 * duration / nominal:.0f} %), program {100 * busy:.0f} % of a core meanwhile", end="")
        if xvfb:
            print(f", X server {100 * server:.0f} %", end="")
        print()
    finally:
        show.terminate()
        show.wait()


def main():
    scr, label = sys.argv[1], sys.argv[2]
    region = tuple(int(v) for v in sys.argv[3].split(",")) if len(sys.argv) > 3 else None
    for hide_clock in (False, True):
        run(scr, label, hide_clock, region)
    subprocess.run(["wine", "reg", "delete", KEY, "/f"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


if __name__ == "__main__":
    main()

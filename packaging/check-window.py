#!/usr/bin/env python3
"""Finds a top-level X window by its title, compares what it shows with a PNG, and closes it.

Usage: check-window.py frame TITLE EXPECTED.png SECONDS   waits for the window and its frame
       check-window.py close TITLE                        asks the window to close, as a window
                                                          manager's close button does
It speaks to the X server through libX11 with ctypes and reads the PNG with zlib, so that the
package test needs nothing beyond python3 and libx11-6 on the host.

It stays apart from the tests' real-window harness (tests/harness/) on purpose: the package
test checks the installed package in a fresh Debian root, on a machine where the test build
(GoogleTest, the harness, the scene that works out the expected frame) need not exist, and
compares with the committed docs/screenshot.png instead of a frame worked out by the scene.
"""

import ctypes
import ctypes.util
import os
import struct
import sys
import time
import zlib

POLL_SECONDS = 0.05
Z_PIXMAP = 2
CLIENT_MESSAGE = 33
IS_VIEWABLE = 2


class XImage(ctypes.Structure):
    # Only the leading fields are read; the rest of the structure stays with Xlib.
    _fields_ = [
        ("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
        ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
        ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
        ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
        ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
    ]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
        ("height", ctypes.c_int), ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
        ("visual", ctypes.c_void_p), ("root", ctypes.c_ulong), ("class_", ctypes.c_int),
        ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
        ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
        ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
        ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
        ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
        ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
        ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p),
    ]


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
        ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
        ("data", ctypes.c_long * 5),
    ]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def load_xlib():
    xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XQueryTree.argtypes = [
        ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
        ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
        ctypes.POINTER(ctypes.c_uint)]
    xlib.XFetchName.argtypes = [
        ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
    xlib.XFree.argtypes = [ctypes.c_void_p]
    xlib.XGetWindowAttributes.argtypes = [
        ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
    xlib.XGetImage.restype = ctypes.POINTER(XImage)
    xlib.XGetImage.argtypes = [
        ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
        ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    xlib.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [
        ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
    xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    # Errors such as a window that went away between two requests are answered by the checks
    # that follow; Xlib's default handler would end the script instead.
    handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
    xlib.ignore_errors = handler_type(lambda display, error: 0)
    xlib.XSetErrorHandler.argtypes = [handler_type]
    xlib.XSetErrorHandler(xlib.ignore_errors)
    return xlib


def find_window(xlib, display, title):
    root = xlib.XDefaultRootWindow(display)
    root_return, parent = ctypes.c_ulong(), ctypes.c_ulong()
    children = ctypes.POINTER(ctypes.c_ulong)()
    count = ctypes.c_uint()
    if not xlib.XQueryTree(display, root, ctypes.byref(root_return), ctypes.byref(parent),
                           ctypes.byref(children), ctypes.byref(count)):
        return None
    found = None
    for i in range(count.value):
        name = ctypes.c_char_p()
        if xlib.XFetchName(display, children[i], ctypes.byref(name)) and name.value is not None:
            matches = name.value == title.encode()
            xlib.XFree(name)
            attributes = XWindowAttributes()
            if matches and xlib.XGetWindowAttributes(display, children[i],
                                                     ctypes.byref(attributes)):
                if attributes.map_state == IS_VIEWABLE:
                    found = (children[i], attributes.width, attributes.height)
                    break
    if children:
        xlib.XFree(children)
    return found


def capture(xlib, display, window, width, height):
    """The window's pixels as RGB bytes, top row first, or None when it cannot be read."""
    image = xlib.XGetImage(display, window, 0, 0, width, height, ~0 & (2**64 - 1), Z_PIXMAP)
    if not image:
        return None
    try:
        picture = image.contents
        if picture.bits_per_pixel != 32 or picture.red_mask != 0xFF0000 or \
                picture.blue_mask != 0xFF or picture.byte_order != 0:
            raise SystemExit("unexpected X image layout: %d bits per pixel, byte order %d"
                             % (picture.bits_per_pixel, picture.byte_order))
        rows = ctypes.string_at(picture.data, picture.bytes_per_line * height)
    finally:
        xlib.XDestroyImage(image)
    rgb = bytearray(width * height * 3)
    for y in range(height):
        row = rows[y * picture.bytes_per_line:y * picture.bytes_per_line + width * 4]
        out = y * width * 3
        rgb[out:out + width * 3:3] = row[2::4]
        rgb[out + 1:out + width * 3:3] = row[1::4]
        rgb[out + 2:out + width * 3:3] = row[0::4]
    return bytes(rgb)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read_png(path):
    """An 8-bit RGB or RGBA, non-interlaced PNG as (width, height, RGB bytes)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit("%s is not a PNG file" % path)
    offset, idat, header = 8, bytearray(), None
    while offset < len(data):
        length, kind = struct.unpack(">I4s", data[offset:offset + 8])
        body = data[offset + 8:offset + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        offset += 12 + length
    width, height, depth, colour, _, _, interlace = header
    channels = {2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace != 0:
        raise SystemExit("%s: only 8-bit RGB or RGBA without interlacing is read" % path)
    raw = zlib.decompress(bytes(idat))
    stride = width * channels
    previous = bytearray(stride)
    pixels = bytearray()
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if kind == 1:
            for i in range(channels, stride):
                line[i] = (line[i] + line[i - channels]) & 0xFF
        elif kind == 2:
            line = bytearray((a + b) & 0xFF for a, b in zip(line, previous))
        elif kind == 3:
            for i in range(stride):
                left = line[i - channels] if i >= channels else 0
                line[i] = (line[i] + ((left + previous[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                left = line[i - channels] if i >= channels else 0
                upper_left = previous[i - channels] if i >= channels else 0
                line[i] = (line[i] + paeth(left, previous[i], upper_left)) & 0xFF
        elif kind != 0:
            raise SystemExit("%s: unknown PNG filter %d" % (path, kind))
        pixels += line
        previous = line
    if channels == 4:
        rgb = bytearray(width * height * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = pixels[0::4], pixels[1::4], pixels[2::4]
        pixels = rgb
    return width, height, bytes(pixels)


def first_difference(got, expected, width):
    for i in range(0, len(expected), 3):
        if got[i:i + 3] != expected[i:i + 3]:
            pixel = i // 3
            return "(%d, %d) is #%s, expected #%s" % (
                pixel % width, pixel // width, got[i:i + 3].hex(), expected[i:i + 3].hex())
    return None


def open_display(xlib):
    display = xlib.XOpenDisplay(None)
    if not display:
        raise SystemExit("cannot open the display %s" % os.environ.get("DISPLAY"))
    return display


def check_frame(title, expected_path, seconds):
    width, height, expected = read_png(expected_path)
    xlib = load_xlib()
    display = open_display(xlib)
    deadline = time.monotonic() + seconds
    last = "the window %r did not appear" % title
    while time.monotonic() < deadline:
        found = find_window(xlib, display, title)
        if found:
            window, window_width, window_height = found
            if (window_width, window_height) != (width, height):
                last = "the window is %d x %d, the picture %d x %d" % (
                    window_width, window_height, width, height)
            else:
                got = capture(xlib, display, window, width, height)
                if got == expected:
                    print("the window %r shows %s exactly (%d x %d)"
                          % (title, expected_path, width, height))
                    return 0
                if got is not None:
                    last = "pixel " + first_difference(got, expected, width)
        time.sleep(POLL_SECONDS)
    print("after %s s: %s" % (seconds, last), file=sys.stderr)
    return 1


def close_window(title):
    xlib = load_xlib()
    display = open_display(xlib)
    found = find_window(xlib, display, title)
    if not found:
        print("no window %r to close" % title, file=sys.stderr)
        return 1
    event = XEvent()
    event.xclient.type = CLIENT_MESSAGE
    event.xclient.send_event = 1
    event.xclient.display = display
    event.xclient.window = found[0]
    event.xclient.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    xlib.XSendEvent(display, found[0], 0, 0, ctypes.byref(event))
    xlib.XSync(display, 0)
    return 0


def main(args):
    if len(args) == 4 and args[0] == "frame":
        return check_frame(args[1], args[2], float(args[3]))
    if len(args) == 2 and args[0] == "close":
        return close_window(args[1])
    print(__doc__.split("\n\n")[0], file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

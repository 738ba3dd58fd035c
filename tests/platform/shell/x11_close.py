"""Asks a top-level X11 window to close the way a window manager does (WM_DELETE_WINDOW), with
libX11 through ctypes: Xvfb runs no window manager of its own."""

import ctypes
import ctypes.util

_x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
_x.XOpenDisplay.restype = ctypes.c_void_p
_x.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x.XDefaultRootWindow.restype = ctypes.c_ulong
_x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x.XInternAtom.restype = ctypes.c_ulong
_x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                          ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                          ctypes.POINTER(ctypes.c_uint)]
_x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
_x.XFree.argtypes = [ctypes.c_void_p]
_x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
_x.XFlush.argtypes = [ctypes.c_void_p]
_x.XCloseDisplay.argtypes = [ctypes.c_void_p]

# Windows come and go while the tree is walked (another program closing, GTK's short-lived
# windows): a request about a window that is gone must not end the test, as Xlib's default
# handler would.
_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda display, event: 0)
_x.XSetErrorHandler.restype = ctypes.c_void_p
_x.XSetErrorHandler.argtypes = [_ERROR_HANDLER.__class__]
_x.XSetErrorHandler(_ERROR_HANDLER)


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("client", _ClientMessage), ("pad", ctypes.c_long * 24)]


def _windows(display, window):
    root, parent = ctypes.c_ulong(), ctypes.c_ulong()
    children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
    if not _x.XQueryTree(display, window, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(children),
                         ctypes.byref(count)):
        return []
    found = [children[i] for i in range(count.value)]
    if children:
        _x.XFree(children)
    return found + [w for c in found for w in _windows(display, c)]


def close_windows_titled(title):
    """Sends WM_DELETE_WINDOW to every window with that title; answers how many it found."""
    display = _x.XOpenDisplay(None)
    if not display:
        raise RuntimeError("no X display")
    try:
        protocols = _x.XInternAtom(display, b"WM_PROTOCOLS", 0)
        delete = _x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        sent = 0
        for w in _windows(display, _x.XDefaultRootWindow(display)):
            name = ctypes.c_char_p()
            if _x.XFetchName(display, w, ctypes.byref(name)) and name.value is not None:
                matches = name.value.decode(errors="replace") == title
                _x.XFree(name)
                if matches:
                    event = _Event()
                    event.client.type = 33  # ClientMessage
                    event.client.window = w
                    event.client.message_type = protocols
                    event.client.format = 32
                    event.client.data[0] = delete
                    event.client.data[1] = 0  # CurrentTime
                    _x.XSendEvent(display, w, 0, 0, ctypes.byref(event))
                    sent += 1
        _x.XFlush(display)
        return sent
    finally:
        _x.XCloseDisplay(display)

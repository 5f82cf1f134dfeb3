// A small X11 window with a given title, shown until the process is ended: the
// platform window that the window searches look for. Usage: qv_x11_title_window DISPLAY TITLE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  // A busy test server may refuse a client for a moment: try for a few seconds.
  Display* dpy = nullptr;
  for (int i = 0; i < 50 && !dpy; ++i) {
    dpy = XOpenDisplay(argv[1]);
    if (!dpy) usleep(100000);
  }
  if (!dpy) {
    std::fprintf(stderr, "cannot open display %s\n", argv[1]);
    return 1;
  }
  const int screen = DefaultScreen(dpy);
  Window w = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), 10, 10, 200, 80, 1, BlackPixel(dpy, screen),
                                 WhitePixel(dpy, screen));
  XStoreName(dpy, w, argv[2]);
  const Atom netName = XInternAtom(dpy, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
  XChangeProperty(dpy, w, netName, utf8, 8, PropModeReplace, reinterpret_cast<unsigned char*>(argv[2]),
                  static_cast<int>(std::strlen(argv[2])));
  const long pid = getpid();
  XChangeProperty(dpy, w, XInternAtom(dpy, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  XClassHint hint{const_cast<char*>("qvtitle"), const_cast<char*>("QVTitleWindow")};
  XSetClassHint(dpy, w, &hint);
  XMapWindow(dpy, w);
  XFlush(dpy);
  std::printf("mapped\n");
  std::fflush(stdout);
  for (;;) {
    XEvent e;
    XNextEvent(dpy, &e);
  }
}

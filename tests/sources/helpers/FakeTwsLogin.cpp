// A stand-in for the trading workstation under Xvfb: it opens a login dialog titled
// "Login" (class SunAwtDialog), appends every key it receives to the file named by
// QV_FAKE_TWS_OUT, and on Space after some typing replaces the dialog by a main window
// titled "IB Trader Workstation". With QV_FAKE_TWS_MODE=foreign it only shows the
// dialog and logs keys. Closing its last window ends it; it never runs longer than
// QV_FAKE_TWS_SECONDS (120 s by default: a busy machine stretches a test's steps).

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/select.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

Window MakeWindow(Display* dpy, const char* title, const char* cls) {
  const int screen = DefaultScreen(dpy);
  Window w = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), 10, 10, 300, 120, 1, BlackPixel(dpy, screen),
                                 WhitePixel(dpy, screen));
  XStoreName(dpy, w, title);
  XChangeProperty(dpy, w, XInternAtom(dpy, "_NET_WM_NAME", False), XInternAtom(dpy, "UTF8_STRING", False), 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(title), static_cast<int>(std::strlen(title)));
  XClassHint hint;
  hint.res_name = const_cast<char*>("faketws");
  hint.res_class = const_cast<char*>(cls);
  XSetClassHint(dpy, w, &hint);
  const long pid = getpid();
  XChangeProperty(dpy, w, XInternAtom(dpy, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  Atom del = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(dpy, w, &del, 1);
  XSelectInput(dpy, w, KeyPressMask | StructureNotifyMask);
  XMapWindow(dpy, w);
  XFlush(dpy);
  return w;
}

void Log(const std::string& text) {
  const char* out = std::getenv("QV_FAKE_TWS_OUT");
  if (!out) return;
  if (FILE* f = std::fopen(out, "ab")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
}

}  // namespace

int main() {
  // A busy test server may refuse a client for a moment: try for a few seconds.
  Display* dpy = nullptr;
  for (int i = 0; i < 50 && !dpy; ++i) {
    dpy = XOpenDisplay(nullptr);
    if (!dpy) usleep(100000);
  }
  if (!dpy) {
    std::fprintf(stderr, "cannot open display\n");
    return 2;
  }
  const char* mode = std::getenv("QV_FAKE_TWS_MODE");
  const bool foreign = mode && std::strcmp(mode, "foreign") == 0;
  Window login = MakeWindow(dpy, "Login", "SunAwtDialog");
  Window main = 0;
  std::size_t typed = 0;
  const Atom del = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
  const char* seconds = std::getenv("QV_FAKE_TWS_SECONDS");
  const std::time_t end = std::time(nullptr) + (seconds ? std::atoi(seconds) : 120);
  const int fd = ConnectionNumber(dpy);
  while ((login != 0 || main != 0) && std::time(nullptr) < end) {
    while (XPending(dpy) > 0) {
      XEvent ev;
      XNextEvent(dpy, &ev);
      if (ev.type == KeyPress) {
        char buf[16] = {0};
        KeySym sym = 0;
        const int n = XLookupString(&ev.xkey, buf, sizeof buf - 1, &sym, nullptr);
        std::string key = sym == XK_Tab ? std::string("\t") : std::string(buf, n > 0 ? n : 0);
        Log(key);
        if (!foreign && ev.xkey.window == login && sym == XK_space && typed > 0) {
          XDestroyWindow(dpy, login);
          login = 0;
          main = MakeWindow(dpy, "IB Trader Workstation", "FakeTws");
        }
        typed += key.size();
      } else if (ev.type == ClientMessage && static_cast<Atom>(ev.xclient.data.l[0]) == del) {
        XDestroyWindow(dpy, ev.xclient.window);
        if (ev.xclient.window == login) login = 0;
        if (ev.xclient.window == main) main = 0;
        XFlush(dpy);
      }
    }
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    timeval tv{0, 100000};
    select(fd + 1, &set, nullptr, nullptr, &tv);
  }
  XCloseDisplay(dpy);
  return 0;
}

#include "sources/TX11DesktopWindows.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" {
#include <xdo.h>
}

namespace qv {

namespace {

// A window can vanish between the search and the questions about it; the X server then
// answers with an error, which must not end the program.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

class TErrorHandlerScope {
 public:
  TErrorHandlerScope() : old_(XSetErrorHandler(IgnoreXError)) {}
  ~TErrorHandlerScope() { XSetErrorHandler(old_); }

 private:
  XErrorHandler old_;
};

// One property of the window as bytes (8-bit) or longs (32-bit); empty when absent.
std::vector<unsigned char> Property(Display* dpy, Window w, Atom prop, Atom type, int& format, unsigned long& items) {
  Atom actualType = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  items = 0;
  format = 0;
  if (XGetWindowProperty(dpy, w, prop, 0, 1024, False, type, &actualType, &format, &items, &after, &data) !=
          Success ||
      !data) {
    items = 0;
    return {};
  }
  const std::size_t unit = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
  std::vector<unsigned char> bytes(data, data + items * unit);
  XFree(data);
  return bytes;
}

// _NET_WM_NAME (UTF-8) when the window has it, else WM_NAME.
std::string WindowTitle(Display* dpy, Window w) {
  int format = 0;
  unsigned long items = 0;
  const Atom netName = XInternAtom(dpy, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
  auto bytes = Property(dpy, w, netName, utf8, format, items);
  if (bytes.empty() || format != 8) bytes = Property(dpy, w, XA_WM_NAME, AnyPropertyType, format, items);
  if (format != 8) return {};
  return std::string(bytes.begin(), bytes.end());
}

std::int64_t WindowProcess(Display* dpy, Window w) {
  int format = 0;
  unsigned long items = 0;
  const auto bytes = Property(dpy, w, XInternAtom(dpy, "_NET_WM_PID", False), XA_CARDINAL, format, items);
  if (format != 32 || items < 1 || bytes.size() < sizeof(long)) return 0;
  long pid = 0;
  std::memcpy(&pid, bytes.data(), sizeof pid);
  return pid;
}

std::string WindowClass(Display* dpy, Window w) {
  XClassHint hint{};
  if (!XGetClassHint(dpy, w, &hint)) return {};
  std::string cls = hint.res_class ? hint.res_class : "";
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return cls;
}

}  // namespace

TX11DesktopWindows::TX11DesktopWindows(std::string display) : display_(std::move(display)) {}

std::string TX11DesktopWindows::DisplayName() const {
  if (!display_.empty()) return display_;
  const char* env = std::getenv("DISPLAY");
  return env ? env : "";
}

std::vector<TDesktopWindow> TX11DesktopWindows::Windows() {
  std::vector<TDesktopWindow> result;
  const std::string name = DisplayName();
  if (name.empty()) {
    why_ = "nessun display X11 (DISPLAY non impostata)";
    return result;
  }
  Display* dpy = XOpenDisplay(name.c_str());
  if (!dpy) {
    why_ = "display X11 " + name + " non raggiungibile";
    return result;
  }
  why_.clear();
  TErrorHandlerScope errors;
  xdo_t* xdo = xdo_new_with_opened_display(dpy, name.c_str(), 1);
  if (!xdo) {
    XCloseDisplay(dpy);
    why_ = "libxdo non inizializzata sul display " + name;
    return result;
  }
  xdo->quiet = 1;
  xdo_search_t search{};
  search.max_depth = -1;
  search.only_visible = 1;
  search.require = xdo_search_t::SEARCH_ALL;
  search.searchmask = SEARCH_ONLYVISIBLE;
  Window* found = nullptr;
  unsigned int count = 0;
  xdo_search_windows(xdo, &search, &found, &count);
  for (unsigned int i = 0; i < count; ++i) {
    TDesktopWindow w;
    w.Handle = found[i];
    w.Title = WindowTitle(dpy, found[i]);
    w.ClassName = WindowClass(dpy, found[i]);
    w.ProcessId = WindowProcess(dpy, found[i]);
    w.Visible = true;
    result.push_back(std::move(w));
  }
  if (found) free(found);
  XSync(dpy, False);
  xdo_free(xdo);  // closes the display
  return result;
}

}  // namespace qv

namespace qv {

namespace {
// Between the key events xdo sends, in microseconds.
constexpr useconds_t KeyDelayUs = 12000;

// True when the input focus is on w or on one of its children (toolkits often focus a
// child of the top-level window).
bool FocusIsOn(Display* dpy, Window w) {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(dpy, &focus, &revert);
  const Window root = DefaultRootWindow(dpy);
  for (int depth = 0; focus != None && focus != PointerRoot && focus != root && depth < 64; ++depth) {
    if (focus == w) return true;
    Window parent = 0, rootReturn = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, focus, &rootReturn, &parent, &children, &count)) return false;
    if (children) XFree(children);
    focus = parent;
  }
  return false;
}

// Keys go as real key events (the X test extension) to the focused window, since many
// programs ignore events sent to them directly. They go only while w holds the focus,
// and press and release take the same path: xdo would otherwise choose per event, and a
// window that closes on a key's press would leave that key held down on the server,
// repeating into whatever window gets the focus next.
template <class Send>
bool SendKeysTo(Display* dpy, xdo_t* xdo, Window w, Send&& send) {
  if (!FocusIsOn(dpy, w)) {
    xdo_focus_window(xdo, w);
    XSync(dpy, False);
    if (!FocusIsOn(dpy, w)) return false;
  }
  return send(static_cast<Window>(CURRENTWINDOW)) == 0;
}
}  // namespace

template <class Op>
bool TX11DesktopWindows::WithDisplay(Op&& op) {
  const std::string name = DisplayName();
  if (name.empty()) return false;
  Display* dpy = XOpenDisplay(name.c_str());
  if (!dpy) return false;
  TErrorHandlerScope errors;
  xdo_t* xdo = xdo_new_with_opened_display(dpy, name.c_str(), 1);
  if (!xdo) {
    XCloseDisplay(dpy);
    return false;
  }
  xdo->quiet = 1;
  const bool ok = op(dpy, xdo);
  XSync(dpy, False);
  xdo_free(xdo);  // closes the display
  return ok;
}

bool TX11DesktopWindows::CloseWindow(WindowHandle w) {
  return WithDisplay([w](Display* dpy, xdo_t*) {
    // WM_DELETE_WINDOW: the polite close a window manager's close box sends.
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = static_cast<Window>(w);
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    return XSendEvent(dpy, static_cast<Window>(w), False, NoEventMask, &ev) != 0;
  });
}

bool TX11DesktopWindows::ActivateWindow(WindowHandle w) {
  return WithDisplay([w](Display* dpy, xdo_t* xdo) {
    XRaiseWindow(dpy, static_cast<Window>(w));
    // Without a window manager there is no activation; the focus alone is enough.
    return xdo_focus_window(xdo, static_cast<Window>(w)) == 0;
  });
}

bool TX11DesktopWindows::MinimiseWindow(WindowHandle w) {
  return WithDisplay([w](Display*, xdo_t* xdo) { return xdo_minimize_window(xdo, static_cast<Window>(w)) == 0; });
}

bool TX11DesktopWindows::TypeText(WindowHandle w, const std::string& text) {
  return WithDisplay([w, &text](Display* dpy, xdo_t* xdo) {
    return SendKeysTo(dpy, xdo, static_cast<Window>(w),
                      [&](Window to) { return xdo_enter_text_window(xdo, to, text.c_str(), KeyDelayUs); });
  });
}

bool TX11DesktopWindows::PressKey(WindowHandle w, const std::string& key) {
  return WithDisplay([w, &key](Display* dpy, xdo_t* xdo) {
    return SendKeysTo(dpy, xdo, static_cast<Window>(w),
                      [&](Window to) { return xdo_send_keysequence_window(xdo, to, key.c_str(), KeyDelayUs); });
  });
}

}  // namespace qv

#include "X11KeysHeld.h"

#include <X11/Xlib.h>

#include <bit>

int KeysHeldDown(const char* display) {
  Display* dpy = XOpenDisplay(display);
  if (!dpy) return -1;
  char keys[32] = {};
  XQueryKeymap(dpy, keys);
  XCloseDisplay(dpy);
  int held = 0;
  for (char byte : keys) held += std::popcount(static_cast<unsigned char>(byte));
  return held;
}

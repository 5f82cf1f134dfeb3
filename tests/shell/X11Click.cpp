/*
 * Each call opens its own xdo connection to the display, sends synthetic input, flushes queued
 * requests, frees the connection, and succeeds only when every xdo step returned 0.
 */
#include "X11Click.h"

#include <X11/Xlib.h>

extern "C" {
#include <xdo.h>
}

bool ClickOnScreen(const char* display, int x, int y) {
  xdo_t* xdo = xdo_new(display);
  if (!xdo) return false;
  const bool ok = xdo_move_mouse(xdo, x, y, 0) == 0 && xdo_click_window(xdo, CURRENTWINDOW, 1) == 0;
  XFlush(xdo->xdpy);
  xdo_free(xdo);
  return ok;
}

bool TypeOnScreen(const char* display, const char* text, const char* keys) {
  xdo_t* xdo = xdo_new(display);
  if (!xdo) return false;
  // The 12000 is xdo's delay in microseconds between keystrokes, so each key takes about 12 ms.
  bool ok = xdo_enter_text_window(xdo, CURRENTWINDOW, text, 12000) == 0;
  if (ok && keys && *keys) ok = xdo_send_keysequence_window(xdo, CURRENTWINDOW, keys, 12000) == 0;
  XFlush(xdo->xdpy);
  xdo_free(xdo);
  return ok;
}

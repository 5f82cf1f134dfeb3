#pragma once

// Keys the X server on display holds pressed (-1 when it cannot be reached): one left
// down repeats into every window that gets the focus. Apart from the tests that use it,
// since X11's headers define macros (None, Status, Bool) that break other code.
int KeysHeldDown(const char* display);

#pragma once
// A left click at a point of the screen and keys typed, through the X server's test
// extension: the window manager sees them as a trader's (focus, raise) and the program gets
// them from the server.

// display: an X display name; x, y: the screen point. False when the display cannot be opened.
bool ClickOnScreen(const char* display, int x, int y);
// Types text into the window that has the keyboard focus, then presses the key named keys
// (an X key sequence such as "Return"; none when empty).
bool TypeOnScreen(const char* display, const char* text, const char* keys);

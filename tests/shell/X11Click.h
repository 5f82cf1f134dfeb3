#pragma once
// A left click at a point of the screen, through the X server's test extension: the window
// manager sees it as a trader's click (focus, raise) and the program gets it from the server.

// display: an X display name; x, y: the screen point. False when the display cannot be opened.
bool ClickOnScreen(const char* display, int x, int y);

// What the engine asks of the X server itself, past what SDL offers: full screen without a
// window manager, and the connection to wait on for input. SDL asks the window manager to make
// a full-screen window cover the screen and from then on draws the picture scaled to the
// screen's size; when no window manager runs, nobody answers, the window keeps its 640x480 and
// shows only the top-left part of the scaled picture.
#pragma once

// After the window went full screen: when the window is on an X server that has no window
// manager, moves it to the top-left corner and sizes it to the whole screen. Does nothing on
// other video drivers or when a window manager runs (it answers SDL's request on its own).
void coverScreenWithoutWindowManager();
// The descriptor of the X server connection SDL's window uses, for the main loop to wait on
// for input; -1 on other video drivers (or without Xlib).
int displayConnection();

// How SDL is to present the window, chosen before SDL starts: what was measured best on the
// platform's window system (x11/rendering_path.cpp), unless the user chose otherwise.
#pragma once

// Sets SDL's hints for presenting the window where the user has not set them.
void chooseRenderingPath();

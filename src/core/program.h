// Start-up, the main loop and shutdown of the engine.
#pragma once

#include <SDL/SDL.h>

// The whole program: 0 after a normal shutdown, 1 when start-up fails.
int runProgram();
// Handles one SDL event; 1 for SDL_QUIT (leave the loop), else 0.
int dispatchEvent(const SDL_Event& event);

// Small helpers with which a test writes its own fixtures into the working directory.
#pragma once

#include <string>

// Writes the bytes to the path (relative to the working directory), making parent folders.
void writeFile(const std::string& path, const std::string& bytes);
// The whole file, or the empty text when it cannot be read.
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
// Makes a fresh folder under /tmp whose name starts with prefix the working directory, with a
// copy of the demo game's four archives in it, and removes it when the program ends; false
// when a step fails. For benchmarks that play the demo without touching demo/game.
bool workInDemoCopy(const char* prefix);

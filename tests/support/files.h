// Small helpers with which a test writes its own fixtures into the working directory.
#pragma once

#include <string>

// Writes the bytes to the path (relative to the working directory), making parent folders.
void writeFile(const std::string& path, const std::string& bytes);
// The whole file, or the empty text when it cannot be read.
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);

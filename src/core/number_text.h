// Numbers written in configuration documents. The documents are strict about whole numbers:
// a value is the entire text, so a stray character makes it no number at all.
#pragma once

// A base-10 integer with optional leading white space and sign, ending right after its digits
// and within int range. False, with number unchanged, when the text is anything else or null.
bool readStrictInteger(const char* text, int* number);

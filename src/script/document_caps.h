// The most bytes each configuration document of a game may take before it is read, chosen for
// what it holds. The tree of a document of small elements takes some twenty times its bytes, so
// a cap that fits keeps a forged document's cost near a real one's.
#pragma once

// Layers.xml: a layer takes about 110 bytes written compactly and 130 indented with tabs, so a
// hundred thousand layers, far more than any game declares, take some 13 MiB.
constexpr long kLayersDocumentCap = 16L << 20;
// Variables.xml: a declaration takes some 40 bytes and a name; 4 MiB declares about a hundred
// thousand variables.
constexpr long kVariablesDocumentCap = 4L << 20;
// Settings.xml: a few dozen settings and texts (the credits the longest).
constexpr long kSettingsDocumentCap = 1L << 20;

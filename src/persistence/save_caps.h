// The most bytes each document of the saves may take before it is read. A save holds only what
// the game declares and the engine's own limits allow, so its cap is worked out from the game:
// its declared variables and layers, each name as many bytes as the XML may need for it, and
// every text the engine can put in a save at the longest it can be made. A cap is four times
// that bound, never below 1 MiB (a save of an earlier version of the game may still hold
// variables and layers the game no longer declares), and never above the ceiling of every
// document.
#pragma once

struct ScriptContext;

// A local save (a numbered slot or the quick slot) of the context's game.
long localSaveCap(const ScriptContext* context);
// The global save of the context's game.
long globalSaveCap(const ScriptContext* context);

// The one place that wires the engine together. The lower layers know what runs above them
// only through what they are handed: the engine context its services, the scheduler what the
// head and the tail start with. The program's entry, and every test or tool that runs the
// real engine, calls wireEngine before start-up.
#pragma once

// Registers the game archives, the layer manager and the audio stop as the engine context's
// services, the scenario's start as the head's first frame, the presenting of frames as the
// tail's, the picture's next due time as the scheduler's, the global save's reader for every
// script context made, and the writing of the scenario's globals and read marks as what must
// outlive a play that cannot end normally.
void wireEngine();

#pragma once

// Chooses the vector forms of the kernels: on when the processor has them,
// and a switch forces the plain forms (their results are the same bit for bit).
class CImSimd {
public:
    static bool Available();
    static bool Enabled() { return enabled; }
    // Turning it on is refused where the processor lacks the instructions.
    static void Enable(bool on) { enabled = on && Available(); }

private:
    static bool enabled;
};

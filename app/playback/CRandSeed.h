// The program's own random generator: a running value to which every step
// adds a mix of four words read from a fixed table of 64, at four offsets
// that move back through rings of 47, 53, 59 and 61 words. Its sequence
// depends only on its value and offsets, so the same seed repeats it.
#pragma once

#include <foundation/CBaseObject.h>

#include <cstdint>

class CRandSeed : public CBaseObject {
public:
    // Value 0, all offsets 0.
    CRandSeed() { valid = 1; }
    CRandSeed(const CRandSeed&) = default;
    CRandSeed& operator=(const CRandSeed&) = default;
    ~CRandSeed() override { valid = 0; }

    bool IsValid() const { return valid != 0; }

    // value = seed; the offsets are 4 x (seed mod 47, 53, 59, 61).
    void SetSeed(unsigned long seed);
    // One step; the new value.
    long Next();
    // One step; the new value's low 23 bits as a fraction in [0, 1).
    float NextFraction();

    int32_t Value() const { return value; }
    // Offsets A, B, C and D from the highest byte down, each in bytes.
    uint32_t Offsets() const { return offsets; }

    // The float in [1, 2) whose fraction bits are the value's low 23 bits.
    static float UnitFloat(int32_t value);
    static const uint32_t kTable[64];

private:
    int32_t value = 0;
    uint32_t offsets = 0;
    unsigned char valid = 0;
};

// mean + or - spread times a deviate from 0 to about 3.99 (the square root
// of -ln of a uniform number), by one step of the generator: plus when the
// new value is negative.
float RandomDeviate(float mean, float spread, CRandSeed& seed);

// The generator of the pebble placement, the random pebble order and the
// show settings' random delay; never seeded by the program.
CRandSeed& ProgramRandSeed();

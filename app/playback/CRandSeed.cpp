/*
 * Steps a 32-bit running value through table words and turns it into fractions and deviates.
 * SetSeed and Next keep each offset a multiple of 4 below its ring's size in bytes, so four of
 * them pack into one word. NextFraction and RandomDeviate each use exactly one step, so mixing
 * their calls shifts what the other gets next.
 */
#include "playback/CRandSeed.h"

#include <foundation/CMath.h>

#include <bit>
#include <cstring>

const uint32_t CRandSeed::kTable[64] = {
    0x9927148E, 0x08C7AAFD, 0x1F3EE6D5, 0xDA55BBF6, 0x6A4AA075, 0xFF97BDE8, 0x9FBC9BDE, 0x46A18A81,
    0x63E30B6E, 0x5D6C7A76, 0xCA69D388, 0x25B947C3, 0x3FA2AB83, 0xBA7C41A6, 0x0195ACE5, 0xC109CF7E,
    0x717062D9, 0x0205DB8D, 0x54EF8724, 0x3037D4C6, 0x7BCB1BD0, 0xECD8E4B8, 0xDCADCE49, 0xC494A913,
    0x0DAE398F, 0x0EDD5218, 0x85F5FA78, 0x6DAFD258, 0x3B53B2A4, 0xBE50A551, 0x11F42DFC, 0xF1169848,
    0x663DDF86, 0x2F2E445E, 0x176B0736, 0xB64C298B, 0xE75F89E2, 0xE121A7CD, 0xED65C94D, 0x239CEEFE,
    0x04B77D33, 0x402A9A9E, 0xF35B10B3, 0x921C7782, 0x571E4E20, 0x8C067222, 0xFB732C67, 0xBF0AC259,
    0x0CF95C79, 0x68121A28, 0x42193474, 0xF884C0B1, 0x9D15F038, 0x6F3AF260, 0x91EB90B4, 0x61357F1D,
    0x5603325A, 0x932BC5A3, 0x434B0F80, 0x3CE0A8F7, 0x2664D196, 0x4FCC45D7, 0xB5E9B0C8, 0xEA31D600,
};

namespace {

// The largest offset is 240, in the ring of 244 bytes, which is index 60 and inside the table.
uint32_t Word(uint32_t byteOffset) { return CRandSeed::kTable[byteOffset / 4]; }

// One offset moved back by `step` bytes through a ring of `ring` bytes.
int32_t Back(int32_t offset, int32_t step, int32_t ring)
{
    // Offset 4 moved back by 12 in a ring of 212 gives -8, then 204. One correction is enough
    // because the steps are shorter than the rings.
    offset -= step;
    return offset < 0 ? offset + ring : offset;
}

}  // namespace

void CRandSeed::SetSeed(unsigned long seed)
{
    value = int32_t(uint32_t(seed));
    // Only the low 32 bits of the seed count. Seed 100 leaves 6, 47, 41 and 39, times 4 is 24,
    // 188, 164 and 156, packed as 0x18BCA49C.
    const uint32_t s = uint32_t(seed);
    offsets = (4 * (s % 47)) << 24 | (4 * (s % 53)) << 16 | (4 * (s % 59)) << 8 | (4 * (s % 61));
}

long CRandSeed::Next()
{
    const int32_t a = Back(int32_t(offsets >> 24), 4, 188);
    const int32_t b = Back(int32_t((offsets >> 16) & 0xFF), 12, 212);
    const int32_t c = Back(int32_t((offsets >> 8) & 0xFF), 24, 236);
    const int32_t d = Back(int32_t(offsets & 0xFF), 28, 244);
    const uint32_t w = std::rotl(Word(uint32_t(c)), 3) ^ std::rotl(Word(uint32_t(b)), 2) ^ Word(uint32_t(d)) ^
                       std::rotl(Word(uint32_t(a)), 1);
    // Added as unsigned, so the sum wraps at 32 bits instead of overflowing a signed number.
    value = int32_t(uint32_t(value) + w);
    offsets = uint32_t(a) << 24 | uint32_t(b) << 16 | uint32_t(c) << 8 | uint32_t(d);
    return value;
}

float CRandSeed::UnitFloat(int32_t v)
{
    // The exponent bits of 1.0 are put over the low 23 bits: 0x400000 gives 1.5. The upper nine
    // bits of v have no effect.
    const uint32_t bits = 0x3F800000u | (uint32_t(v) & 0x007FFFFFu);
    return std::bit_cast<float>(bits);
}

float CRandSeed::NextFraction() { return UnitFloat(int32_t(Next())) - 1.0f; }

float RandomDeviate(float mean, float spread, CRandSeed& seed)
{
    const int32_t v = int32_t(seed.Next());
    const float f = CRandSeed::UnitFloat(v);
    // 2 - f lies in (0, 1], so the logarithm never gets 0, and the factor -ln 2 turns log2 into
    // -ln. For f = 1.5 this is the root of 0.693, about 0.83. The sign below comes from the top
    // bit, which f does not use.
    const float d = CMath::sqrt_(float(CMath::log2_(2.0 - f) * -0.6931472));
    return v < 0 ? mean + spread * d : mean - spread * d;
}

CRandSeed& ProgramRandSeed()
{
    static CRandSeed seed;
    return seed;
}

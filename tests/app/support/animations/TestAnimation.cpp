// An animation library for the manager's tests, built in several forms:
// TEST_ANIM_LIST, when defined, lists its records as name/flags separated by
// ',' (flags: i entry, e exit, R left out of random choices); "NOEND" gives
// 1024 records and no end. TEST_ANIM_CONSTRUCTOR makes it export
// Constructor_. Its animators tell what made them through the two rectangles
// each frame adds: (tag, name length, first character, exit-off) and
// (option A, option B, speed x 1000, delay x 1000). The name "Broken" gives
// an animator that is not valid and "Nothing" none.
#include <anim/AnimPlugIn.h>

#include <cstring>
#include <string>

namespace {

#ifdef TEST_ANIM_LIST
SAnimRec gRecords[1025];

void Fill()
{
    const std::string list = TEST_ANIM_LIST;
    if (list == "NOEND") {
        for (unsigned i = 0; i < 1024; ++i) {
            std::memset(gRecords[i].bytes, 0, SAnimRec::kSize);
            const std::string name = "R" + std::to_string(i);
            std::memcpy(gRecords[i].bytes, name.c_str(), name.size());
            gRecords[i].bytes[SAnimRec::kEntry] = 1;
        }
        return;
    }
    size_t at = 0;
    unsigned n = 0;
    while (at < list.size()) {
        size_t end = list.find(',', at);
        if (end == std::string::npos)
            end = list.size();
        const std::string item = list.substr(at, end - at);
        const size_t slash = item.find('/');
        const std::string name = item.substr(0, slash);
        const std::string flags = slash == std::string::npos ? "" : item.substr(slash + 1);
        SAnimRec& r = gRecords[n++];
        std::memset(r.bytes, 0, SAnimRec::kSize);
        // A name of 64 characters or more fills the field without an end.
        std::memcpy(r.bytes, name.c_str(), name.size() < SAnimRec::kNameSize ? name.size() : SAnimRec::kNameSize);
        r.bytes[64] = 0xEE;  // the plug-in's own bytes
        r.bytes[65] = 0xEE;
        r.bytes[SAnimRec::kEntry] = flags.find('i') != std::string::npos;
        r.bytes[SAnimRec::kExit] = flags.find('e') != std::string::npos;
        r.bytes[SAnimRec::kNotRandom] = flags.find('R') != std::string::npos;
        at = end + 1;
    }
    std::memset(gRecords[n].bytes, 0, SAnimRec::kSize);
}
#endif

class CTagged final : public CAnimator {
public:
    CTagged(const char* name, unsigned char b, unsigned char a, C2Vector sd, unsigned char exitOff)
        : length(long(std::strlen(name))), first(static_cast<unsigned char>(name[0])), optionA(a), optionB(b),
          speedAndDelay(sd), exitOff(exitOff)
    {
        valid = std::strcmp(name, "Broken") != 0;
    }
    long Animate(CImage*, float, CDynTable<CiRect>* dirty) override
    {
        const CiRect who(TEST_ANIM_TAG, length, first, exitOff);
        const CiRect how(optionA, optionB, long(speedAndDelay.x * 1000.0f), long(speedAndDelay.y * 1000.0f));
        dirty->AddItems(&who, 1);
        dirty->AddItems(&how, 1);
        return 0;
    }

private:
    long length;
    long first;
    long optionA, optionB;
    C2Vector speedAndDelay;
    long exitOff;
};

}  // namespace

#ifdef TEST_ANIM_LIST
extern "C" __attribute__((visibility("default"))) const SAnimRec* AnimList_()
{
    static const bool filled = (Fill(), true);
    (void)filled;
    return gRecords;
}
#endif

#ifdef TEST_ANIM_CONSTRUCTOR
extern "C" __attribute__((visibility("default"))) CAnimator* Constructor_(char* name, CElem*, CAnimString*,
                                                                       unsigned char optionB, unsigned char optionA,
                                                                       C2Vector speedAndDelay, unsigned char exitOff)
{
    if (!name || std::strcmp(name, "Nothing") == 0)
        return nullptr;
    return new CTagged(name, optionB, optionA, speedAndDelay, exitOff);
}
#endif

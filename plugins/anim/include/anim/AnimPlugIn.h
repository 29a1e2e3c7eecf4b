// The interface between the program and its text animation plug-ins: shared
// objects in keloos/anim beside the program that export two C functions,
// AnimList_ and Constructor_, and make animator objects derived from
// CAnimator. The program and every plug-in are built from this one header.
//
// An animator draws one text element of a layout page into the page image,
// frame by frame, while the page's animation runs from progress 0 to 1. It
// may run on the player's pre-render thread: it must never show a prompt or
// call the application's notices; it reports trouble by its result.
#pragma once

#include <foundation/CBaseObject.h>
#include <foundation/CDynTable.h>
#include <foundation/CVector.h>
#include <foundation/CiRect.h>

#include <cstring>
#include <string_view>

class CAnimString;
class CElem;
class CImage;

// One animation as a library describes it: a 69-byte record, records one
// after the other without gaps, the array ending at a record whose first
// byte is 0. The records stay in the library, which keeps them for as long
// as it is loaded.
//   0  internal name (64 bytes, NUL-terminated)
//   64, 65  the plug-in's own; the host does not read them
//   66 usable as an entry animation (non-zero)
//   67 usable as an exit animation (non-zero)
//   68 left out of random choices (non-zero)
struct SAnimRec {
    static constexpr unsigned long kSize = 69;
    static constexpr unsigned long kNameSize = 64;
    static constexpr unsigned long kEntry = 66, kExit = 67, kNotRandom = 68;

    unsigned char bytes[kSize];

    bool IsEnd() const { return bytes[0] == 0; }
    // The name up to its NUL, and never beyond its 64 bytes.
    std::string_view Name() const
    {
        const char* chars = reinterpret_cast<const char*>(bytes);
        const void* nul = std::memchr(chars, 0, kNameSize);
        return std::string_view(chars, nul ? size_t(static_cast<const char*>(nul) - chars) : size_t(kNameSize));
    }
    bool ForEntry() const { return bytes[kEntry] != 0; }
    bool ForExit() const { return bytes[kExit] != 0; }
    bool NotRandom() const { return bytes[kNotRandom] != 0; }
};
static_assert(sizeof(SAnimRec) == SAnimRec::kSize, "an animation record is 69 bytes");
static_assert(alignof(SAnimRec) == 1, "animation records lie without gaps");

// The animation every library accepts: the text drawn in its final state.
inline constexpr const char* kNoAnimationName = "No Animation";

// The base of every animator. The host uses these members only: the virtual
// operations in this order (the deleting destructor, Rewind, which the host
// never calls, and Animate), then the valid flag and the sample. An animator
// made with no element and no text only carries its sample.
class CAnimator : public CBaseObject {
public:
    CAnimator() = default;
    CAnimator(const CAnimator&) = delete;
    CAnimator& operator=(const CAnimator&) = delete;
    ~CAnimator() override = default;

    // The plug-in's own; the host never calls it.
    virtual long Rewind() { return 0; }
    // Draws the frame at progress (0 to 1) into the image, whose logical
    // origin is the page's top-left corner, and adds the rectangles it
    // changed, and those it changed in the frame before, to dirty. Non-zero
    // ends the page's animation.
    virtual long Animate(CImage* image, float progress, CDynTable<CiRect>* dirty) = 0;

    // Set by the plug-in when the object was made completely.
    unsigned char valid = 0;

    // What the animation suggests for showing it off on a sample text: the
    // text (up to 256 characters), where its centre goes (fractions of the
    // page's width and height), its font size and its letter and line
    // spacing factors.
    static constexpr unsigned long kSampleTextSize = 257;
    char sampleText[kSampleTextSize] = {};
    C2Vector samplePosition{0.5f, 0.5f};
    float sampleFontSize = 48.0f;
    float sampleLetterSpacing = 1.0f;
    float sampleLineSpacing = 1.0f;
};

// What a plug-in library exports, by these names, with C linkage.
inline constexpr const char* kAnimListExport = "AnimList_";
inline constexpr const char* kAnimConstructorExport = "Constructor_";
// The library's records.
using AnimListProc = const SAnimRec* (*)();
// A new animator of the text for the element, or null. name is the internal
// name of one of the library's records, or "No Animation"; speedAndDelay
// holds the speed, then the delay in seconds. Option A and option B are the
// plug-in's own settings. exitOff is set when the element plays no exit
// animation after this entry.
using AnimConstructorProc = CAnimator* (*)(char* name, CElem* element, CAnimString* text, unsigned char optionB,
                                           unsigned char optionA, C2Vector speedAndDelay, unsigned char exitOff);

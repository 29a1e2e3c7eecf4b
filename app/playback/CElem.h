// The elements of a layout page: pieces of animated text, each with its
// place on the page, an entry animation and an exit animation named by the
// text animation plug-ins. CAnimSpec is the exit setting; CElem carries the
// place and both settings; CTxElem (CTxElem.h) adds the text.
//
// Stored inside a Show Page archive as two big-endian blocks pushed onto a
// stack, the exit block first:
//   exit block, 144 bytes: name (64, NUL-padded), option A (u32),
//     option B (u32), speed (float), delay (float), 64 zero bytes;
//   element block, 160 bytes: entry name (64), top, left, bottom, right
//     (s32 each), entry option A (u32), option B (u32), speed (float),
//     delay (float), exit block marker (1 when the exit block lies before
//     this block), 60 zero bytes.
// The animators are the element's own and are never copied.
#pragma once

#include <anim/AnimPlugIn.h>

#include <foundation/CBaseObject.h>
#include <foundation/CDynTable.h>
#include <foundation/CiRect.h>

class CImage;
class CStack;

class CAnimSpec : public CBaseObject {
public:
    static constexpr unsigned long kNameSize = 64;
    static constexpr unsigned long kBlockSize = 144;

    CAnimSpec();
    CAnimSpec(const CAnimSpec&) = default;
    CAnimSpec& operator=(const CAnimSpec&) = default;
    ~CAnimSpec() override { valid = 0; }

    bool IsValid() const { return valid != 0; }
    const char* Name() const { return name; }
    // At most 63 characters are kept.
    void SetName(const char* newName);

    // The block's bytes, and the setting read back from them (the name
    // always ends within its 64 bytes).
    void ToBlock(unsigned char block[kBlockSize]) const;
    void FromBlock(const unsigned char block[kBlockSize]);

    unsigned char optionA = 0;
    unsigned char optionB = 0;
    float speed = 1.0f;
    float delay = 0.0f;

private:
    unsigned char valid = 0;
    char name[kNameSize] = {};
};

class CElem : public CBaseObject {
public:
    static constexpr unsigned long kNameSize = 64;
    static constexpr unsigned long kBlockSize = 160;

    CElem();
    // The place, both settings, the exit-off and renew flags; no animators.
    CElem(const CElem& other);
    CElem& operator=(const CElem&) = delete;
    // Deletes both animators (while the animation manager exists).
    ~CElem() override;

    bool IsValid() const { return valid != 0; }

    // The element in its final state, drawn with the image's origin at the
    // element's top-left corner.
    virtual long Draw(CImage* image) = 0;
    // One frame of the entry (in) or exit animation at progress, with the
    // image's origin at the page's top-left corner; non-zero ends the
    // page's animation.
    virtual long Animate(CImage* image, float progress, CDynTable<CiRect>* dirty, bool in);
    virtual bool AfterAnimate();
    virtual void BeginAnimation();
    virtual void EndAnimation();

    // Pushes the exit block, then the element block with marker 1.
    long WriteRecords(CStack& stack) const;
    // Pops the element block and, when its marker is 1, the exit block;
    // another marker leaves the exit block unread and sets exit-off. Sets
    // renew-animators. The stack's error, with the element unchanged.
    long ReadRecords(CStack& stack);

    const CiRect& Rect() const { return rect; }
    void SetRect(const CiRect& r) { rect = r; }
    // The editor's moves: the rectangle before the last one is kept, so
    // that a move can be taken back.
    void MoveRect(long top, long left, long bottom, long right);
    const CiRect& PreviousRect() const { return previousRect; }
    void SetPreviousRect(const CiRect& r) { previousRect = r; }
    bool AnimationOn() const { return animationOn != 0; }
    void SetAnimationOn(bool on) { animationOn = on ? 1 : 0; }
    bool ExitOff() const { return exitOff != 0; }
    bool Hidden() const { return hidden != 0; }
    void SetHidden(bool on) { hidden = on ? 1 : 0; }
    bool RenewPending() const { return renewAnimators != 0; }
    void RenewAnimators() { renewAnimators = 1; }

    const char* EntryName() const { return entryName; }
    // At most 63 characters are kept.
    void SetEntryName(const char* name);
    CAnimSpec& ExitSpec() { return exitSpec; }
    const CAnimSpec& ExitSpec() const { return exitSpec; }
    CAnimator* EntryAnimator() const { return entryAnimator; }
    CAnimator* ExitAnimator() const { return exitAnimator; }

    unsigned char entryOptionA = 0;
    unsigned char entryOptionB = 1;
    float entrySpeed = 1.0f;
    float entryDelay = 0.0f;

protected:
    void DeleteAnimators();

    unsigned char valid = 0;
    CiRect rect;
    CiRect previousRect;
    unsigned char animationOn = 1;
    unsigned char exitOff = 0;
    CAnimator* entryAnimator = nullptr;
    char entryName[kNameSize] = {};
    CAnimator* exitAnimator = nullptr;
    CAnimSpec exitSpec;
    unsigned char renewAnimators = 1;
    unsigned char hidden = 0;
};

/*
 * Fills, copies and moves page elements, and turns their two animation settings into fixed blocks
 * of bytes and back. WriteRecords pushes the exit block and then the element block; ReadRecords
 * pops them in the opposite order, so the element block's marker tells it whether an exit block
 * lies below. Names reach their 64-byte fields with a closing NUL, on which the strlen calls of
 * the writing side depend. The animators are not made here, just deleted, and the animation hooks
 * do nothing until a derived class overrides them.
 */
#include "playback/CElem.h"

#include "playback/CAnimMgr.h"

#include <foundation/CStack.h>
#include <foundation/UlvraByteOrder.h>
#include <foundation/UlvraErrors.h>

#include <bit>
#include <cstring>

namespace {

// Clearing the field first closes a cut name with a NUL and leaves no rest of a longer old name
// behind the new one. A null name gives an empty one.
void CopyName(char* to, const char* from)
{
    std::memset(to, 0, CElem::kNameSize);
    if (from)
        std::strncpy(to, from, CElem::kNameSize - 1);
}

// Writes the float's own bits, so that a value comes back exactly: 1.0f is stored as 3F 80 00 00.
void PutFloat(unsigned char* p, float v) { UlvraPutBE32_(p, std::bit_cast<uint32_t>(v)); }
float GetFloat(const unsigned char* p) { return std::bit_cast<float>(UlvraGetBE32_(p)); }

// Option bytes are stored as words; a word above 255 keeps its low byte.
unsigned char GetOption(const unsigned char* p) { return static_cast<unsigned char>(UlvraGetBE32_(p) & 0xFF); }

}  // namespace

CAnimSpec::CAnimSpec()
{
    SetName(kNoAnimationName);
    valid = 1;
}

void CAnimSpec::SetName(const char* newName) { CopyName(name, newName); }

void CAnimSpec::ToBlock(unsigned char block[kBlockSize]) const
{
    std::memset(block, 0, kBlockSize);
    std::memcpy(block, name, std::strlen(name));
    UlvraPutBE32_(block + 64, optionA);
    UlvraPutBE32_(block + 68, optionB);
    PutFloat(block + 72, speed);
    PutFloat(block + 76, delay);
}

void CAnimSpec::FromBlock(const unsigned char block[kBlockSize])
{
    std::memcpy(name, block, kNameSize - 1);
    // A stored name that fills its 64 bytes loses the last one to the NUL.
    name[kNameSize - 1] = 0;
    optionA = GetOption(block + 64);
    optionB = GetOption(block + 68);
    speed = GetFloat(block + 72);
    delay = GetFloat(block + 76);
}

CElem::CElem()
{
    SetEntryName(kNoAnimationName);
    valid = 1;
}

// A member added to the class must be added here too. The animators stay null, since with shared
// pointers both destructors would delete the same object.
CElem::CElem(const CElem& other)
    : CBaseObject(other), entryOptionA(other.entryOptionA), entryOptionB(other.entryOptionB),
      entrySpeed(other.entrySpeed), entryDelay(other.entryDelay), valid(other.valid), rect(other.rect),
      previousRect(other.previousRect), animationOn(other.animationOn), exitOff(other.exitOff), exitSpec(other.exitSpec),
      renewAnimators(other.renewAnimators), hidden(other.hidden)
{
    std::memcpy(entryName, other.entryName, sizeof entryName);
}

void CElem::MoveRect(long top, long left, long bottom, long right)
{
    previousRect = rect;
    rect = CiRect(top, left, bottom, right);
}

CElem::~CElem()
{
    DeleteAnimators();
    valid = 0;
}

void CElem::DeleteAnimators()
{
    // Without the manager the libraries are gone, and with them the code of
    // the animators' destructors.
    if (!GetAnimMgr())
        return;
    CAnimMgr::DeleteAnimator(entryAnimator);
    CAnimMgr::DeleteAnimator(exitAnimator);
}

void CElem::SetEntryName(const char* name) { CopyName(entryName, name); }

// 0 lets the page's other elements run on, as CLayoutPage::Play stops at another answer.
long CElem::Animate(CImage*, float, CDynTable<CiRect>*, bool) { return kUlvraNoError; }
bool CElem::AfterAnimate() { return true; }
void CElem::BeginAnimation() {}
void CElem::EndAnimation() {}

long CElem::WriteRecords(CStack& stack) const
{
    unsigned char exitBlock[CAnimSpec::kBlockSize];
    exitSpec.ToBlock(exitBlock);
    unsigned char block[kBlockSize] = {};
    std::memcpy(block, entryName, std::strlen(entryName));
    // Negative places survive the unsigned words: -2 is stored as FF FF FF FE and read back
    // through int32_t.
    UlvraPutBE32_(block + 64, uint32_t(int32_t(rect.top)));
    UlvraPutBE32_(block + 68, uint32_t(int32_t(rect.left)));
    UlvraPutBE32_(block + 72, uint32_t(int32_t(rect.bottom)));
    UlvraPutBE32_(block + 76, uint32_t(int32_t(rect.right)));
    UlvraPutBE32_(block + 80, entryOptionA);
    UlvraPutBE32_(block + 84, entryOptionB);
    PutFloat(block + 88, entrySpeed);
    PutFloat(block + 92, entryDelay);
    UlvraPutBE32_(block + 96, 1);
    if (long err = stack.Push(exitBlock, sizeof exitBlock))
        return err;
    return stack.Push(block, sizeof block);
}

long CElem::ReadRecords(CStack& stack)
{
    unsigned char block[kBlockSize];
    // Both pops come before the first assignment to the element, so an error leaves its old
    // settings whole.
    if (long err = stack.Pop(block, sizeof block))
        return err;
    const bool hasExit = UlvraGetBE32_(block + 96) == 1;
    if (hasExit) {
        unsigned char exitBlock[CAnimSpec::kBlockSize];
        if (long err = stack.Pop(exitBlock, sizeof exitBlock)) {
            // Put the element block back: the stack is as it was.
            stack.Push(block, sizeof block);
            return err;
        }
        exitSpec.FromBlock(exitBlock);
    }
    exitOff = hasExit ? 0 : 1;
    std::memcpy(entryName, block, kNameSize - 1);
    entryName[kNameSize - 1] = 0;
    rect = CiRect(int32_t(UlvraGetBE32_(block + 64)), int32_t(UlvraGetBE32_(block + 68)),
                  int32_t(UlvraGetBE32_(block + 72)), int32_t(UlvraGetBE32_(block + 76)));
    entryOptionA = GetOption(block + 80);
    entryOptionB = GetOption(block + 84);
    entrySpeed = GetFloat(block + 88);
    entryDelay = GetFloat(block + 92);
    // Animators that exist by now belong to the settings from before the read.
    renewAnimators = 1;
    return kUlvraNoError;
}

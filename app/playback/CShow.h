// The show as pages: before a playback the current show's slides become one
// page each (a movie page, a layout page for a text page, a picture page
// otherwise), after the user has said what to do about missing media. The
// player and the pre-render thread read the pages by index. The pointer is
// hidden while the show lives.
#pragma once

#include <foundation/CBaseObject.h>
#include <foundation/CDynTable.h>

class CImLink;
class CNanoFilmstrip;
class CPage;
class CPointerHider;
class CSavedFile;
class CSeqElement;

class CShow : public CBaseObject {
public:
    static constexpr unsigned long kTableStep = 8;
    // Entries of "Ask Strings".
    static constexpr long kTextAct = 25;
    static constexpr long kTextDontAct = 22;
    static constexpr long kTextCancel = 23;
    static constexpr long kTextCDMissing = 106;
    static constexpr long kTextSoundMissing = 107;
    static constexpr long kTextPictureBefore = 129;
    static constexpr long kTextPictureAfter = 130;

    // The slides 0 to count - 2 of the show's sequence (the last entry never
    // becomes a page); slides with an empty transition name get the default.
    // The screen size is the size of every layout page.
    CShow(CNanoFilmstrip* show, const char* defaultTransition, const long screenSize[2]);
    // An empty valid show that takes pages with AppendPage.
    CShow();
    CShow(const CShow&) = delete;
    CShow& operator=(const CShow&) = delete;
    ~CShow() override;

    bool IsValid() const { return valid != 0; }
    unsigned long PageCount() const { return pages ? pages->Count() : 0; }
    // Null out of range.
    CPage* Page(long i) const;
    // The page becomes the show's: 0, or 9 when the table cannot grow (the
    // page is then deleted).
    long AppendPage(CPage* page);

private:
    // 0 go on building, 24 give up, else keep asking.
    long AskAboutMedia(CSeqElement* slide, long answer, long slideNumber);
    bool CheckAllMedia(CNanoFilmstrip* show, unsigned long considered);
    bool BuildPages(CNanoFilmstrip* show, unsigned long considered, const char* defaultTransition,
                    const long screenSize[2]);

    unsigned char valid = 0;
    CDynTable<CPage*>* pages = nullptr;
    CPointerHider* hider = nullptr;
};

// What a slide's media check answers: 0 all there, 1 picture missing, 2
// sound file missing, 3 CD track missing. The slide's own check
// (`CSeqElement::CheckMedia`) unless a test puts another in its place.
using SlideMediaCheckProc = long (*)(CSeqElement* slide, CSavedFile* showFile);
void SetSlideMediaCheck(SlideMediaCheckProc proc);
long CheckSlideMedia(CSeqElement* slide, CSavedFile* showFile);

// The layout page of a text page, with background colour 0 and the screen
// size, its source set to the link's file (open mode 1, find-font off,
// keep-glyphs on), as the layout pages make it (`MakeLayoutPage` unless a
// test puts another maker in its place; null puts it back). A null page
// makes the build give up.
using LayoutPageMakerProc = CPage* (*)(CImLink* link, const char* transitionName, float speed,
                                       const long screenSize[2]);
void SetLayoutPageMaker(LayoutPageMakerProc proc);

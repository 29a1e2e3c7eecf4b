/*
 * Turns the slides of a show into pages in two passes. CheckAllMedia first settles with the user
 * what to do about missing media, then BuildPages makes and appends the pages, so no page is built
 * before the questions are over. The show becomes valid only when both passes succeed; pages made
 * before a failure stay in the table and go with the destructor. Both passes ask CheckSlideMedia,
 * so a replaced check governs the questions and the building alike.
 */
#include "playback/CShow.h"

#include "document/FileKinds.h"
#include "document/CNanoFilmstrip.h"
#include "document/CSavedFile.h"
#include "document/CSeqElement.h"
#include "document/FileSpecHelpers.h"
#include "playback/CLayoutPage.h"
#include "playback/CPage.h"
#include "playback/CSoundMgr.h"
#include "shell/AppString.h"
#include "shell/AskTablet.h"

#include <links/CImLink.h>

#include <foundation/CMemPool.h>
#include <foundation/CModality.h>
#include <foundation/UlvraErrors.h>

#include <cstdio>
#include <string>

namespace {

SlideMediaCheckProc gMediaCheck = nullptr;
LayoutPageMakerProc gLayoutMaker = nullptr;

// The two values put into a format text of the installation's data, which
// may hold at most the conversions the caller means (%d or %s, in order):
// any other conversion, or one too many, is shown as it stands rather than
// handed to printf.
std::string FormatTwo(const char* format, const std::string& first, const std::string& second)
{
    std::string out;
    const std::string* values[] = {&first, &second};
    unsigned used = 0;
    for (const char* p = format ? format : ""; *p; ++p) {
        if (p[0] == '%' && p[1] == '%') {
            out += '%';
            ++p;
            continue;
        }
        // "CD %ld, slide %d" with "3" and "7" gives "CD 3, slide 7". A third conversion finds both
        // values used and is copied as text.
        const bool longMark = p[0] == '%' && p[1] == 'l' && (p[2] == 'd' || p[2] == 'i');
        const bool plain = p[0] == '%' && (p[1] == 'd' || p[1] == 'i' || p[1] == 's');
        if ((plain || longMark) && used < 2) {
            out += *values[used++];
            // The loop's own step adds one more, so "%ld" is passed over as three characters and
            // "%d" as two.
            p += longMark ? 2 : 1;
            continue;
        }
        out += *p;
    }
    return out;
}

std::string TextOf(long n)
{
    const char* text = AppString(n);
    return text ? text : "";
}

std::string NameOf(const CFileSp& spec)
{
    char name[CFileSp::kPathRoom] = {};
    SoundFileNameWithExtension(spec, name);
    return name;
}

bool Considered(CSeqElement* slide) { return slide && slide->IsValid() && !slide->IsBlank(); }

}  // namespace

void SetSlideMediaCheck(SlideMediaCheckProc proc) { gMediaCheck = proc; }
void SetLayoutPageMaker(LayoutPageMakerProc proc) { gLayoutMaker = proc; }

long CheckSlideMedia(CSeqElement* slide, CSavedFile* showFile)
{
    if (gMediaCheck)
        return gMediaCheck(slide, showFile);
    // A null slide answers 1, the same as a missing picture.
    return slide ? slide->CheckMedia(showFile) : 1;
}

CShow::CShow() : hider(new CPointerHider())
{
    pages = new CDynTable<CPage*>(CDynParms(kTableStep, kTableStep, 1.0f), CMemPool::Objects());
    valid = pages && pages->IsValid() ? 1 : 0;
}

CShow::CShow(CNanoFilmstrip* show, const char* defaultTransition, const long screenSize[2])
    : hider(new CPointerHider())
{
    pages = new CDynTable<CPage*>(CDynParms(kTableStep, kTableStep, 1.0f), CMemPool::Objects());
    if (!pages || !pages->IsValid() || !show || !show->Sequence())
        return;
    // A single entry is the last one, which gets no page, so the show is valid and empty.
    const unsigned long count = show->Sequence()->Count();
    if (count == 1) {
        valid = 1;
        return;
    }
    // The count is unsigned, and 0 - 1 would wrap to a huge number; five entries give four slides
    // to consider.
    const unsigned long considered = count > 0 ? count - 1 : 0;
    if (!CheckAllMedia(show, considered))
        return;
    if (!BuildPages(show, considered, defaultTransition, screenSize))
        return;
    valid = 1;
}

// The table does not delete what its pointers lead to, so the pages go first. The pointer hider
// goes last, after all pages are gone.
CShow::~CShow()
{
    if (pages) {
        for (unsigned long i = 0; i < pages->Count(); ++i)
            delete (*pages)[i];
        delete pages;
    }
    delete hider;
}

CPage* CShow::Page(long i) const
{
    if (!pages || i < 0 || static_cast<unsigned long>(i) >= pages->Count())
        return nullptr;
    return (*pages)[static_cast<unsigned long>(i)];
}

// Ownership passes with the call even when it fails, so a caller must not use or delete the page
// after an error. A null page also gives the error.
long CShow::AppendPage(CPage* page)
{
    if (!pages || !page || !pages->AddItems(&page, 1)) {
        delete page;
        return kUlvraErrOutOfMemory;
    }
    return 0;
}

long CShow::AskAboutMedia(CSeqElement* slide, long answer, long slideNumber)
{
    // Without the button's text the question cannot be put, and that counts as the user's cancel:
    // the show is not built.
    if (!AppString(kTextAct))
        return kUlvraErrCancelled;
    const std::string number = std::to_string(slideNumber);
    std::string message;
    // The picture message is joined from two texts around the slide number, while the CD and sound
    // messages are formats that take the track or file name first and the slide number second.
    if (answer == 1)
        message = TextOf(kTextPictureBefore) + " " + number + " " + TextOf(kTextPictureAfter);
    else if (answer == 3)
        message = FormatTwo(TextOf(kTextCDMissing).c_str(), std::to_string(slide->SoundFx().cdTrack), number);
    else
        message = FormatTwo(TextOf(kTextSoundMissing).c_str(), NameOf(slide->SoundFx().SoundFileSp()), number);
    const std::string act = TextOf(kTextAct), dontAct = TextOf(kTextDontAct), cancel = TextOf(kTextCancel);
    const long result = AskTabletChoice(message.c_str(), act.c_str(), dontAct.c_str(), cancel.c_str());
    if (result == 0)
        return 0;
    if (result == kUlvraErrCancelled)
        return kUlvraErrCancelled;
    return kUlvraErrHandled;
}

bool CShow::CheckAllMedia(CNanoFilmstrip* show, unsigned long considered)
{
    CSequence* sequence = show->Sequence();
    for (unsigned long i = 0; i < considered; ++i) {
        CSeqElement* slide = (*sequence)[i];
        if (!Considered(slide))
            return true;
        const long answer = CheckSlideMedia(slide, GetSavedFile());
        if (answer == 0)
            continue;
        // People count slides from 1, so index 2 is asked about as slide 3.
        const long decision = AskAboutMedia(slide, answer, long(i) + 1);
        // This answer ends the questions for all later slides too; the "handled" answer falls
        // through to the next slide.
        if (decision == 0)
            return true;
        if (decision == kUlvraErrCancelled)
            return false;
    }
    return true;
}

bool CShow::BuildPages(CNanoFilmstrip* show, unsigned long considered, const char* defaultTransition,
                       const long screenSize[2])
{
    CSequence* sequence = show->Sequence();
    for (unsigned long i = 0; i < considered; ++i) {
        CSeqElement* slide = (*sequence)[i];
        // Only a missing picture costs the slide its page; with a missing sound or CD track the
        // page is still made. Page indexes can therefore fall behind slide indexes: if slide 1 of
        // 0, 1 and 2 has no picture, slide 2 becomes page 1.
        if (!Considered(slide) || CheckSlideMedia(slide, GetSavedFile()) == 1)
            continue;
        const char* name = slide->TransitionName();
        if (!name || !*name)
            name = defaultTransition;
        // A slide without a usable link gives up the whole show, unlike a missing picture, which
        // is passed over.
        CImLink* link = slide->ImLink();
        if (!link || !link->IsValid())
            return false;
        CPage* page = nullptr;
        if (IsMovieLink(link)) {
            page = new CMoviePage(link, name, slide->speed);
        } else if (IsShowPageLink(link)) {
            page = (gLayoutMaker ? gLayoutMaker : &MakeLayoutPage)(link, name, slide->speed, screenSize);
            if (page)
                page->duration = slide->duration;
        } else {
            // Kept in a pointer of its own type until the picture's settings are made, then handed
            // to the common path below.
            auto* picture = new CImPage(link, name, slide->speed);
            picture->duration = slide->duration;
            picture->orientation = slide->orientation;
            page = picture;
        }
        if (!page || !page->IsValid()) {
            delete page;
            return false;
        }
        page->SetSound(slide->SoundFx());
        // AppendPage has already deleted the page when it fails, so there is no delete here.
        if (AppendPage(page))
            return false;
    }
    return true;
}

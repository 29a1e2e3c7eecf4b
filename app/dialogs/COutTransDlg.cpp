/*
 * Runs the shared transition dialog with its own kind, button fields and edited slide, which is
 * the show's current one, or null without a show.
 */
#include "dialogs/COutTransDlg.h"

#include "document/CNanoFilmstrip.h"

COutTransDlg* COutTransDlg::s_outTransDlg = nullptr;

COutTransDlg::COutTransDlg() : CInTransDlg(kOutKind) { outValid = 1; }

COutTransDlg::~COutTransDlg()
{
    // Another dialog's Setup may have taken the pointer since; that one must stay.
    if (s_outTransDlg == this)
        s_outTransDlg = nullptr;
    outValid = 0;
}

long COutTransDlg::Setup(CFiveFavs* panel)
{
    s_outTransDlg = this;
    return SetupAs(panel, &outOkButton, &outCancelButton);
}

CSeqElement* COutTransDlg::EditedSlide() const
{
    CNanoFilmstrip* show = GetNanoFilmstrip();
    return show ? show->CurrentSlide() : nullptr;
}

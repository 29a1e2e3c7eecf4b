// The edit room's few calls into the text fx dialog: opening it on the
// current slide, a favourite page applied to a slide without opening it,
// and whether a favourite page is stored.
#include "rooms/EditRoomTextFx.h"

#include "dialogs/CTextFxDlg.h"

#include <foundation/CFile.h>
#include <foundation/CFileSp.h>
#include <foundation/UlvraErrors.h>

long OpenTextFxDialog(CTextFxDlg* dialog)
{
    return dialog ? dialog->Open() : kUlvraErrInvalidParameter;
}

long ApplyTextFxFavourite(CTextFxDlg* dialog, CSeqElement* slide, long n)
{
    if (!dialog || !slide)
        return kUlvraErrInvalidParameter;
    return dialog->ApplyFavourite(slide, n);
}

bool TextFxFavouriteStored(long n)
{
    CFileSp spec;
    if (CTextFxDlg::FavouriteSpec(n, spec))
        return false;
    return CFile(spec).Exists() == kUlvraNoError;
}

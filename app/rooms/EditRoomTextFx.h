// The edit room's calls into the text fx dialog.
#pragma once

class CSeqElement;
class CTextFxDlg;

// Opens the set-up dialog on the current slide: its error.
long OpenTextFxDialog(CTextFxDlg* dialog);
// Favourite page n applied to the slide, the dialog closed: 0 or the error.
long ApplyTextFxFavourite(CTextFxDlg* dialog, CSeqElement* slide, long n);
// Whether favourite page n is stored.
bool TextFxFavouriteStored(long n);

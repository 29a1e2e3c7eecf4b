// The out-transition dialog: the in dialog's build on the slides
// themselves (the marked slides, the first included) and on the edit
// room's next-slide panel.
#pragma once

#include "dialogs/CInTransDlg.h"

class COutTransDlg : public CInTransDlg {
public:
    COutTransDlg();
    COutTransDlg(const COutTransDlg&) = delete;
    COutTransDlg& operator=(const COutTransDlg&) = delete;
    ~COutTransDlg() override;

    // As the in dialog's, on "out trans dialog"; the dialog base's buttons
    // go into this class's own fields.
    long Setup(CFiveFavs* panel);

    CSeqElement* EditedSlide() const override;

    unsigned char outValid = 0;
    CElement* outOkButton = nullptr;
    CElement* outCancelButton = nullptr;

    static COutTransDlg* s_outTransDlg;
};

#include "shell/ImageServices.h"

#include <frame/OmbrixDroppedFiles.h>
#include <services/CDragNDrop.h>
#include <services/CTwain.h>

#include <win32/Win32.h>

long HandleDroppedFilesMessage(CDragNDrop* dropper, CPlatformData& data, unsigned long userValue)
{
    long result = 0;
    if (dropper) {
        result = dropper->HandleDroppedFiles_From_WindowsMessage(data, userValue);
    } else if (data.WParam() == 0 && data.LParam() != 0) {
        // Only a block the library posted is freed; any other is not ours.
        auto block = reinterpret_cast<HGLOBAL>(data.LParam());
        if (TakePostedDropBlock(block))
            GlobalFree(block);
    }
    if (data.WParam() != 0)
        DragFinish(reinterpret_cast<HDROP>(data.WParam()));
    data.SetResult(result);
    return 1;
}

bool TwainAcquisitionRunning() { return CTwain::constructed == 1 && CTwain::twain != nullptr; }

void TwainIncomingImage(WPARAM wParam) { CTwain::IncomingTwainImage(reinterpret_cast<void*>(wParam)); }

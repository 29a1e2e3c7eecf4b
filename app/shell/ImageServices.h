// What the program uses of the image library's services (drag and drop,
// TWAIN acquisition) in one place.
#pragma once

#include <foundation/CPlatformData.h>

class CDragNDrop;

// Hands a WM_DROPFILES message to the drag-and-drop object, which reads the
// files and frees a block the library posted; a drop handle in wParam is
// finished here. Without the object (no rooms) a posted block is only
// freed. Always taken: 1, with the drop's result as the message's.
long HandleDroppedFilesMessage(CDragNDrop* dropper, CPlatformData& data, unsigned long userValue);
// A TWAIN acquisition object exists.
bool TwainAcquisitionRunning();
// A WM_USER that an acquisition sends while it runs: the busy pointer pulses.
void TwainIncomingImage(WPARAM wParam);

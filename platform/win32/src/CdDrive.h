// The machine's CD drive behind the MCI CD audio device.
#pragma once

#include "win32/Win32Multimedia.h"

#include <memory>

namespace win32 {

// A drive on the kernel's CD-ROM driver: the device that ORVANE_CD_DEVICE
// names, else /dev/cdrom, else /dev/sr0. Its discs play through the
// drive's own audio output.
std::unique_ptr<Win32CdDrive> NewSystemCdDrive();

}  // namespace win32

// The runs of the module kinds: each drives one loaded module through its
// selectors with the parameter block of its kind, moving pixels through an
// image transfer record. A run is called between LoadPSPlugin and
// UnloadPSPlugin (the format read loads and unloads its module itself), and
// gives the module's last result with -128 turned into 24, or a host code.
// Only one module runs at a time: each kind's parameter block is one static
// record.
#pragma once

#include "services/OmbrixPSPluginRecord.h"
#include "services/sPSImageTransfer.h"

#include <psplugin/PIInterface.h>

#include <cstdint>

// The largest side a module sees: its parameter blocks hold sizes in 16 bits.
inline constexpr int32_t kPSMaxImageSide = 32767;

// Acquire ('8BAM'): image after image while the module asks to be started
// again; every image but one the caller keeps goes to the transfer record's
// deliver step. formatAccepted turns false when the module's layout is not
// one the transfer takes.
long RunAcquireModule(sPSPluginRecord* record, bool wantPixels, sPSImageTransfer* transfer, bool* formatAccepted);
// Export ('8BEM'): the transfer record's source image, band by band as the
// module asks.
long RunExportModule(sPSPluginRecord* record, sPSImageTransfer* transfer);
// Filter ('8BFM'): the source image in place of its copy; parameters (may be
// null) brings a saved parameter handle and takes the final one, which is
// freed when it is null.
long RunFilterModule(sPSPluginRecord* record, sPSImageTransfer* transfer, bool* accepted, PIHandle* parameters);

// Format modules ('8BIF'). The read loads and unloads its module.
long RunFormatRead(const FSSpec* file, sPSPluginRecord* record, bool wantPixels, sPSImageTransfer* transfer,
                   bool* formatAccepted);
// The phases asked for, in order: options, estimate, write. Without
// clearBlock the run goes on with the last block and file. The write phase
// writes a new file beside the target, which takes the target's place only
// when the run ends well and the file is closed; a target with an empty
// path is asked for first (24 on cancel).
long RunFormatWrite(sPSPluginRecord* record, sPSImageTransfer* transfer, FSSpec* file, bool clearBlock, bool options,
                    bool estimate, bool write, bool closeFile, bool repaint);
// Reads the file with the module of that menu or file name, or, without a
// name, with each module that claims the file's extension in table order
// until one succeeds: 0 with the module's type in typeOut; 1 when the named
// module is not there; 2 when none succeeded; 24 when the user cancelled.
long ReadWithPSFormatPlugin(const char* moduleName, const FSSpec* file, sPSImageTransfer* transfer, bool wantPixels,
                            bool* formatAccepted, uint32_t* typeOut);

// ---- shared by the runs --------------------------------------------------------------

// The suites a run's parameter block points to, kept for the run.
struct sPSHostSuites {
    PIBufferProcs buffers{};
    PIHandleProcs handles{};
};
void FillPSHostSuites(sPSHostSuites& suites);
// -128 is 24; every other result as it is.
long PSRunResult(long result);
// The module-side plane list lo to hi, each through the map when there is
// one: false (nothing set) for planes the list cannot hold.
bool SetPSTransferPlanes(sPSImageTransfer* transfer, int lo, int hi, const int16_t* map);
// 16.16 resolution for a float one, 72 dpi for 0.
int32_t PSFixedResolution(float dpi);
// The picture an acquire or format module's record describes, as the host's
// description of it (depth 8 and one plane where the module left them 0).
template <typename Record>
void DescribePSModuleImage(const Record& r, sImageInfo& s)
{
    const int depth = r.depth ? r.depth : 8;
    const int planes = r.planes ? r.planes : 1;
    const int samples = r.imageMode == PI_MODE_RGB ? planes : 1;
    s.width = r.imageSize.h;
    s.height = r.imageSize.v;
    s.hres = r.imageHRes;
    s.vres = r.imageVRes;
    s.bitsPerSample = depth;
    s.mode = r.imageMode;
    s.samplesPerPixel = samples;
    s.bitsPerPixel = depth * samples;
    s.red = const_cast<unsigned char*>(r.redLUT);
    s.green = const_cast<unsigned char*>(r.greenLUT);
    s.blue = const_cast<unsigned char*>(r.blueLUT);
}

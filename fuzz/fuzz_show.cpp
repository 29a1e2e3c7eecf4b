// A show file: the bytes with their checksum made right (so that the
// fuzzer gets past it) go to a file, which a new show opens; a show that
// opened is written back once.
#include "document/CImLinkMgr.h"
#include "document/CNanoFilmstrip.h"
#include "document/ShowFile.h"
#include "rooms/ProgramStart.h"

#include "FuzzReach.h"
#include "FuzzAppl.h"

#include <foundation/CMemBlock.h>
#include <foundation/CSpoolSys.h>
#include <foundation/CStack.h>
#include <foundation/CTmpFile.h>
#include <foundation/UlvraSys.h>

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CLinkFuzzAppl* appl = [] {
        UlvraSysInitialize_(0, 1);
        // The program's readers, as the program's start installs them.
        FillProgramServices();
        return new CLinkFuzzAppl("fuzz show");
    }();
    if (!appl->IsValid())
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    if (size >= 4) {
        CMemBlock image(static_cast<unsigned long>(size), CMemPool::Objects());
        if (!image.IsValid())
            return 0;
        std::memcpy(image.Get(), data, size);
        const uint32_t sum = ShowChecksum(image);
        for (int i = 0; i < 4; ++i)
            bytes[size_t(i)] = static_cast<uint8_t>(sum >> (8 * i));
    }
    CTmpFile file;
    unsigned long n = static_cast<unsigned long>(size);
    if (!file.IsValid() || file.Write(n, bytes.data()) || file.Close())
        return 0;
    if (InitializeImLinkMgr() || CreateShowDocument(nullptr, nullptr)) {
        TerminateImLinkMgr();
        return 0;
    }
    CNanoFilmstrip* show = GetNanoFilmstrip();
    if (show->LoadShowFile(file.FileSpec(), -1) == 0) {
        FuzzReached();
        CStack stack;
        show->WriteShow(stack, false, nullptr);
    }
    DestroyNanoFilmstrip();
    TerminateImLinkMgr();
    return 0;
}

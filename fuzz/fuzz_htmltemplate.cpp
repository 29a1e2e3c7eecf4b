// A web page template made of the bytes: every marker filled in with values
// that hold every character HTML and URLs care about, and the files it
// refers to listed. No value may come out unescaped, and no listed file may
// lie outside the template's folder.
#include "dialogs/CHtml.h"

#include "FuzzReach.h"

#include <foundation/CFileSp.h>
#include <foundation/CMemPool.h>
#include <foundation/CTmpFile.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

constexpr const char* kNasty = "\"<x>'&`~ #?%";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool pools = CMemPool::Initialize(16 << 20, 1 << 20, 64 << 20);
    CTmpFile bytes;
    unsigned long n = static_cast<unsigned long>(size);
    if (!pools || !bytes.IsValid() || (size && bytes.Write(n, data)) || bytes.Close())
        return 0;
    // A spec of the path alone: the temporary file's own carries no result.
    CHtml html{CFileSp(bytes.FileSpec().Path())};
    html.SetPictureName(kNasty);
    for (char* field : {html.backPage, html.forwardPage, html.mailAddress, html.webLink})
        std::snprintf(field, CHtml::kTextRoom, "%s", kNasty);
    html.backPresent = html.forwardPresent = html.mailPresent = html.linkPresent = 1;
    html.totalFrames = 12;
    std::string page;
    const long filled = html.FillTemplate(page);
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (filled == 0 && text.find(kNasty) == std::string::npos && page.find(kNasty) != std::string::npos)
        __builtin_trap();
    for (const std::string& path : html.ReferencedFiles()) {
        if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos)
            __builtin_trap();
        if (path == ".." || path.rfind("../", 0) == 0 || path.find("/../") != std::string::npos ||
            (path.size() >= 3 && path.compare(path.size() - 3, 3, "/..") == 0))
            __builtin_trap();
    }
    if (filled == 0)
        FuzzReached();
    return 0;
}

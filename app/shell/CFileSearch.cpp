#include "shell/CFileSearch.h"

#include "shell/CCurrentFolder.h"

#include <foundation/CAppl.h>
#include <foundation/CHolder.h>
#include <foundation/CSpoolSys.h>
#include <foundation/UlvraErrors.h>
#include <foundation/UlvraSys.h>

#include <win32/Win32.h>

#include <cctype>
#include <cstring>
#include <string>

namespace {

char Upper(char c) { return char(std::toupper(static_cast<unsigned char>(c))); }

// Four characters, upper-cased, as one value (a short text padded with 0).
uint32_t Pack(const char* text)
{
    uint32_t v = 0;
    bool ended = false;
    for (int i = 0; i < 4; ++i) {
        char c = 0;
        if (!ended && text && text[i])
            c = Upper(text[i]);
        else
            ended = true;
        v = v << 8 | static_cast<unsigned char>(c);
    }
    return v;
}

// The name up to its first '.', upper-cased, at most 255 characters.
std::string NamePart(const char* name)
{
    std::string out;
    for (const char* p = name; p && *p && *p != '.' && out.size() < CFileSearch::kNameRoom - 1; ++p)
        out += Upper(*p);
    return out;
}

}  // namespace

CFileSearch::CFileSearch(CSpoolDynTable<FSSpec>* results, unsigned long, const char* ext) : results(results)
{
    CAppl* appl = CAppl::Appl();
    CSpoolSys* env = appl ? appl->SpoolEnv() : nullptr;
    extensions = new CSpoolDynTable<uint32_t>(CSdtCreation<uint32_t>(env, CDynParms(4, 4, 1.0f)),
                                              CSdtParms<uint32_t>());
    if (!extensions || !extensions->IsValid())
        return;
    SetExtension(ext);
    valid = 1;
}

CFileSearch::~CFileSearch() { delete extensions; }

long CFileSearch::SetExtension(const char* ext)
{
    if (!extensions)
        return kUlvraErrOutOfMemory;
    const uint32_t value = Pack(ext);
    return extensions->Append(&value, 1) ? kUlvraNoError : long(kUlvraErrOutOfMemory);
}

bool CFileSearch::HasExtension(const char* last4) const
{
    if (!extensions)
        return false;
    CHolder hold(extensions);
    if (!hold.IsHeld())
        return false;
    const uint32_t value = Pack(last4);
    for (unsigned long i = 0; i < extensions->Count(); ++i)
        if ((*extensions)[i] == value)
            return true;
    return false;
}

long CFileSearch::Search(const CFileSp& folder, const char* name)
{
    std::memset(nameFilter, 0, sizeof nameFilter);
    useNameFilter = 0;
    if (name) {
        const std::string part = NamePart(name);
        std::memcpy(nameFilter, part.c_str(), part.size());
        useNameFilter = 1;
    }
    err_ = Walk(folder.Path());
    return err_;
}

long CFileSearch::Walk(const char* folderPath)
{
    CAppl* appl = CAppl::Appl();
    if (appl && appl->UserCancelDown())
        return kUlvraNoError;
    if (!results)
        return kUlvraErrOutOfMemory;
    CCurrentFolder keep;
    std::string folder = folderPath ? folderPath : "";
    if (folder.empty() || !SetCurrentDirectoryA(folder.c_str()))
        return kUlvraErrNotFound;
    if (folder.back() != '/')
        folder += '/';
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "*.*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return kUlvraNoError;
    long result = kUlvraNoError;
    do {
        const char* name = data.cFileName;
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || std::strcmp(name, ".") == 0 ||
            std::strcmp(name, "..") == 0)
            continue;
        const char* dot = std::strchr(name, '.');
        const size_t length = std::strlen(name);
        if (!dot || std::strlen(dot + 1) < 3 || !HasExtension(name + length - 4))
            continue;
        if (useNameFilter && NamePart(name) != nameFilter)
            continue;
        CFileSp spec((folder + name).c_str());
        if (spec.Result())
            continue;
        if (!results->Append(&spec.FileSpec(), 1)) {
            result = kUlvraErrOutOfMemory;
            break;
        }
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return result;
}

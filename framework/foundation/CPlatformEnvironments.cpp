// The platform's part of the scratch location: the persistent folder under
// the Windows folder, names beside the program's module, the location's
// record and the texts that name it in messages.
#include "CPlatform.h"

#include "CDeleter.h"
#include "CFile.h"
#include "CFileSp.h"
#include "CMemBlock.h"
#include "UlvraSys.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {
// The record is the 268-byte stored file spec, little-endian as the
// object holds it on the platform it was made for.
constexpr unsigned long kRecordSize = 268;
constexpr unsigned long kPathOffset = 8;
static_assert(kPathOffset + CFileSp::kPathRoom == kRecordSize);

// The longest path a composed name may reach.
constexpr size_t kMaxComposed = 259;
// A folder name in a message is cut beyond this many characters.
constexpr size_t kMaxShownName = 32;
constexpr size_t kShownNameKept = 28;

void PutRecord(unsigned char* out, const FSSpec& spec)
{
    const auto volume = uint16_t(spec.vRefNum);
    const auto directory = uint32_t(spec.parID);
    out[0] = uint8_t(volume);
    out[1] = uint8_t(volume >> 8);
    out[2] = out[3] = 0;
    for (int i = 0; i < 4; ++i)
        out[4 + i] = uint8_t(directory >> (8 * i));
    std::memcpy(out + kPathOffset, spec.path, CFileSp::kPathRoom);
}

FSSpec GetRecord(const unsigned char* in)
{
    FSSpec spec{};
    spec.vRefNum = int16_t(uint16_t(in[0] | (in[1] << 8)));
    spec.parID = int32_t(uint32_t(in[4]) | (uint32_t(in[5]) << 8) | (uint32_t(in[6]) << 16) | (uint32_t(in[7]) << 24));
    std::memcpy(spec.path, in + kPathOffset, CFileSp::kPathRoom);
    return spec;
}

// A name that starts with "|" is a universal relative path; it is converted
// into holder, and rel names the text to use.
long ConvertName(const char* name, CMemBlock*& holder, const char*& rel)
{
    holder = nullptr;
    rel = name ? name : "";
    if (!CFile::IsUniversalRP(rel))
        return kUlvraNoError;
    if (long err = CFile::ResolveUniversalRP(holder, rel)) {
        err_ = err;
        return err;
    }
    rel = holder->Get();
    return kUlvraNoError;
}

long SetRecorded(CFileSp& spec, const std::string& path)
{
    long err = spec.Set(path.c_str());
    if (err)
        err_ = err;
    return err;
}

// Makes the folder spec names; one that is there already passes.
long MakeFolder(const CFileSp& spec)
{
    CFile folder(spec);
    long err = folder.CreateDirectoryA();
    return err == kUlvraErrDuplicated ? kUlvraNoError : err;
}

// The spec to describe: the one given, else a fresh temporary one.
bool Described(const CFileSp* spec, CFileSp& fresh, const char*& path)
{
    if (spec) {
        path = spec->Path();
        return true;
    }
    if (CFile::MakeTemporarySpec(fresh))
        return false;
    path = fresh.Path();
    return true;
}

// The drive ("C:") of a path that has one; the part before its folders.
size_t DriveLength(const char* path) { return (path[0] && path[1] == ':') ? 2 : 0; }
}

// ---------------------------------------------------------------- path resolution

long CPlatform::ResolvePersRelative(const char* name, CFileSp& spec)
{
    CMemBlock* holder = nullptr;
    CDeleter<CMemBlock*> guard(&holder);
    const char* rel = nullptr;
    if (long err = ConvertName(name, holder, rel))
        return err;

    char windows[MAX_PATH] = {};
    UINT length = GetWindowsDirectoryA(windows, MAX_PATH);
    if (length <= 1)
        return UlvraWinE_();
    if (length >= MAX_PATH)
        return kUlvraErrTooManyEntries;
    const char* application = Name();
    if (std::strlen(rel) + length + std::strlen(persistency_) + std::strlen(application) + 3 > kMaxComposed)
        return kUlvraErrTooManyEntries;

    std::string path = windows;
    if (path.back() != dir_[0])
        path += dir_;
    path += persistency_;
    if (long err = SetRecorded(spec, path))
        return err;
    if (long err = MakeFolder(spec))
        return err;
    path += dir_;
    path += application;
    if (long err = SetRecorded(spec, path))
        return err;
    if (long err = MakeFolder(spec))
        return err;
    path += dir_;
    path += rel;
    return SetRecorded(spec, path);
}

long CPlatform::ResolveApplRelative(const char* name, CFileSp& spec)
{
    CMemBlock* holder = nullptr;
    CDeleter<CMemBlock*> guard(&holder);
    const char* rel = nullptr;
    if (long err = ConvertName(name, holder, rel))
        return err;

    char module[MAX_PATH] = {};
    DWORD length = GetModuleFileNameA(reinterpret_cast<HMODULE>(AppInstance()), module, MAX_PATH);
    if (length == 0 || length >= kMaxComposed)
        return kUlvraErrInvalidParameter;
    // Drive and folder: everything up to the last separator.
    char* last = std::strrchr(module, dir_[0]);
    if (!last)
        return kUlvraErrInvalidParameter;
    last[1] = 0;
    FSSpec& text = spec.PDFileSpec();
    std::memset(text.path, 0, sizeof text.path);
    std::memcpy(text.path, module, std::strlen(module) + 1);

    if (!SetCurrentDirectoryA(module))
        return UlvraWinE_();
    // An empty name is the folder itself (the image library asks so for
    // the application folder); a spec refuses an empty path.
    CFileSp fresh(*rel ? rel : ".");
    if (long err = fresh.Result())
        return err;
    spec = fresh;
    return kUlvraNoError;
}

// ---------------------------------------------------------------- the record

long CPlatform::EnvLocSet_(const CFileSp& spec)
{
    CMemBlock block(kRecordSize, CMemPool::Data());
    auto* copy = new CFileSp(spec);
    CDeleter<CFileSp*> guard(&copy);
    if (!block.IsValid() || !copy)
        return kUlvraErrOutOfMemory;
    PutRecord(reinterpret_cast<unsigned char*>(block.Get()), spec.FileSpec());

    // The new record goes to a file of its own that then replaces the old
    // one: a write that fails leaves the stored location as it was.
    CFileSp target, folder, fresh;
    long err = ResolvePersRelative(envloc_, target);
    if (!err)
        err = CFile::FolderOf(target, folder);
    if (!err)
        err = CFile::MakeTemporarySpecSimilarTo(folder, fresh);
    if (!err) {
        err = EnvLocWriteTo_(fresh, block, 0, 1);
        if (!err && !MoveFileExA(fresh.Path(), target.Path(), MOVEFILE_REPLACE_EXISTING))
            err = UlvraWinE_();
        if (err)
            DeleteFileA(fresh.Path());
    }
    if (err) {
        err_ = err;
        return err;
    }
    EnvLocResetRef_();
    envLoc = copy;
    guard.Disarm();
    return kUlvraNoError;
}

long CPlatform::EnvLocRestore_()
{
    CMemBlock block(0, CMemPool::Data());
    long err = EnvLocRead_(block, 0);
    if (err == kUlvraErrFileNotFound || block.Size() == 0)
        return kUlvraNoError;
    // A read that broke off after the size was known left no record to
    // trust, as does one of the wrong size.
    if (err || block.Size() != kRecordSize)
        return kUlvraErrInvalidFormat;
    auto* made = new CFileSp(GetRecord(reinterpret_cast<const unsigned char*>(block.Get())));
    if (!made)
        return kUlvraErrOutOfMemory;
    if (made->Result()) {
        delete made;
        return kUlvraErrInvalidFormat;
    }
    EnvLocResetRef_();
    envLoc = made;
    return kUlvraNoError;
}

// ---------------------------------------------------------------- texts for messages

char* CPlatform::EnvLocVolume_(const CFileSp* spec)
{
    CFileSp fresh;
    const char* path = nullptr;
    enlovol_[0] = 0;
    if (!Described(spec, fresh, path))
        return enlovol_;
    // Native paths have no drive: they lie on the one root.
    if (size_t drive = DriveLength(path))
        std::snprintf(enlovol_, kLocationRoom, "%.*s", int(drive), path);
    else
        std::snprintf(enlovol_, kLocationRoom, "%s", dir_);
    return enlovol_;
}

char* CPlatform::EnvLocDirectory_(const CFileSp* spec)
{
    CFileSp fresh;
    const char* path = nullptr;
    enlodir_[0] = 0;
    if (!Described(spec, fresh, path))
        return enlodir_;
    // The folder part: after the drive, up to the last separator.
    std::string folder(path + DriveLength(path));
    folder.erase(folder.find_last_of(dir_[0]) == std::string::npos ? 0 : folder.find_last_of(dir_[0]) + 1);
    if (folder.size() < 2) {
        std::snprintf(enlodir_, kLocationRoom, "%s", dir_);
        return enlodir_;
    }
    folder.pop_back();
    size_t cut = folder.find_last_of(dir_[0]);
    std::string last = cut == std::string::npos ? folder : folder.substr(cut + 1);
    if (last.size() > kMaxShownName)
        last = last.substr(0, kShownNameKept) + "...";
    std::snprintf(enlodir_, kLocationRoom, "%s", last.c_str());
    return enlodir_;
}

/*
 * Treats a file spec as path text: the path is read into a string, split at its last '/', changed
 * and written back cut to fit. Texts with the leading backslash go through Absolute, which joins
 * them to the application folder, and StripAppPrefix goes the other way when a record is stored.
 * Both rely on KnowAppFolder, which asks the host for the folder at the first need and keeps it in
 * file-wide variables until ResetApplicationFolder. Restore and Store turn a record's text into a
 * spec and back, while the two byte functions map a record to its stored image.
 */
#include "frame/OmbrixFileLayer.h"

#include "frame/OmbrixHost.h"
#include "frame/OmbrixSettings.h"
#include "frame/OmbrixUtilities.h"

#include <foundation/UlvraErrors.h>
#include <foundation/UlvraSys.h>

#include <win32/Win32.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr unsigned long kMaxPath = kFSSpecPathRoom - 1;
constexpr unsigned long kAppFolderRoom = 512;
// A chain of shortcuts longer than this is taken for a cycle.
constexpr int kMaxShortcutHops = 32;
constexpr unsigned long kOldPrefixLength = 63;

// The text has no trailing separator unless it is the root "/". Text and length mean something
// only while gAppFolderKnown is true, so KnowAppFolder must succeed before they are read.
char gAppFolder[kAppFolderRoom];
unsigned long gAppFolderLength = 0;
bool gAppFolderKnown = false;

// A backslash does not count here, so a marked text has to pass through NativeRelative before it
// is split.
bool IsSep(char c) { return c == '/'; }

// The length is bounded by the array, so a path that fills it without a terminator is still read
// within its limits.
std::string PathOf(const FSSpec& spec) { return std::string(spec.path, strnlen(spec.path, kFSSpecPathRoom)); }

// Folder part (through its last separator) and name part of a path.
void Split(const std::string& path, std::string& folder, std::string& name)
{
    // Folder plus name always gives back the path: "/a/b.png" splits into "/a/" and "b.png",
    // "b.png" into "" and "b.png", and "/a/" into "/a/" and "".
    size_t at = path.find_last_of('/');
    if (at == std::string::npos) {
        folder.clear();
        name = path;
        return;
    }
    folder = path.substr(0, at + 1);
    name = path.substr(at + 1);
}

std::string FolderOf(const std::string& path)
{
    std::string folder, name;
    Split(path, folder, name);
    return folder;
}

std::string NameOf(const std::string& path)
{
    std::string folder, name;
    Split(path, folder, name);
    return name;
}

void PutPath(FSSpec& spec, const std::string& path)
{
    // Clearing the whole array first supplies the terminator, as at most 259 of its 260 characters
    // are copied. It also removes the tail of a longer earlier path.
    std::memset(spec.path, 0, sizeof spec.path);
    std::memcpy(spec.path, path.data(), std::min<size_t>(path.size(), kMaxPath));
}

void CopyOut(const std::string& text, char* buffer, unsigned long size)
{
    CopyTextBounded(text.c_str(), buffer, size);
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsDirectory(const std::string& path) { return GetFileAttributesA(path.c_str()) == FILE_ATTRIBUTE_DIRECTORY; }

// An app-relative text with its folders separated the native way.
std::string NativeRelative(const char* text)
{
    std::string out = text;
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return out;
}

}  // namespace

// ---- stored images ----------------------------------------------------------------

void StoredFSSpecToBytes(const sStoredFSSpec& r, unsigned char* b)
{
    // Zeroing first gives the gap at bytes 265 to 267 and the unused tails of both texts a fixed
    // value, so equal records give equal images. Each field is written byte by byte at its own
    // offset, whatever the compiler's struct layout or the machine's byte order.
    std::memset(b, 0, kStoredFSSpecSize);
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<unsigned char>(r.marker >> (8 * i));
    std::memcpy(b + 4, r.path, strnlen(r.path, kMaxPath));
    b[264] = r.valid;
    uint16_t volume = static_cast<uint16_t>(r.spec.vRefNum);
    b[268] = static_cast<unsigned char>(volume);
    b[269] = static_cast<unsigned char>(volume >> 8);
    b[270] = static_cast<unsigned char>(r.spec.filler);
    b[271] = static_cast<unsigned char>(r.spec.filler >> 8);
    uint32_t directory = static_cast<uint32_t>(r.spec.parID);
    for (int i = 0; i < 4; ++i)
        b[272 + i] = static_cast<unsigned char>(directory >> (8 * i));
    std::memcpy(b + 276, r.spec.path, strnlen(r.spec.path, kMaxPath));
}

void StoredFSSpecFromBytes(const unsigned char* b, sStoredFSSpec& r)
{
    r = sStoredFSSpec();
    r.marker = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    // One character less than the room is copied. The last one stays zero from the reset above,
    // which terminates the text even if the stored bytes do not.
    std::memcpy(r.path, b + 4, kMaxPath);
    r.valid = b[264];
    r.spec.vRefNum = static_cast<int16_t>(uint16_t(b[268]) | uint16_t(b[269]) << 8);
    r.spec.filler = static_cast<uint16_t>(uint16_t(b[270]) | uint16_t(b[271]) << 8);
    r.spec.parID =
        static_cast<int32_t>(uint32_t(b[272]) | uint32_t(b[273]) << 8 | uint32_t(b[274]) << 16 | uint32_t(b[275]) << 24);
    std::memcpy(r.spec.path, b + 276, kMaxPath);
}

// ---- names and paths ----------------------------------------------------------------

void ClearFSSpec(FSSpec& spec) { std::memset(spec.path, 0, sizeof spec.path); }

long SetFSSpecFileName(const char* name, FSSpec& spec)
{
    // A folder part in the given name is dropped: "x/b.png" set on "/a/c.png" gives "/a/b.png". A
    // null or empty name leaves just the folder with its separator.
    PutPath(spec, FolderOf(PathOf(spec)) + NameOf(name ? name : ""));
    return 0;
}

void GetFSSpecFileName(const FSSpec& spec, char* buffer, unsigned long size)
{
    CopyOut(NameOf(PathOf(spec)), buffer, size);
}

bool GetFSSpecExtension(const FSSpec& spec, char* buffer5)
{
    return GetExtensionText(NameOf(PathOf(spec)).c_str(), buffer5);
}

bool FSSpecHasExtension(const FSSpec& spec, const char* extension)
{
    return NameEndsWithExtension(PathOf(spec).c_str(), extension, '.');
}

long GetFSSpecPath(const FSSpec& spec, char* buffer260)
{
    CopyOut(PathOf(spec), buffer260, kFSSpecPathRoom);
    return 0;
}

long GetFSSpecFolderPath(const FSSpec& spec, char* buffer260)
{
    CopyOut(FolderOf(PathOf(spec)), buffer260, kFSSpecPathRoom);
    return 0;
}

long GetFSSpecFolderOrSelf(const FSSpec& spec, char* buffer260)
{
    std::string path = PathOf(spec);
    // A dot in the last part marks a file: "/a/b.png" gives "/a/", while "/a/Pics" is returned
    // whole. A folder with a dot in its name must therefore end in a separator, which makes the
    // last part empty.
    bool hasExtension = NameOf(path).find('.') != std::string::npos;
    CopyOut(hasExtension ? FolderOf(path) : path, buffer260, kFSSpecPathRoom);
    return 0;
}

long GetFSSpecParentFolder(const FSSpec& spec, FSSpec& out)
{
    std::string folder = FolderOf(PathOf(spec));
    PutPath(out, folder);
    return 0;
}

long GetFSSpecFolderName(const FSSpec& spec, char* buffer, unsigned long size)
{
    if (!buffer || size == 0)
        return 0;
    std::string folder = FolderOf(PathOf(spec));
    // The folder part ends in a separator, so without this trimming NameOf would find an empty
    // name. For "/a/Pics.old/x.png" the result is "Pics", as the text from the last dot is cut
    // below.
    while (!folder.empty() && IsSep(folder.back()))
        folder.pop_back();
    std::string name = NameOf(folder);
    if (name.empty()) {
        // No folder part: the root stands where Windows gives the drive.
        CopyOut(PathOf(spec).empty() ? "" : "/", buffer, size);
        return 0;
    }
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.resize(dot);
    CopyOut(name, buffer, size);
    return 0;
}

long SplitPathFolderAndName(const char* path, char* folder, unsigned long folderSize, char* name,
                            unsigned long nameSize)
{
    std::string f, n;
    Split(path ? path : "", f, n);
    if (folder && folderSize)
        CopyOut(f, folder, folderSize);
    if (name && nameSize)
        CopyOut(n, name, nameSize);
    return 0;
}

long AppendPathComponent(const char* name, char* buffer, unsigned long size)
{
    if (!buffer || size == 0)
        return 0;
    unsigned long used = strnlen(buffer, size);
    // An empty buffer also gets a separator before the name.
    if (used == 0 || !IsSep(buffer[used - 1]))
        AppendTextBounded(dir_, buffer, size);
    AppendTextBounded(name, buffer, size);
    return 0;
}

long BuildDisplayPath(const char* path, char* buffer, unsigned long size)
{
    if (!path || !buffer || size == 0)
        return 1;
    SHFILEINFOA info{};
    if (!SHGetFileInfoA(path, 0, &info, sizeof info, SHGFI_DISPLAYNAME) || !info.szDisplayName[0])
        return 1;
    std::string folder = FolderOf(path);
    CopyOut(folder, buffer, size);
    std::string display = info.szDisplayName;
    char extension[5];
    // The shell may leave the extension out of a display name, depending on the user's settings,
    // so it is added back when missing.
    if (GetExtensionText(NameOf(path).c_str(), extension) &&
        !NameEndsWithExtension(display.c_str(), extension, '.'))
        display += extension;
    AppendPathComponent(display.c_str(), buffer, size);
    return 0;
}

long MakeSiblingFSSpec(const char* name, const FSSpec& spec, FSSpec& out)
{
    // Working on a copy allows out to be the same object as spec, and name to point into out.
    FSSpec copy = spec;
    SetFSSpecFileName(name, copy);
    out = copy;
    return 0;
}

long MakeSiblingFSSpecAndTest(const char* name, const FSSpec& spec, FSSpec& out)
{
    MakeSiblingFSSpec(name, spec, out);
    return FSSpecFileExists(out) ? 0 : 1;
}

long MakeFSSpecNameUnique(FSSpec& spec)
{
    // Every name is tried at most once before the numbers run round.
    for (int round = 0; round < 100000 && FSSpecFileExists(spec); ++round) {
        char name[128];
        GetFSSpecFileName(spec, name, sizeof name);
        IncrementNameNumber(name, sizeof name);
        SetFSSpecFileName(name, spec);
    }
    // The loop also ends when its rounds run out, so only a new test tells success from failure.
    // On failure the spec keeps the last name tried.
    return FSSpecFileExists(spec) ? long(kUlvraErrDuplicated) : 0;
}

long MakeNumberedFileSpec(const char* name, const void*, const char* extension, long counter, const FSSpec& folder,
                          FSSpec& out)
{
    char text[128];
    // The number has at least three digits: counter 6 gives "name 007", counter 1233 gives "name
    // 1234". The extension must bring its own dot. The folder spec must end in a separator, or its
    // last part is replaced by this name.
    std::snprintf(text, sizeof text, "%s %.3ld%s", name ? name : "", counter + 1, extension ? extension : "");
    out = folder;
    SetFSSpecFileName(text, out);
    return MakeFSSpecNameUnique(out);
}

long ResolveShortcutPath(HWND, const char* path, char* target260, unsigned char)
{
    if (!path || !target260)
        return 1;
    char target[MAX_PATH];
    if (!Win32ResolveShellLink(path, target, sizeof target) || !*target)
        return 1;
    CopyTextBounded(target, target260, kFSSpecPathRoom);
    return 0;
}

bool ReplaceFSSpecExtension(FSSpec& spec, const char* extension)
{
    std::string path = PathOf(spec);
    std::string name = NameOf(path);
    size_t dot = name.find_last_of('.');
    if (dot == std::string::npos)
        return false;
    std::string renamed = name.substr(0, dot) + (extension ? extension : "");
    // Keeps the name within the 128-character buffer that MakeFSSpecNameUnique works with. The
    // spec is unchanged when false is returned.
    if (renamed.size() > 127)
        return false;
    SetFSSpecFileName(renamed.c_str(), spec);
    return true;
}

// ---- the application folder ---------------------------------------------------------

namespace {

long KnowAppFolder()
{
    if (gAppFolderKnown)
        return 0;
    CFileSp spec;
    long error = OmbrixHost().resolveApplRelative("", spec);
    if (error)
        return error;
    std::string folder(spec.Path());
    // Stops at one character so that the root "/" survives. StripAppPrefix and Absolute count on a
    // folder without a trailing separator in all other cases.
    while (folder.size() > 1 && IsSep(folder.back()))
        folder.pop_back();
    if (folder.empty() || folder.size() >= kAppFolderRoom)
        return kUlvraErrInvalidPath;
    std::memcpy(gAppFolder, folder.c_str(), folder.size() + 1);
    gAppFolderLength = folder.size();
    // Set last, so that a failure above leaves the folder unknown and the next call asks the host
    // again.
    gAppFolderKnown = true;
    return 0;
}

// The absolute form of a text: app-relative ones joined to the folder.
long Absolute(const char* path, std::string& out)
{
    const char* text = path ? path : "";
    // Any text without the mark passes through as it is, so native paths work even while the
    // application folder cannot be resolved.
    if (text[0] != kAppRelativeMark) {
        out = text;
        return 0;
    }
    if (long error = KnowAppFolder())
        return error;
    std::string relative = NativeRelative(text);
    out = std::string(gAppFolder, gAppFolderLength);
    // With the folder "/opt/App", "\Pics\a.png" becomes "/opt/App/Pics/a.png". With the root as
    // the folder, joining would give "//Pics/a.png", so the relative text alone is used.
    if (out.size() > 1 || !IsSep(out[0]) || !IsSep(relative[0]))
        out += relative;
    else
        out = relative;  // the root folder
    if (out.size() > kMaxPath)
        out.resize(kMaxPath);
    return 0;
}

// Removes the application folder (or the older installation's folder) from
// the front of a path. A prefix counts only where a folder name ends, so
// that "/opt/App" is not taken out of "/opt/Application".
bool StripAppPrefix(const std::string& path, std::string& out)
{
    // Set before anything can fail: callers that ignore the result still get the full path when
    // nothing was stripped.
    out = path;
    if (KnowAppFolder())
        return false;
    if (gAppFolderLength <= path.size() &&
        CompareTextIgnoringCaseN(path.c_str(), gAppFolder, gAppFolderLength) == 0 &&
        (path.size() == gAppFolderLength || IsSep(path[gAppFolderLength]) || IsSep(gAppFolder[gAppFolderLength - 1]))) {
        // Dropping the separators leaves just the mark in front: "/opt/App/Pics/a.png" becomes
        // "\Pics/a.png", which Absolute can join again. The application folder itself becomes a
        // lone "\".
        std::string rest = path.substr(gAppFolderLength);
        while (!rest.empty() && IsSep(rest.front()))
            rest.erase(rest.begin());
        out = std::string(1, kAppRelativeMark) + rest;
        return true;
    }
    const char* old = OmbrixSettings().oldInstallFolder;
    if (EqualTextIgnoringCaseN(path.c_str(), old, kOldPrefixLength)) {
        // Never past the end of a shorter path.
        out = path.substr(std::min<size_t>(path.size(), kOldPrefixLength));
        return true;
    }
    return false;
}

HWND CanvasWindow() { return FindWindowA("CCanvas", nullptr); }

}  // namespace

void ResetApplicationFolder()
{
    gAppFolderKnown = false;
    gAppFolderLength = 0;
    gAppFolder[0] = 0;
}

long GetApplicationFolderText(char* buffer, unsigned long size)
{
    if (long error = KnowAppFolder())
        return error;
    if (buffer && size)
        CopyTextBounded(gAppFolder, buffer, size);
    return 0;
}

long GetApplicationFolderPath(const char*& text, unsigned long& length)
{
    text = nullptr;
    length = 0;
    if (long error = KnowAppFolder())
        return error;
    // Points into the shared buffer, not to a copy. The caller must not free it, and after
    // ResetApplicationFolder it reads as an empty text.
    text = gAppFolder;
    length = gAppFolderLength;
    return 0;
}

long SetFSSpecPath(const char* path, FSSpec& spec)
{
    std::string full;
    if (long error = Absolute(path, full))
        return error;
    PutPath(spec, full);
    return 0;
}

long GetAppRelativePathText(const char* path, char* buffer260)
{
    // The result is the absolute path, not a relative one; a text without the mark comes back
    // unchanged.
    std::string full;
    if (long error = Absolute(path, full))
        return error;
    CopyOut(full, buffer260, kFSSpecPathRoom);
    return 0;
}

long MakeFolderFSSpec(const char* path, FSSpec& spec)
{
    std::string full;
    if (long error = Absolute(path, full)) {
        ClearFSSpec(spec);
        return error;
    }
    std::string folder, name;
    Split(full, folder, name);
    // The last part loses its text from the last dot on and becomes a folder: "/a/b.png" gives
    // "/a/b/". A path that ends in a separator has an empty last part and keeps its dots, as
    // "/a/v1.2/" does.
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.resize(dot);
    if (!name.empty())
        folder += name + dir_;
    PutPath(spec, folder);
    return 0;
}

long MakeFSSpecFromPath(const char* path, FSSpec& spec)
{
    std::string full;
    if (long error = Absolute(path, full)) {
        ClearFSSpec(spec);
        return error;
    }
    std::string folder, name;
    Split(full, folder, name);
    // The folder is passed with its trailing separator, so MakeFolderFSSpec cannot cut a dot out
    // of a folder name. The file name is added afterwards with its extension intact.
    if (long error = MakeFolderFSSpec(folder.c_str(), spec))
        return error;
    PutPath(spec, PathOf(spec) + name);
    return 0;
}

long ResolveAppRelativeFolder(const char* name, FSSpec& spec)
{
    CFileSp resolved;
    if (long error = OmbrixHost().resolveApplRelative(name ? name : "", resolved))
        return error;
    bool appended = false;
    if (long error = resolved.ResolveDirectory(appended))
        return error;
    // Reached only on success; on an error the caller's spec is left as it was, whereas
    // MakeFolderFSSpec clears it.
    spec = resolved.FileSpec();
    return 0;
}

long GetPictureFolderFSSpec(FSSpec& spec) { return ResolveAppRelativeFolder(OmbrixSettings().pictureFolder, spec); }

long MakeAppFolderFSSpec(const char* name, FSSpec& spec)
{
    if (long error = KnowAppFolder())
        return error;
    std::string path = std::string(gAppFolder) + dir_ + (name ? name : "") + dir_;
    return ResolveFolderFSSpec(path.c_str(), spec);
}

long MakeAppSubfolderFSSpec(const char* inner, const char* outer, FSSpec& spec)
{
    if (long error = KnowAppFolder())
        return error;
    // The outer folder comes first in the path although it is the second argument: inner "B" and
    // outer "A" give "A/B" below the application folder.
    std::string path =
        std::string(gAppFolder) + dir_ + (outer ? outer : "") + dir_ + (inner ? inner : "") + dir_;
    return ResolveFolderFSSpec(path.c_str(), spec);
}

long ResolveFolderFSSpec(const char* path, FSSpec& spec)
{
    std::string p = path ? path : "";
    std::string t = p;
    HWND owner = nullptr;
    bool ownerFound = false;
    // Each round tests the current path and, if it is no folder, looks for a shortcut in its
    // place. If "/opt/App/Pics/" is missing but "/opt/App/Pics.lnk" leads to the folder
    // "/data/Pics", the second round ends with "/data/Pics/".
    for (int hop = 0; hop <= kMaxShortcutHops; ++hop) {
        if (IsDirectory(t)) {
            if (MakeFolderFSSpec(t.c_str(), spec) == 0)
                return 0;
            break;
        }
        std::string link = t;
        // Without this the candidate for "Pics/" would be "Pics/.lnk" instead of "Pics.lnk".
        if (!link.empty() && IsSep(link.back()))
            link.pop_back();
        std::string folder, name;
        Split(link, folder, name);
        std::string candidate = link + ".lnk";
        if (!Exists(candidate)) {
            candidate = folder + OmbrixSettings().shortcutPrefix + name + ".lnk";
            if (!Exists(candidate))
                break;
        }
        // The window may be absent, so a null owner cannot show whether the search was done. The
        // flag keeps it to one search, made only once a shortcut turns up.
        if (!ownerFound) {
            owner = CanvasWindow();
            ownerFound = true;
        }
        char target[kFSSpecPathRoom];
        if (ResolveShortcutPath(owner, candidate.c_str(), target, 1) != 0)
            break;
        t = target;
    }
    if (long error = MakeFolderFSSpec(p.c_str(), spec))
        return error;
    // No folder was reached, so one is created at the path first asked for, not at the last
    // shortcut's target. The spec keeps that path even if creation fails and 1 is returned.
    if (long error = MakeFSSpecFromPath(p.c_str(), spec))
        return error;
    return CreateFSSpecFolder(spec) == 0 ? 0 : 1;
}

long GetFSSpecRelativeFolderText(const FSSpec& spec, char* buffer260)
{
    // Asked for here because StripAppPrefix returns false both for an unknown folder and for a
    // path outside it. In the second case this function succeeds and gives the folder unshortened.
    if (long error = KnowAppFolder())
        return error;
    std::string stripped;
    StripAppPrefix(FolderOf(PathOf(spec)), stripped);
    CopyOut(stripped, buffer260, kFSSpecPathRoom);
    return 0;
}

bool IsSameFolder(const FSSpec& a, const FSSpec& b)
{
    std::string fa = FolderOf(PathOf(a)), fb = FolderOf(PathOf(b));
    // Identical texts are settled without the application folder, so they compare equal even when
    // it cannot be resolved.
    if (fa == fb)
        return true;
    if (KnowAppFolder())
        return false;
    std::string sa, sb;
    StripAppPrefix(fa, sa);
    StripAppPrefix(fb, sb);
    return IsSamePathNoCase(sa.c_str(), sb.c_str());
}

long LocateFSSpecFile(const FSSpec& spec)
{
    if (FSSpecFileExists(spec))
        return 0;
    FSSpec pictures{};
    if (GetPictureFolderFSSpec(pictures) == 0) {
        FSSpec there{};
        PutPath(there, PathOf(pictures));
        SetFSSpecFileName(NameOf(PathOf(spec)).c_str(), there);
        // With an empty name the spec would stand for the picture folder itself, which must not
        // pass for the file. A hit here returns 0 like one at the original place, and the caller
        // is not told which it was.
        if (!NameOf(PathOf(spec)).empty() && FSSpecFileExists(there))
            return 0;
    }
    return 2;
}

bool CheckFSSpecDrive(const FSSpec&) { return false; }

// ---- stored specs ------------------------------------------------------------------------

namespace {

long Restore(sStoredFSSpec& record, long (*make)(const char*, FSSpec&))
{
    record.valid = 0;
    long result = 1;
    if (record.marker == kStoredFSSpecMarker) {
        char path[kFSSpecPathRoom];
        CopyTextBounded(record.path, path, sizeof path);
        // The path in the spec is rebuilt from the record's text and the stored one is ignored, so
        // a marked text follows the application folder to its present place.
        result = make(path, record.spec);
        if (result == 0)
            record.valid = 1;
    }
    // Only the path is cleared. The record's text stays, so a later call can try again.
    if (!record.valid)
        ClearFSSpec(record.spec);
    return result;
}

long Store(sStoredFSSpec& record, bool folder)
{
    // Only a record whose spec is valid can be stored; otherwise its earlier text and marker stay
    // untouched.
    if (!record.valid)
        return 1;
    char text[kFSSpecPathRoom];
    if (folder)
        GetFSSpecFolderOrSelf(record.spec, text);
    else
        GetFSSpecPath(record.spec, text);
    // Done before the record is changed, so an error leaves the earlier stored text whole.
    if (long error = KnowAppFolder())
        return error;
    std::string stripped;
    StripAppPrefix(text, stripped);
    std::memset(record.path, 0, sizeof record.path);
    CopyTextBounded(stripped.c_str(), record.path, sizeof record.path);
    record.marker = kStoredFSSpecMarker;
    return 0;
}

}  // namespace

// Folder records go through MakeFolderFSSpec to end in a separator; file records use
// SetFSSpecPath, which keeps the name and its extension.
long RestoreFolderRecord(sStoredFSSpec& record) { return Restore(record, MakeFolderFSSpec); }

long RestoreFileRecord(sStoredFSSpec& record) { return Restore(record, SetFSSpecPath); }

long StoreFolderRecord(sStoredFSSpec& record) { return Store(record, true); }

long StoreFileRecord(sStoredFSSpec& record) { return Store(record, false); }

// The files of one folder (never its sub-folders) whose extension, and
// optionally whose name, matches, appended to a spooled table of the
// caller's. The sound manager lists the wave files of a category with it.
#pragma once

#include <foundation/CBaseObject.h>
#include <foundation/CFileSp.h>
#include <foundation/CSpoolTable.h>

#include <cstdint>

class CFileSearch : public CBaseObject {
public:
    static constexpr unsigned long kNameRoom = 256;

    // The results stay the caller's; found files are appended to them as
    // file records. The type code is not used.
    CFileSearch(CSpoolDynTable<FSSpec>* results, unsigned long typeCode, const char* ext);
    CFileSearch(const CFileSearch&) = delete;
    CFileSearch& operator=(const CFileSearch&) = delete;
    ~CFileSearch() override;

    bool IsValid() const { return valid != 0; }

    // One more extension: its first four characters, upper-cased (".wav"
    // is .WAV). 0, or 9 when the table cannot be held or grown.
    long SetExtension(const char* ext);
    // The four characters, upper-cased, are one of the extensions.
    bool HasExtension(const char* last4) const;

    // The folder's files with a '.' and at least three characters after
    // the first one, whose last four characters are an extension and, with
    // a name (up to its first '.', any case), whose name up to its first
    // '.' is that name. 0; 6 for a folder that cannot be entered, 9 when
    // the results cannot grow (what was found stays). The result is left in
    // err_ too.
    long Search(const CFileSp& folder, const char* name);
    long Walk(const char* folderPath);

private:
    unsigned char valid = 0;
    CSpoolDynTable<uint32_t>* extensions = nullptr;
    char nameFilter[kNameRoom] = {};
    unsigned char useNameFilter = 0;
    CSpoolDynTable<FSSpec>* results = nullptr;
};

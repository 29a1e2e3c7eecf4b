#include "document/CSoundFxData.h"

#include "document/CSavedFile.h"

#include <foundation/CStack.h>
#include <foundation/UlvraByteOrder.h>
#include <foundation/UlvraErrors.h>
#include <foundation/UlvraSys.h>

#include <cstring>

namespace {

constexpr unsigned long kOffFile = 24;
constexpr unsigned long kOffMedia = 544;

void PutSpec(unsigned char* at, const CFileSp& spec)
{
    const FSSpec& record = spec.FileSpec();
    UlvraPutBE32_(at, uint32_t(int32_t(record.vRefNum)));
    UlvraPutBE32_(at + 4, uint32_t(record.parID));
    std::memcpy(at + 8, record.path, strnlen(record.path, CFileSp::kPathRoom - 1));
}

// The path is kept as stored: made on another machine, it need not be a
// native absolute path. A longer text than a spec holds is cut.
void TakeSpec(const unsigned char* at, CFileSp& spec)
{
    FSSpec& record = spec.PDFileSpec();
    std::memset(&record, 0, sizeof record);
    record.vRefNum = int16_t(UlvraGetBE32_(at) & 0xFFFF);
    record.parID = int32_t(UlvraGetBE32_(at + 4));
    const char* path = reinterpret_cast<const char*>(at + 8);
    std::memcpy(record.path, path, strnlen(path, CFileSp::kPathRoom - 1));
}

}  // namespace

CSoundFxData::CSoundFxData(long category, const char* path, short volume, long directory) : category(category)
{
    if (path)
        fileSpec.Set(path, volume, directory);
    valid = 1;
}

CSoundFxData::~CSoundFxData() { valid = 0; }

long CSoundFxData::CorrectedCategory(unsigned long flags, long category)
{
    // Without the current numbering, 5 and 6 stood for the media folder.
    if (!(flags & kCurrentNumbering) && (category == kNoSound || category == kFolderFive))
        category = kMediaFolder;
    if ((flags & kMediaRelative) && category != kMediaFolder)
        category = kMediaFolder;
    if (category > kMediaFolder)
        category = kMediaFolder;
    return category;
}

long CSoundFxData::Save(CStack& stack) const
{
    unsigned char record[kRecordSize] = {};
    UlvraPutBE32_(record, uint32_t(flags));
    UlvraPutBE32_(record + 4, uint32_t(category));
    UlvraPutBE32_(record + 8, uint32_t(cdTrack));
    UlvraPutBE32_(record + 12, uint32_t(cdLevel));
    UlvraPutBE32_(record + 16, uint32_t(waveLevel));
    UlvraPutBE32_(record + 20, uint32_t(masterLevel));
    PutSpec(record + kOffFile, fileSpec);
    PutSpec(record + kOffMedia, mediaFileSpec);
    err_ = stack.Push(record, sizeof record);
    return err_;
}

long CSoundFxData::Load(CStack& stack)
{
    unsigned char record[kRecordSize];
    if (long err = stack.Pop(record, sizeof record)) {
        err_ = err;
        return err;
    }
    flags = UlvraGetBE32_(record);
    category = int32_t(UlvraGetBE32_(record + 4));
    cdTrack = int32_t(UlvraGetBE32_(record + 8));
    cdLevel = int32_t(UlvraGetBE32_(record + 12));
    waveLevel = int32_t(UlvraGetBE32_(record + 16));
    masterLevel = int32_t(UlvraGetBE32_(record + 20));
    TakeSpec(record + kOffFile, fileSpec);
    TakeSpec(record + kOffMedia, mediaFileSpec);
    category = CorrectedCategory(flags, category);
    err_ = 0;
    return 0;
}

CFileSp CSoundFxData::SoundFileSp() const
{
    if (!(flags & kMediaRelative))
        return fileSpec;
    CFileSp mapped(mediaFileSpec);
    if (CSavedFile* show = GetSavedFile())
        show->MapToMediaFolder(mapped, mediaFileSpec);
    return mapped;
}

long CSoundFxData::SetMediaFileSp(const CFileSp& spec)
{
    mediaFileSpec = spec;
    flags |= kMediaRelative;
    return 0;
}

long CSoundFxData::SetFileSp(const CFileSp& spec)
{
    fileSpec = spec;
    return 0;
}

long CSoundFxData::ResolveMediaFile(CSavedFile& file)
{
    if (!(flags & kMediaRelative))
        return 0;
    if (!file.IsOpen())
        return kUlvraErrFileNotFound;
    CFileSp mapped(mediaFileSpec);
    fileSpec = file.MapToMediaFolder(mapped, mediaFileSpec) == 0 ? mapped : mediaFileSpec;
    flags &= ~kMediaRelative;
    return 0;
}

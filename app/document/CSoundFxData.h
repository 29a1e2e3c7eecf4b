// The sound of one slide, and of the page built from it for playback:
// whether a sound plays, a wave file or a track of the audio CD, where the
// file lies (a sound category folder, or the show's media folder), how it
// plays (loop, play on, fade) and three mixer levels. Show files keep it as
// a fixed 1064-byte big-endian record on the show's byte stack:
//
//   offset size  field
//   0      4     flags
//   4      4     category
//   8      4     CD track
//   12     4     CD level
//   16     4     wave level
//   20     4     master level
//   24     4     file spec: volume (16 bits, sign-extended)
//   28     4     file spec: directory
//   32     512   file spec: path, NUL-terminated and zero-filled
//   544    4     media file spec: volume
//   548    4     media file spec: directory
//   552    512   media file spec: path
//
// The record is pushed whole, not as a framed block.
#pragma once

#include <foundation/CBaseObject.h>
#include <foundation/CFileSp.h>

class CSavedFile;
class CStack;

class CSoundFxData : public CBaseObject {
public:
    static constexpr unsigned long kRecordSize = 1064;
    static constexpr unsigned long kPathField = 512;

    // Flags.
    static constexpr unsigned long kLoop = 0x01;
    static constexpr unsigned long kPlayOn = 0x02;
    static constexpr unsigned long kCDTrack = 0x04;
    static constexpr unsigned long kSoundFile = 0x08;
    static constexpr unsigned long kFade = 0x10;
    static constexpr unsigned long kMediaRelative = 0x20;
    static constexpr unsigned long kHasSound = 0x40;
    static constexpr unsigned long kCurrentNumbering = 0x100;

    // Categories: 0..4 sound folders 0..4, 6 sound folder 5.
    static constexpr long kNoSound = 5;
    static constexpr long kFolderFive = 6;
    static constexpr long kAudioCD = 7;
    static constexpr long kMediaFolder = 8;

    static constexpr long kDefaultLevel = 127;

    // The file spec from the path and the two numbers (none without a
    // path), an empty media file spec, flags 0x100, CD track 0, levels 127.
    explicit CSoundFxData(long category = kNoSound, const char* path = nullptr, short volume = 0, long directory = 0);
    CSoundFxData(const CSoundFxData&) = default;
    CSoundFxData& operator=(const CSoundFxData&) = default;
    ~CSoundFxData() override;

    bool IsValid() const { return valid != 0; }

    // Pushes the record; the push's result (0 or 9), also left in err_.
    long Save(CStack& stack) const;
    // Pops a record and takes every field from it, the category corrected
    // for records of the old numbering. A failed pop (8 for a stack shorter
    // than a record) is returned and left in err_, with this unchanged.
    long Load(CStack& stack);

    // The file to play: the file spec, or with flag 0x20 the media file
    // spec found again through the open show file (the spec itself when no
    // show file is open or nothing is found).
    CFileSp SoundFileSp() const;
    // Stores the media file spec and sets flag 0x20; 0.
    long SetMediaFileSp(const CFileSp& spec);
    long SetFileSp(const CFileSp& spec);
    // With flag 0x20, the file spec becomes the media file spec, mapped
    // through the show file when that finds it, and the flag is cleared;
    // -43 when the show file is not open. Without the flag, 0.
    long ResolveMediaFile(CSavedFile& file);

    const CFileSp& FileSp() const { return fileSpec; }
    const CFileSp& MediaFileSp() const { return mediaFileSpec; }

    // The category a stored record means today.
    static long CorrectedCategory(unsigned long flags, long category);

private:
    unsigned char valid = 0;
    CFileSp fileSpec;
    CFileSp mediaFileSpec;

public:
    unsigned long flags = kCurrentNumbering;
    long category = kNoSound;
    long cdTrack = 0;  // 1-based
    // 0..255 each.
    long cdLevel = kDefaultLevel;
    long waveLevel = kDefaultLevel;
    long masterLevel = kDefaultLevel;
};

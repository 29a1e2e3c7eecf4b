#include "document/CSoundFxData.h"

#include "DocumentTestSupport.h"

#include "document/CSavedFile.h"

#include <foundation/CStack.h>
#include <foundation/UlvraErrors.h>
#include <foundation/UlvraSys.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

using SoundRecord = DocumentTest;

Bytes Saved(const CSoundFxData& sound)
{
    CStack stack;
    EXPECT_EQ(sound.Save(stack), 0);
    Bytes bytes(stack.Size());
    EXPECT_EQ(stack.Pop(bytes.data(), bytes.size()), 0);
    return bytes;
}

uint32_t Word(const Bytes& b, size_t at)
{
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | uint32_t(b[at + 3]);
}

// A record read from the bytes as a show file's stack holds them.
long Loaded(const Bytes& bytes, CSoundFxData& sound)
{
    CStack stack;
    EXPECT_EQ(stack.Push(bytes.data(), bytes.size()), 0);
    return sound.Load(stack);
}

CFileSp RawSpec(const char* path, short volume = 0, long directory = 0)
{
    CFileSp spec;
    FSSpec& record = spec.PDFileSpec();
    std::memset(record.path, 0, sizeof record.path);
    std::strncpy(record.path, path, sizeof record.path - 1);
    record.vRefNum = volume;
    record.parID = int32_t(directory);
    return spec;
}

TEST_F(SoundRecord, ANewRecordIsNoSoundAtMiddleLevels)
{
    CSoundFxData sound;
    EXPECT_TRUE(sound.IsValid());
    EXPECT_EQ(sound.flags, 0x100u);
    EXPECT_EQ(sound.category, 5);
    EXPECT_EQ(sound.cdTrack, 0);
    EXPECT_EQ(sound.cdLevel, 127);
    EXPECT_EQ(sound.waveLevel, 127);
    EXPECT_EQ(sound.masterLevel, 127);
    EXPECT_STREQ(sound.FileSp().Path(), "");
    const Bytes bytes = Saved(sound);
    ASSERT_EQ(bytes.size(), 1064u);
    Bytes expected(1064, 0);
    expected[2] = 0x01;  // flags 00 00 01 00
    expected[7] = 0x05;  // category 5
    expected[15] = expected[19] = expected[23] = 0x7F;
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(err_, 0);
}

TEST_F(SoundRecord, TheStoredFormIsTheInputByteForByte)
{
    // The record of tests/inputs/soundrecord/wave_in_media_folder.rec.
    CSoundFxData sound(8);
    sound.flags = 0x168;
    sound.cdLevel = 64;
    sound.waveLevel = 200;
    sound.masterLevel = 255;
    sound.SetFileSp(RawSpec("C:\\Sounds\\bell.wav", -1, 0));
    sound.SetMediaFileSp(RawSpec("C:\\Shows\\tripMedia\\1bell.wav", 0, 7));
    const Bytes bytes = Saved(sound);
    EXPECT_EQ(bytes, ReadBytes(InputDir("soundrecord") / "wave_in_media_folder.rec"));
    EXPECT_EQ(Word(bytes, 24), 0xFFFFFFFFu);  // the volume sign-extended
    EXPECT_EQ(Word(bytes, 548), 7u);
    // The rest of each path field is zero.
    EXPECT_TRUE(std::all_of(bytes.begin() + 32 + 18, bytes.begin() + 544, [](unsigned char c) { return c == 0; }));
    EXPECT_TRUE(std::all_of(bytes.begin() + 552 + 29, bytes.end(), [](unsigned char c) { return c == 0; }));

    // Read back: every field.
    CSoundFxData back;
    ASSERT_EQ(Loaded(bytes, back), 0);
    EXPECT_EQ(back.flags, 0x168u);
    EXPECT_EQ(back.category, 8);
    EXPECT_EQ(back.cdTrack, 0);
    EXPECT_EQ(back.cdLevel, 64);
    EXPECT_EQ(back.waveLevel, 200);
    EXPECT_EQ(back.masterLevel, 255);
    EXPECT_STREQ(back.FileSp().Path(), "C:\\Sounds\\bell.wav");
    EXPECT_EQ(back.FileSp().FileSpec().vRefNum, -1);
    EXPECT_STREQ(back.MediaFileSp().Path(), "C:\\Shows\\tripMedia\\1bell.wav");
    EXPECT_EQ(back.MediaFileSp().FileSpec().parID, 7);
    EXPECT_EQ(Saved(back), bytes);
}

TEST_F(SoundRecord, SeveralRecordsComeOffTheStackLastFirst)
{
    const Bytes three = ReadBytes(InputDir("soundrecord") / "three_records.rec");
    CStack stack;
    ASSERT_EQ(stack.Push(three.data(), three.size()), 0);
    CSoundFxData sound;
    const struct {
        unsigned long flags;
        long category, track;
        const char* file;
    } order[] = {
        {0x48, 8, 0, "C:\\Sounds\\Media\\wind.wav"},  // old numbering: 5 is the media folder
        {0x146, 7, 12, ""},
        {0x168, 8, 0, "C:\\Sounds\\bell.wav"},
    };
    for (const auto& o : order) {
        ASSERT_EQ(sound.Load(stack), 0);
        EXPECT_EQ(sound.flags, o.flags);
        EXPECT_EQ(sound.category, o.category);
        EXPECT_EQ(sound.cdTrack, o.track);
        EXPECT_STREQ(sound.FileSp().Path(), o.file);
    }
    EXPECT_EQ(stack.Size(), 0u);
}

TEST_F(SoundRecord, TheCategoryIsCorrectedOnLoad)
{
    const struct {
        unsigned long flags;
        long stored, loaded;
        const char* why;
    } cases[] = {
        {0x48, 5, 8, "old numbering: 5 was the media folder"},
        {0x48, 6, 8, "old numbering: 6 as well"},
        {0x48, 8, 8, "old numbering: 8 stays"},
        {0x48, 7, 7, "old numbering: the CD stays"},
        {0x48, 3, 3, "old numbering: a sound folder stays"},
        {0x120, 3, 8, "a media-folder file is in category 8"},
        {0x100, 8, 8, "current numbering: the media folder, the highest"},
        {0x100, 9, 8, "one above 8"},
        {0x100, 12, 8, "above 8"},
        {0x100, 0x7FFFFFFF, 8, "far above 8"},
        {0x100, -3, -3, "a negative one stays: signed"},
        {0x100, 5, 5, "current numbering: no sound"},
        {0x100, 6, 6, "current numbering: sound folder 5"},
    };
    for (const auto& c : cases) {
        CSoundFxData stored;
        stored.flags = c.flags;
        stored.category = c.stored;
        CSoundFxData back;
        ASSERT_EQ(Loaded(Saved(stored), back), 0) << c.why;
        EXPECT_EQ(back.category, c.loaded) << c.why;
        // The flags stay as stored: saved and read again, the same.
        EXPECT_EQ(back.flags, c.flags) << c.why;
        CSoundFxData again;
        ASSERT_EQ(Loaded(Saved(back), again), 0);
        EXPECT_EQ(again.category, c.loaded) << c.why;
    }
    // The same through the damaged inputs.
    const struct {
        const char* file;
        long category;
    } files[] = {
        {"category_out_of_range.rec", 8},
        {"negative_category.rec", -3},
        {"media_flag_wrong_category.rec", 8},
    };
    for (const auto& f : files) {
        CSoundFxData sound;
        ASSERT_EQ(Loaded(ReadBytes(InputDir("soundrecord") / "malformed" / f.file), sound), 0) << f.file;
        EXPECT_EQ(sound.category, f.category) << f.file;
    }
}

TEST_F(SoundRecord, DamagedRecordsNeitherOverrunNorChangeWhatTheyCannotFill)
{
    // Short: nothing is read, nothing changes, the stack keeps its bytes.
    CSoundFxData sound(2, "/sounds/keep.wav");
    sound.cdTrack = 4;
    const Bytes shortRecord = ReadBytes(InputDir("soundrecord") / "malformed" / "short_record.rec");
    CStack stack;
    ASSERT_EQ(stack.Push(shortRecord.data(), shortRecord.size()), 0);
    err_ = 0;
    EXPECT_EQ(sound.Load(stack), kUlvraErrDamaged);
    EXPECT_EQ(err_, kUlvraErrDamaged);
    EXPECT_EQ(stack.Size(), shortRecord.size());
    EXPECT_EQ(sound.category, 2);
    EXPECT_EQ(sound.cdTrack, 4);
    EXPECT_EQ(std::string(sound.FileSp().Path()), fs::absolute("/sounds/keep.wav").string());

    // A path without its end, or longer than a spec holds, is cut to 259
    // characters.
    const struct {
        const char* file;
        std::string path;
    } cases[] = {
        {"unterminated_path.rec", std::string(259, 'a')},
        {"path_beyond_a_file_spec.rec", "/" + std::string(258, 'b')},
    };
    for (const auto& c : cases) {
        CSoundFxData damaged;
        ASSERT_EQ(Loaded(ReadBytes(InputDir("soundrecord") / "malformed" / c.file), damaged), 0) << c.file;
        EXPECT_EQ(std::string(damaged.FileSp().Path()), c.path) << c.file;
        EXPECT_EQ(damaged.category, 2);
    }
    CSoundFxData ones;
    ASSERT_EQ(Loaded(ReadBytes(InputDir("soundrecord") / "malformed" / "all_ones.rec"), ones), 0);
    EXPECT_EQ(ones.category, 8);  // -1, but flag 0x20 says the media folder
    EXPECT_EQ(ones.FileSp().FileSpec().vRefNum, -1);
    EXPECT_EQ(std::strlen(ones.FileSp().Path()), 259u);
}

TEST_F(SoundRecord, TheFileToPlayFollowsTheMediaFolderOfTheOpenShow)
{
    const fs::path show = dir.Path() / "shows" / "trip.shw";
    const fs::path copy = dir.Path() / "shows" / "tripMedia" / "1bell.wav";
    fs::create_directories(copy.parent_path());
    WriteBytes(show, Bytes{0});
    WriteBytes(copy, Bytes{1});
    CSoundFxData sound(0, (dir.Path() / "sounds" / "bell.wav").c_str());
    // Without the flag: the file spec.
    EXPECT_EQ(fs::path(sound.SoundFileSp().Path()), dir.Path() / "sounds" / "bell.wav");
    // With it and no show open: the media file spec as it is.
    ASSERT_EQ(sound.SetMediaFileSp(RawSpec("C:\\Shows\\tripMedia\\1bell.wav")), 0);
    EXPECT_EQ(sound.flags, 0x120u);
    EXPECT_STREQ(sound.SoundFileSp().Path(), "C:\\Shows\\tripMedia\\1bell.wav");
    // A show open: its media folder's file of that name.
    ASSERT_EQ(OpenSavedFileReadOnly(SpecOf(show)), 0);
    EXPECT_EQ(fs::path(sound.SoundFileSp().Path()), copy);
    CloseSavedFile();

    // Resolving: not without an open show file; then the mapped file, and
    // the flag goes.
    CSavedFile closed(SpecOf(dir.Path() / "none" / "x.shw"), false, nullptr, nullptr);
    ASSERT_FALSE(closed.IsOpen());
    EXPECT_EQ(sound.ResolveMediaFile(closed), kUlvraErrFileNotFound);
    EXPECT_EQ(sound.flags, 0x120u);
    CSavedFile open(SpecOf(show), CFile::kRead);
    ASSERT_EQ(sound.ResolveMediaFile(open), 0);
    EXPECT_EQ(sound.flags, 0x100u);
    EXPECT_EQ(fs::path(sound.FileSp().Path()), copy);
    EXPECT_EQ(sound.ResolveMediaFile(open), 0);  // nothing to do now
    // A copy the media folder does not have: the media file spec itself.
    ASSERT_EQ(sound.SetMediaFileSp(RawSpec("C:\\elsewhere\\gone.wav")), 0);
    ASSERT_EQ(sound.ResolveMediaFile(open), 0);
    EXPECT_STREQ(sound.FileSp().Path(), "C:\\elsewhere\\gone.wav");
}

}  // namespace
}  // namespace orvane::test

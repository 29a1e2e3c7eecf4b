#include "DocumentTestSupport.h"

#include "document/CImLinkMgr.h"
#include "document/CNanoFilmstrip.h"
#include "document/CSavedFile.h"
#include "document/CSeqElement.h"
#include "document/ShowFile.h"

#include <links/CImLink.h>
#include <services/OmbrixFitting.h>

#include <foundation/CMemBlock.h>
#include <foundation/CMemPool.h>
#include <foundation/CStack.h>
#include <foundation/UlvraByteOrder.h>
#include <foundation/UlvraErrors.h>
#include <imaging/CImage.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

const fs::path kInputs = fs::path(ORVANE_TEST_INPUTS) / "show";

Bytes ImageOf(const CMemBlock& block)
{
    const auto* p = reinterpret_cast<const unsigned char*>(block.Get());
    return p ? Bytes(p, p + block.Size()) : Bytes();
}

CMemBlock BlockOf(const Bytes& bytes)
{
    CMemBlock block(static_cast<unsigned long>(bytes.size()), CMemPool::Objects());
    if (!bytes.empty())
        std::memcpy(block.Get(), bytes.data(), bytes.size());
    return block;
}

uint32_t BE(const Bytes& b, size_t at) { return UlvraGetBE32_(&b.at(at + 3) - 3); }

class ShowFile : public ShowTest {
protected:
    void SetUp() override
    {
        ShowTest::SetUp();
        if (HasFatalFailure())
            return;
        shows = dir.Path() / "shows";
        fs::create_directories(shows);
    }
    // A fresh show in place of the one there.
    void NewShow()
    {
        DestroyNanoFilmstrip();
        ASSERT_EQ(CreateShowDocument(nullptr, nullptr), 0);
        show = GetNanoFilmstrip();
    }
    // The show as its file holds it.
    Bytes Written(bool toNewFile = false, const CFileSp* previous = nullptr)
    {
        CStack stack;
        EXPECT_EQ(show->WriteShow(stack, toNewFile, previous), 0);
        CMemBlock image(0, CMemPool::Objects());
        EXPECT_EQ(MakeShowFileImage(stack, image), 0);
        return ImageOf(image);
    }
    CImLink* Picture(const std::string& name, int w = 64, int h = 48)
    {
        const fs::path path = dir.Path() / "pictures" / name;
        WritePicture(path, w, h);
        return LinkTo(path);
    }
    // A link to a file of any content, with the thumbnail given.
    CImLink* Media(const std::string& name, const Bytes& content)
    {
        const fs::path path = dir.Path() / "media" / name;
        fs::create_directories(path.parent_path());
        WriteBytes(path, content);
        return LinkTo(path);
    }
    // The show saved into its own file, open as the current show file.
    void SaveAs(const fs::path& path)
    {
        const bool standAlone = show->standAlone != 0;
        ASSERT_EQ(show->SetShowFile(SpecOf(path), true, standAlone ? CNanoFilmstrip::kStandAloneCreator : nullptr,
                                    standAlone ? CNanoFilmstrip::kStandAloneType : nullptr),
                  0);
        ASSERT_EQ(show->WriteShowFile(false, nullptr), 0);
        // As a save leaves it: open read-only.
        ASSERT_EQ(show->SetShowFile(SpecOf(path), false, nullptr, nullptr), 0);
    }

    fs::path shows;
};

TEST_F(ShowFile, TheChecksumXorsEveryWholeWordWithItselfSwapped)
{
    const struct {
        Bytes content;  // after the checksum's place
        Bytes sum;
    } cases[] = {
        {{}, {0, 0, 0, 0}},
        {{1, 2, 3, 4}, {5, 1, 1, 5}},
        {{1, 2, 3, 4, 0xAA, 0xBB, 0xCC}, {5, 1, 1, 5}},  // a tail short of a word does not count
        {{1, 2, 3, 4, 5, 6, 7, 8}, {8, 0, 0, 8}},
        {{0x12, 0x34, 0x34, 0x12}, {0, 0, 0, 0}},  // a word that reads the same swapped
    };
    for (const auto& c : cases) {
        Bytes file = {0xEE, 0xEE, 0xEE, 0xEE};
        file.insert(file.end(), c.content.begin(), c.content.end());
        const uint32_t sum = ShowChecksum(BlockOf(file));
        const Bytes stored = {uint8_t(sum), uint8_t(sum >> 8), uint8_t(sum >> 16), uint8_t(sum >> 24)};
        EXPECT_EQ(stored, c.sum) << c.content.size() << " bytes";
    }
    // Files too short for a word after the checksum: nothing to count, no
    // word read outside them.
    for (size_t n : {0, 1, 3, 4, 7})
        EXPECT_EQ(ShowChecksum(BlockOf(Bytes(n, 0xFF))), 0u) << n;
}

TEST_F(ShowFile, OnlyWholeShowsWithTheirChecksumPass)
{
    Bytes empty = ReadBytes(kInputs / "empty.shw");
    ASSERT_EQ(empty.size(), kShowFileLeast);
    EXPECT_EQ(CheckShowFile(BlockOf(empty)), 0);
    for (size_t n : {0, 1, 2, 3, 4, 5, 103}) {
        Bytes shorter(empty.begin(), empty.begin() + long(n));
        EXPECT_EQ(CheckShowFile(BlockOf(shorter)), kUlvraErrInvalidFormat) << n << " bytes";
    }
    empty[50] ^= 1;
    EXPECT_EQ(CheckShowFile(BlockOf(empty)), kUlvraErrInvalidFormat);
}

TEST_F(ShowFile, ABlankShowIsTheEmptyShowOf104Bytes)
{
    ASSERT_EQ(show->Sequence()->Count(), CNanoFilmstrip::kInitialSlides);
    EXPECT_EQ(Written(), ReadBytes(kInputs / "empty.shw"));

    // The page number is native (little-endian), the settings big-endian.
    show->nextPageNumber = 1;
    show->loop = 1;
    show->clickToAdvance = 0;
    show->standAlone = 1;
    show->delay = 10.0f;
    const Bytes b = Written();
    ASSERT_EQ(b.size(), 104u);
    EXPECT_EQ(BE(b, 4), 0u);            // no slide
    EXPECT_EQ(BE(b, 8), 1u);            // stand-alone
    EXPECT_EQ(BE(b, 12), 0x41200000u);  // 10.0
    EXPECT_EQ(BE(b, 16), 0u);
    EXPECT_EQ(Bytes(b.begin() + 20, b.begin() + 24), (Bytes{0, 0, 0, 1}));
    EXPECT_EQ(Bytes(b.begin() + 24, b.begin() + 28), (Bytes{1, 0, 0, 0}));
    EXPECT_EQ(Bytes(b.begin() + 28, b.begin() + 40), Bytes(12, 0));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[40])), "version 0.24");
    EXPECT_EQ(Bytes(b.begin() + 52, b.end()), Bytes(52, 0));
    EXPECT_EQ(CheckShowFile(BlockOf(b)), 0);
}

TEST_F(ShowFile, TheTwoSlideShowReadsWithItsSettingsAndWritesBackByteForByte)
{
    const fs::path fixture = kInputs / "two_slides.shw";
    ASSERT_EQ(show->LoadShowFile(SpecOf(fixture), -1), 0);
    EXPECT_FLOAT_EQ(show->delay, 4.0f);
    EXPECT_EQ(show->clickToAdvance, 0);
    EXPECT_EQ(show->loop, 1);
    EXPECT_EQ(show->standAlone, 0);
    EXPECT_EQ(show->nextPageNumber, 7);
    EXPECT_EQ(show->settingsConfirmed, 1);
    EXPECT_EQ(show->untitled, 0);
    EXPECT_FALSE(show->modified);

    // Read at the start of the 60 blank slides.
    ASSERT_EQ(show->Sequence()->Count(), CNanoFilmstrip::kInitialSlides + 2);
    EXPECT_EQ(show->LastSlideIndex(), 1);
    CSeqElement* first = Slide(0);
    EXPECT_STREQ(first->TransitionName(), "Dissolve");
    EXPECT_FLOAT_EQ(first->speed, 0.75f);
    EXPECT_FLOAT_EQ(first->duration, 3.5f);
    EXPECT_EQ(first->orientation, C22Matrix(0, 1, -1, 0));
    ASSERT_NE(first->PictureLink(), nullptr);
    EXPECT_STREQ(first->PictureLink()->FileSpec().Path(), "/shows/pictures/beach.bmp");
    EXPECT_FALSE(first->UsesCopy());
    // The picture is not there: the link stays, without a thumbnail.
    EXPECT_EQ(first->Thumbnail(), nullptr);
    EXPECT_TRUE(first->SoundFx().flags & CSoundFxData::kHasSound);
    EXPECT_STREQ(first->SoundFx().FileSp().Path(), "/shows/sounds/bell.wav");

    CSeqElement* second = Slide(1);
    EXPECT_STREQ(second->TransitionName(), "");
    EXPECT_EQ(second->orientation, C22Matrix(-1, 0, 0, 1));
    ASSERT_TRUE(second->UsesCopy());
    EXPECT_STREQ(second->ImLink()->FileSpec().Path(), "/shows/tripMedia/1harbour.jpg");
    EXPECT_STREQ(second->PictureLink()->FileSpec().Path(), "/shows/pictures/harbour.jpg");
    EXPECT_FALSE(second->SoundFx().flags & CSoundFxData::kHasSound);
    EXPECT_TRUE(Slide(2)->IsBlank());
    // Every link read went into the link table.
    EXPECT_EQ(TableCount(), 3u);

    EXPECT_EQ(Written(), ReadBytes(fixture));
}

TEST_F(ShowFile, PicturesBlankSlidesAndSoundsGoThereAndBack)
{
    ASSERT_EQ(show->ResetToBlankSlides(), 0);
    CImLink* beach = Picture("beach.bmp", 80, 60);
    CImLink* harbour = Picture("harbour.bmp");
    // picture, blank, picture, blank, blank...: three records.
    Slide(0)->SetPicture(beach, nullptr);
    Slide(2)->SetPicture(harbour, nullptr);
    ASSERT_NE(Slide(0)->Thumbnail(), nullptr);
    const std::string longest(63, 'T');
    Slide(0)->SetTransitionName((longest + "and more").c_str());
    Slide(0)->Rotate90();
    Slide(0)->FlipVertical();
    Slide(0)->duration = 12.25f;
    Slide(2)->speed = 0.125f;
    CSoundFxData sound(2, (dir.Path() / "bell.wav").string().c_str());
    sound.flags |= CSoundFxData::kHasSound | CSoundFxData::kSoundFile;
    Slide(2)->SetSoundFx(sound);
    show->delay = 5.0f;
    show->loop = 1;
    show->nextPageNumber = 3;
    const C22Matrix turned = Slide(0)->orientation;

    const fs::path file = shows / "trip.shw";
    SaveAs(file);
    EXPECT_FALSE(show->modified);
    const Bytes b = ReadBytes(file);
    const size_t record = CSeqElement::kBlockSize + 3 * 4;
    const size_t withLink = record + CImLink2::kShowRecordSize;
    ASSERT_EQ(b.size(), 104 + 2 * withLink + record + CSoundFxData::kRecordSize);
    EXPECT_EQ(BE(b, b.size() - 100), 3u);
    // Slide 0's record is the last; its name area has only the name.
    const size_t block0 = b.size() - 100 - withLink;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[block0]), 63), longest);
    EXPECT_EQ(Bytes(b.begin() + long(block0) + 63, b.begin() + long(block0) + 256), Bytes(193, 0));

    const unsigned long links = TableCount();
    NewShow();
    ASSERT_EQ(show->LoadShowFile(SpecOf(file), -1), 0);
    EXPECT_EQ(show->LastSlideIndex(), 2);
    EXPECT_EQ(show->SlideCount(), 2u);
    EXPECT_EQ(Slide(0)->PictureLink(), beach);  // the table's link, not a second one
    EXPECT_EQ(Slide(2)->PictureLink(), harbour);
    EXPECT_EQ(TableCount(), links);
    EXPECT_TRUE(Slide(1)->IsBlank());
    ASSERT_NE(Slide(0)->Thumbnail(), nullptr);
    EXPECT_EQ(Slide(0)->Thumbnail()->Width(), 100);
    EXPECT_EQ(Slide(0)->TransitionName(), longest);
    EXPECT_EQ(Slide(0)->orientation, turned);
    EXPECT_FLOAT_EQ(Slide(0)->duration, 12.25f);
    EXPECT_FLOAT_EQ(Slide(2)->speed, 0.125f);
    EXPECT_TRUE(Slide(2)->SoundFx().flags & CSoundFxData::kHasSound);
    EXPECT_EQ(fs::path(Slide(2)->SoundFx().FileSp().Path()), dir.Path() / "bell.wav");
    EXPECT_FALSE(Slide(0)->SoundFx().flags & CSoundFxData::kHasSound);
    EXPECT_FLOAT_EQ(show->delay, 5.0f);
    EXPECT_EQ(show->loop, 1);
    EXPECT_EQ(show->nextPageNumber, 3);
    // And it writes a file of the same records again (the links' own
    // state, such as whether their file was reached, is theirs).
    EXPECT_EQ(Written().size(), b.size());
}

TEST_F(ShowFile, InsertingAShowAddsItsSlidesAndKeepsTheSettings)
{
    show->ResetToBlankSlides();
    Slide(0)->SetPicture(Picture("a.bmp"), nullptr);
    Slide(1)->SetPicture(Picture("b.bmp"), nullptr);
    show->nextPageNumber = 9;
    const fs::path other = shows / "other.shw";
    SaveAs(other);
    CloseSavedFile();

    NewShow();
    show->ResetToBlankSlides();
    CImLink* c = Picture("c.bmp");
    Slide(0)->SetPicture(c, nullptr);
    show->delay = 7.0f;
    show->nextPageNumber = 4;
    show->modified = false;
    ASSERT_EQ(show->LoadShowFile(SpecOf(other), 1), 0);
    EXPECT_TRUE(show->modified);
    EXPECT_FLOAT_EQ(show->delay, 7.0f);
    EXPECT_EQ(show->nextPageNumber, 9);  // the larger one
    EXPECT_EQ(show->settingsConfirmed, 0);
    EXPECT_EQ(show->Sequence()->Count(), CFilmstrip::kResetSlides + 2);
    EXPECT_EQ(Slide(0)->PictureLink(), c);
    EXPECT_EQ(fs::path(Slide(1)->ImLink()->FileSpec().Path()).filename(), "a.bmp");
    EXPECT_EQ(fs::path(Slide(2)->ImLink()->FileSpec().Path()).filename(), "b.bmp");
    EXPECT_TRUE(Slide(3)->IsBlank());

    // A show of another version inserts nothing and still marks the show.
    show->modified = false;
    EXPECT_EQ(show->LoadShowFile(SpecOf(kInputs / "malformed" / "wrong_version.shw"), 1), kUlvraErrInvalidFormat);
    EXPECT_TRUE(show->modified);
    EXPECT_EQ(show->Sequence()->Count(), CFilmstrip::kResetSlides + 2);
}

TEST_F(ShowFile, AStandAloneShowCarriesItsMediaInItsMediaFolder)
{
    show->ResetToBlankSlides();
    show->standAlone = 1;
    CImage* frame = NewScratchImage(100, 75, app->SpoolEnv());
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->SetIVs(0xFF102030u));
    const Bytes movieBytes(3000, 0x5A);
    CImLink* movie = Media("clip.avi", movieBytes);
    CImLink* big = Picture("big.bmp", 1280, 960);
    // Only the path and the size decide: any picture whose path says JPEG.
    CImLink* tall = Picture("tall.jpg.bmp", 480, 2000);
    CImLink* wide = Picture("wide.jpg.bmp", 640, 481);
    Slide(0)->SetPicture(movie, frame);
    Slide(1)->SetPicture(big, nullptr);
    Slide(2)->SetPicture(tall, nullptr);
    Slide(3)->SetPicture(wide, nullptr);
    delete frame;
    ASSERT_NE(Slide(0)->Thumbnail(), nullptr);
    const Bytes wave(500, 0x11);
    const fs::path soundPath = dir.Path() / "sounds" / "bell.wav";
    fs::create_directories(soundPath.parent_path());
    WriteBytes(soundPath, wave);
    CSoundFxData sound(2, soundPath.string().c_str());
    sound.flags |= CSoundFxData::kHasSound | CSoundFxData::kSoundFile;
    Slide(1)->SetSoundFx(sound);

    const fs::path file = shows / "trip.sas";
    SaveAs(file);
    const fs::path media = shows / "tripMedia";
    for (unsigned long i = 0; i < 4; ++i)
        EXPECT_TRUE(Slide(i)->UsesCopy()) << i;
    EXPECT_EQ(fs::path(Slide(0)->ImLink()->FileSpec().Path()), media / "1clip.avi");
    EXPECT_EQ(ReadBytes(media / "1clip.avi"), movieBytes);
    EXPECT_EQ(fs::path(Slide(1)->ImLink()->FileSpec().Path()), media / "1big.jpg");
    EXPECT_EQ(Slide(1)->ImLink()->ImageSize(), C2iVector(640, 480));
    EXPECT_EQ(ReadBytes(media / "1tall.jpg.bmp"), ReadBytes(dir.Path() / "pictures" / "tall.jpg.bmp"));
    EXPECT_TRUE(fs::exists(media / "1wide.jpg.jpg"));
    EXPECT_FALSE(fs::exists(media / "1wide.jpg.bmp"));
    // The sound went along.
    EXPECT_TRUE(Slide(1)->SoundFx().flags & CSoundFxData::kMediaRelative);
    EXPECT_EQ(ReadBytes(media / "1bell.wav"), wave);
    const Bytes b = ReadBytes(file);
    EXPECT_EQ(BE(b, b.size() - 96), 1u);

    // Read back elsewhere: the copies are the slides' pictures.
    CloseSavedFile();
    NewShow();
    ASSERT_EQ(show->SetShowFile(SpecOf(file), false, nullptr, nullptr), 0);
    ASSERT_EQ(show->LoadShowFile(SpecOf(file), -1), 0);
    EXPECT_EQ(show->standAlone, 1);
    EXPECT_TRUE(Slide(1)->UsesCopy());
    EXPECT_EQ(fs::path(Slide(1)->ImLink()->FileSpec().Path()), media / "1big.jpg");
    EXPECT_NE(Slide(1)->Thumbnail(), nullptr);
    EXPECT_EQ(fs::path(Slide(2)->ImLink()->FileSpec().Path()), media / "1tall.jpg.bmp");
}

TEST_F(ShowFile, ATextPageAlwaysTravelsInTheMediaFolder)
{
    show->ResetToBlankSlides();
    CImage* look = NewScratchImage(100, 75, app->SpoolEnv());
    ASSERT_NE(look, nullptr);
    const Bytes pageBytes(200, 0x33);
    CImLink* page = Media("text.shp", pageBytes);
    Slide(0)->SetPicture(page, look);
    delete look;
    ASSERT_EQ(Slide(0)->ImLink(), page);

    const fs::path file = shows / "pages.shw";
    SaveAs(file);
    ASSERT_TRUE(Slide(0)->UsesCopy());
    EXPECT_EQ(fs::path(Slide(0)->ImLink()->FileSpec().Path()), shows / "pagesMedia" / "1text.shp");
    EXPECT_EQ(ReadBytes(shows / "pagesMedia" / "1text.shp"), pageBytes);
    // Both links are stored.
    const Bytes b = ReadBytes(file);
    EXPECT_EQ(b.size(), 104 + CSeqElement::kBlockSize + 12 + 2 * CImLink2::kShowRecordSize);

    // Without a show file to copy into, the save stops.
    CloseSavedFile();
    NewShow();
    show->ResetToBlankSlides();
    look = NewScratchImage(100, 75, app->SpoolEnv());
    Slide(0)->SetPicture(page, look);
    delete look;
    CStack stack;
    EXPECT_EQ(show->WriteShow(stack, false, nullptr), kUlvraErrDiskFull);
    EXPECT_FALSE(Slide(0)->UsesCopy());
}

TEST_F(ShowFile, DamagedFilesAreRefusedWithoutReadingOn)
{
    const struct {
        const char* name;
        long result;
        bool headerRead;            // the settings were taken
        unsigned long slidesAdded;  // read before the damage
    } cases[] = {
        {"empty_file.shw", kUlvraErrInvalidFormat, false, 0},
        {"three_bytes.shw", kUlvraErrInvalidFormat, false, 0},
        {"shorter_than_an_empty_show.shw", kUlvraErrInvalidFormat, false, 0},
        {"wrong_checksum.shw", kUlvraErrInvalidFormat, false, 0},
        {"wrong_version.shw", kUlvraErrInvalidFormat, false, 0},
        {"huge_count.shw", kUlvraErrInvalidFormat, true, 0},
        {"negative_count.shw", kUlvraErrInvalidFormat, true, 0},
        {"count_beyond_the_bytes.shw", kUlvraErrInvalidFormat, true, 0},
        {"truncated_slide_records.shw", kUlvraErrInvalidFormat, true, 1},
        {"bad_presence_word.shw", kUlvraErrInvalidFormat, true, 0},
        {"presence_beyond_the_bytes.shw", kUlvraErrInvalidFormat, true, 0},
        {"link_of_another_kind.shw", kUlvraErrInvalidFormat, true, 0},
        {"duration_not_a_number.shw", kUlvraErrInvalidFormat, true, 0},
        {"delay_not_a_number.shw", kUlvraErrInvalidFormat, false, 0},
    };
    std::vector<std::string> covered;
    for (const auto& c : cases) {
        NewShow();
        const fs::path path = kInputs / "malformed" / c.name;
        ASSERT_TRUE(fs::exists(path)) << c.name;
        covered.push_back(c.name);
        EXPECT_EQ(show->LoadShowFile(SpecOf(path), -1), c.result) << c.name;
        EXPECT_EQ(show->Sequence()->Count(), CNanoFilmstrip::kInitialSlides + c.slidesAdded) << c.name;
        // A header that is not whole or of another version gives nothing,
        // not even a slide count from the bytes before it.
        EXPECT_EQ(show->settingsConfirmed, c.headerRead ? 1 : 0) << c.name;
        CImLink* first = nullptr;
        CImLink* second = nullptr;
        CImLink* third = nullptr;
        EXPECT_NE(ReadShowPreviewLinks(SpecOf(path), first, second, third), 0) << c.name;
        delete first;
        delete second;
        delete third;
    }
    // Every damaged input is in the table.
    for (const auto& entry : fs::directory_iterator(kInputs / "malformed"))
        EXPECT_NE(std::find(covered.begin(), covered.end(), entry.path().filename().string()), covered.end())
            << entry.path();
    // A file that is not there, and one that cannot be read: errors, not
    // an empty show that counts as read.
    EXPECT_EQ(show->LoadShowFile(SpecOf(shows / "none.shw"), -1), kUlvraErrFileNotFound);
    Win32FailFileOp(Win32FileOp::Read, ERROR_READ_FAULT);
    EXPECT_EQ(show->LoadShowFile(SpecOf(kInputs / "two_slides.shw"), -1), kUlvraErrOutOfMemory);
    Win32ClearFileFaults();
    EXPECT_EQ(show->Sequence()->Count(), CNanoFilmstrip::kInitialSlides);
}

TEST_F(ShowFile, AStackShortOfItsRecordsIsAnErrorAndKeepsTheSlidesBefore)
{
    // A good show's image cut at every length: the read fails cleanly, or
    // succeeds only on the whole image.
    const Bytes whole = ReadBytes(kInputs / "two_slides.shw");
    const Bytes content(whole.begin() + 4, whole.end());
    for (size_t cut = 0; cut < content.size(); cut += 37) {
        CStack stack;
        ASSERT_EQ(stack.Push(content.data() + cut, static_cast<unsigned long>(content.size() - cut)), 0);
        CSequence sequence(CDynParms(8, 8, 1.0f), CMemPool::Objects());
        unsigned long loop = 0, click = 0, kind = 0, page = 0;
        float delay = 0;
        long err = ReadShowHeader(stack, loop, click, delay, kind, page, false);
        if (!err)
            err = ReadShowSlides(stack, sequence, -1, nullptr);
        EXPECT_EQ(err != 0, cut != 0) << cut;
        EXPECT_LE(sequence.Count(), 2u);
        for (unsigned long i = 0; i < sequence.Count(); ++i)
            CFilmstrip::DeleteSlide(sequence[i]);
    }
}

// A blank slide's record as a show file holds it: the block and three
// absent parts; blockBytes cuts the block.
void PushBlankRecord(CStack& stack, unsigned long blockBytes = CSeqElement::kBlockSize)
{
    const Bytes block(blockBytes, 0);
    ASSERT_EQ(stack.Push(block.data(), blockBytes), 0);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(PushNativeWord(stack, 0), 0);
}

void PushCount(CStack& stack, uint32_t n)
{
    unsigned char bytes[4];
    UlvraPutBE32_(bytes, n);
    ASSERT_EQ(stack.Push(bytes, 4), 0);
}

struct SReadSlides {
    long result;
    unsigned long slides;
    unsigned long left;  // bytes left on the stack: where the read stopped
};

SReadSlides ReadSlides(CStack& stack)
{
    CSequence sequence(CDynParms(64, 64, 1.0f), CMemPool::Objects());
    SReadSlides out{ReadShowSlides(stack, sequence, -1, nullptr), sequence.Count(), stack.Size()};
    for (unsigned long i = 0; i < sequence.Count(); ++i)
        CFilmstrip::DeleteSlide(sequence[i]);
    return out;
}

// Each bound of the show's records at its value and one past. Every
// refusal is 2; where it came is told by the slides read and the bytes left.
TEST_F(ShowFile, EachBoundAtItsValueAndOnePast)
{
    // The settings under the trailer: 32 bytes, and one short.
    for (const unsigned long settings : {32ul, 31ul}) {
        CStack stack;
        const Bytes zeros(settings, 0);
        ASSERT_EQ(stack.Push(zeros.data(), settings), 0);
        unsigned char trailer[kShowTrailerSize] = {};
        std::memcpy(trailer, kShowVersion, std::strlen(kShowVersion));
        ASSERT_EQ(stack.Push(trailer, sizeof trailer), 0);
        unsigned long loop = 9, click = 9, kind = 9, page = 9;
        float delay = 9;
        const long err = ReadShowHeader(stack, loop, click, delay, kind, page, false);
        EXPECT_EQ(err, settings == 32 ? 0L : long(kUlvraErrInvalidFormat)) << settings;
        // Refused past the trailer, at the settings, none of them taken.
        EXPECT_EQ(stack.Size(), settings == 32 ? 0 : settings) << settings;
        EXPECT_EQ(loop, settings == 32 ? 0u : 9u) << settings;
    }

    // A count whose least records fill the bytes left, and the same count
    // a byte short: refused at the count, before any slide.
    for (const unsigned long shortBy : {0ul, 1ul}) {
        CStack stack;
        PushBlankRecord(stack, CSeqElement::kBlockSize - shortBy);
        PushBlankRecord(stack);
        PushBlankRecord(stack);
        PushCount(stack, 3);
        const SReadSlides read = ReadSlides(stack);
        EXPECT_EQ(read.result, shortBy ? long(kUlvraErrInvalidFormat) : 0L) << shortBy;
        EXPECT_EQ(read.slides, shortBy ? 0u : 3u) << shortBy;
        EXPECT_EQ(read.left, shortBy ? 3 * CSeqElement::kLeastRecord - 1 : 0u) << shortBy;
    }

    // The most slides a show holds, and one more with the bytes for it.
    for (const long count : {kMaxShowSlides, kMaxShowSlides + 1}) {
        CStack stack;
        const Bytes records = [&] {
            CStack one;
            PushBlankRecord(one);
            Bytes record(CSeqElement::kLeastRecord);
            one.Pop(record.data(), CSeqElement::kLeastRecord);
            Bytes all;
            all.reserve(size_t(count) * record.size());
            for (long i = 0; i < count; ++i)
                all.insert(all.end(), record.begin(), record.end());
            return all;
        }();
        ASSERT_EQ(stack.Push(records.data(), static_cast<unsigned long>(records.size())), 0);
        PushCount(stack, uint32_t(count));
        const SReadSlides read = ReadSlides(stack);
        EXPECT_EQ(read.result, count > kMaxShowSlides ? long(kUlvraErrInvalidFormat) : 0L) << count;
        EXPECT_EQ(read.slides, count > kMaxShowSlides ? 0u : static_cast<unsigned long>(count)) << count;
    }
}

// A part marked present needs its whole record below the mark: at the
// record's size the part is read and the slide stops at the next field;
// a byte short it stops at the mark itself, which stays on the stack.
TEST_F(ShowFile, APresentPartAndTheSlideBlockAtTheirSizes)
{
    for (const unsigned long shortBy : {0ul, 1ul}) {
        CStack stack;
        const Bytes sound(CSoundFxData::kRecordSize - shortBy, 0);
        ASSERT_EQ(stack.Push(sound.data(), static_cast<unsigned long>(sound.size())), 0);
        ASSERT_EQ(PushNativeWord(stack, 1), 0);
        CSeqElement slide;
        EXPECT_EQ(slide.Load(stack), kUlvraErrInvalidFormat) << shortBy;
        EXPECT_EQ(stack.Size(), shortBy ? sound.size() + 4 : 0u) << shortBy;
    }
    for (const unsigned long shortBy : {0ul, 1ul}) {
        CStack stack;
        PushBlankRecord(stack, CSeqElement::kBlockSize - shortBy);
        CSeqElement slide;
        EXPECT_EQ(slide.Load(stack), shortBy ? long(kUlvraErrInvalidFormat) : 0L) << shortBy;
        EXPECT_EQ(stack.Size(), shortBy ? CSeqElement::kBlockSize - shortBy : 0u) << shortBy;
    }
}

TEST_F(ShowFile, PreviewLinksAreCopiesOfThreeSlidesCountedRound)
{
    show->ResetToBlankSlides();
    CImLink* a = Picture("a.bmp");
    CImLink* b = Picture("b.bmp");
    Slide(0)->SetPicture(a, nullptr);
    Slide(2)->SetPicture(b, nullptr);
    const fs::path file = shows / "three.shw";
    SaveAs(file);
    CloseSavedFile();

    CImLink* first = nullptr;
    CImLink* second = nullptr;
    CImLink* third = nullptr;
    ASSERT_EQ(ReadShowPreviewLinks(SpecOf(file), first, second, third), 0);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, a);  // a copy
    EXPECT_STREQ(first->FileSpec().Path(), a->FileSpec().Path());
    EXPECT_EQ(second, nullptr);  // slide 1 is blank
    ASSERT_NE(third, nullptr);
    EXPECT_STREQ(third->FileSpec().Path(), b->FileSpec().Path());
    delete first;
    delete third;
    first = third = nullptr;

    // Counted round a show of one slide.
    show->ResetToBlankSlides();
    Slide(0)->SetPicture(a, nullptr);
    SaveAs(file);
    CloseSavedFile();
    ASSERT_EQ(ReadShowPreviewLinks(SpecOf(file), first, second, third), 0);
    for (CImLink* link : {first, second, third}) {
        ASSERT_NE(link, nullptr);
        EXPECT_STREQ(link->FileSpec().Path(), a->FileSpec().Path());
        delete link;
    }
    // A show without slides has no preview.
    first = second = third = nullptr;
    EXPECT_EQ(ReadShowPreviewLinks(SpecOf(kInputs / "empty.shw"), first, second, third), kUlvraErrInvalidFormat);
    EXPECT_EQ(ReadShowPreviewLinks(SpecOf(shows / "none.shw"), first, second, third), kUlvraErrFileNotFound);
}

}  // namespace
}  // namespace orvane::test

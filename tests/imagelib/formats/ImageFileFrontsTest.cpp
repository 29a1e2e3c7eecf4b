#include "FormatRegistryFixture.h"
#include "OmbrixTestHost.h"
#include "JpegTestHelpers.h"
#include "TestAppl.h"
#include "TestSupport.h"

#include "formats/CExImageFile.h"
#include "formats/CImImageFile.h"
#include "formats/COmbrix_InternalRW.h"
#include "formats/COmbrix_MemBlockRegistry.h"

#include "foundation/CMemBlock.h"
#include "foundation/CSpoolSys.h"
#include "foundation/UlvraErrors.h"
#include "foundation/UlvraSys.h"
#include "imaging/CImage.h"

#include <gtest/gtest.h>
#include <tresk/CMrImage.h>
#include <win32/Win32Errors.h>
#include <win32/Win32Files.h>
#include <win32/Win32Time.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace orvane::test;

constexpr long kJpeg = 0x4A504547;
constexpr long kTestType = 0x54737420;  // 'Tst '

// A reader of any file named *.tst: a picture of the size it is told, each
// pixel its row number, counting its calls and stepping the clock by 400 ms
// in each, so that every progress step polls for cancel.
struct TestPicture {
    long width = 5, height = 33;
    bool ownScaled = false;
    long failAtCall = -1;
    int readCalls = 0, scaledCalls = 0;
};
TestPicture gPicture;

class CTestReader : public CImFile {
public:
    CTestReader(const CFileSp& file, long rows) : CImFile(file, rows) { valid = Open(kRead) == 0; }
    long ParseFile(long mode) override
    {
        parseMode = static_cast<unsigned char>(mode);
        width = gPicture.width;
        height = gPicture.height;
        parsed = 1;
        return 0;
    }
    long SkipRows(long count) override { return SkipRowsCommon(count); }
    long ReadRows(char* destination, long stride) override
    {
        if (gPicture.readCalls++ == gPicture.failAtCall)
            return kUlvraErrIO;
        Win32StepTestClock(400);
        long n = std::min(rowsPerRead, height - nextScanLine);
        for (long r = 0; r < n; ++r)
            for (long x = 0; x < width; ++x)
                reinterpret_cast<uint32_t*>(destination + r * stride)[x] = uint32_t(nextScanLine + r);
        nextScanLine += n;
        return 0;
    }
    bool ReaderMakesItsOwnScaledImage() override { return gPicture.ownScaled; }
    long ReadInScaledImage(char* destination, long stride, long w, long h) override
    {
        ++gPicture.scaledCalls;
        for (long y = 0; y < h; ++y)
            for (long x = 0; x < w; ++x)
                reinterpret_cast<uint32_t*>(destination + y * stride)[x] = 0xABCDEF;
        return 0;
    }
};
CImFile* NewTestReader(const CFileSp& file, long rows, long) { return new CTestReader(file, rows); }

// A writer that records the rows it is handed.
struct WriterLog {
    long passCount = 1;
    bool topDown = true;
    std::vector<std::pair<long, uint32_t>> rows;  // pass, first pixel
    int finishes = 0;
};
WriterLog gWriter;

class CTestWriter : public CExFile {
public:
    explicit CTestWriter(const CFileSp& file) : CExFile(file)
    {
        valid = 1;
        passCount = gWriter.passCount;
        topDown = gWriter.topDown;
    }
    long Begin(long w, long h, unsigned char, float, float) override
    {
        width = w;
        height = h;
        ready = 1;
        return 0;
    }
    long WriteRow(char* row) override
    {
        gWriter.rows.emplace_back(passIndex, *reinterpret_cast<uint32_t*>(row));
        return 0;
    }
    long Finish() override
    {
        ++gWriter.finishes;
        return 0;
    }
};
CExFile* NewTestWriter(const CFileSp& file, long) { return new CTestWriter(file); }

class ImageFileFronts : public FormatRegistryTest {
protected:
    ImageFileFronts() : FormatRegistryTest("fronts") {}
    void SetUp() override
    {
        FormatRegistryTest::SetUp();
        Win32SetTestClock(100000);
        COmbrix_InternalRW::InitializeReader_Custom(kTestType, ".tst", "Test", NewTestReader);
        COmbrix_InternalRW::InitializeWriter_Custom(kTestType, ".tst", "Test", NewTestWriter, nullptr);
        gPicture = TestPicture();
        gWriter = WriterLog();
        WriteBytes(testFile, {1});
    }
    void TearDown() override
    {
        Win32UseSystemClock();
        FormatRegistryTest::TearDown();
    }

    TempDir dir;
    std::string testFile = dir.File("picture.tst");
};

std::vector<uint32_t> Pixels(CImage& image)
{
    std::vector<uint32_t> out;
    CImNavigator nav(&image, nullptr, 0, 0, nullptr);
    for (unsigned long y = 0; nav.IsValid() && y < nav.TotalY(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(nav.B_() + y * nav.BytesPerRow());
        out.insert(out.end(), row, row + nav.TotalX());
    }
    return out;
}

TEST_F(ImageFileFronts, OpenChoosesTheReaderByExtension)
{
    struct Case {
        std::string path;
        long source;
        long result;
        long type;
        bool missing;
    } const cases[] = {
        {(InputDir("jpeg") / "colour.jpg").string(), 0, 0, kJpeg, false},
        {dir.File("absent.jpg"), 0, kUlvraErrFileNotFound, 0, true},
        {(InputDir("jpeg") / "malformed" / "not_a_jpeg.jpg").string(), 0, kUlvraErrInvalidFormat, kJpeg, false},
        {dir.File("notes.txt"), 0, kUlvraErrInvalidFormat, 0, false},  // no reader claims .txt
        {testFile, 1, kUlvraErrGeneric, 0, false},
        {testFile, 2, kUlvraErrGeneric, 0, false},
        {testFile, 3, kUlvraErrGeneric, 0, false},
    };
    WriteBytes(dir.File("notes.txt"), {'h', 'i'});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " source " + std::to_string(c.source));
        CImImageFile file;
        EXPECT_TRUE(file.IsValid());
        EXPECT_EQ(file.Open(CFileSp(c.path.c_str()), c.source, 1), c.result);
        EXPECT_EQ(file.FileType(), c.type);
        EXPECT_EQ(file.FileMissing(), c.missing);
        EXPECT_EQ(file.IsOpened(), c.result == 0);
        if (c.result == 0) {
            EXPECT_EQ(file.Width(), 40);
            EXPECT_EQ(file.NativeHeight(), 30);
            EXPECT_EQ(file.NumRows(), 32);
            EXPECT_EQ(file.StoredBitdepth(), 24.0f);
        }
    }
}

TEST_F(ImageFileFronts, ReadsJpegIntoNewAndGivenImages)
{
    const std::string path = (InputDir("jpeg") / "colour.jpg").string();
    CImJpegFile direct(CFileSp(path.c_str()), 0);
    Picture expected;
    ASSERT_EQ(ReadJpeg(direct, expected), 0);

    CImImageFile file;
    ASSERT_EQ(file.Open(CFileSp(path.c_str()), 0, 0), 0);
    CImage* image = nullptr;
    ASSERT_EQ(file.ReadImage(image), 0);
    ASSERT_NE(image, nullptr);
    std::unique_ptr<CImage> owned(image);
    EXPECT_EQ(image->Width(), 40u);
    std::vector<uint32_t> got = Pixels(*image);
    ASSERT_EQ(got.size(), expected.pixels.size());
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i] & 0xFFFFFF, expected.pixels[i] & 0xFFFFFF) << i;

    // The caller's image of the right size is filled; of another size it is
    // refused and left alone.
    CImImageFile again;
    ASSERT_EQ(again.Open(CFileSp(path.c_str()), 0, 0), 0);
    CImage* given = image;
    EXPECT_EQ(given->ZeroIVs(), 1);
    ASSERT_EQ(again.ReadImage(given), 0);
    EXPECT_EQ(given, image);
    EXPECT_EQ(Pixels(*image), got);

    std::unique_ptr<CImage> small(NewOmbrixDiscardImage(8, 8));
    ASSERT_TRUE(small);
    CImage* wrong = small.get();
    CImImageFile third;
    ASSERT_EQ(third.Open(CFileSp(path.c_str()), 0, 0), 0);
    EXPECT_EQ(third.ReadImage(wrong), kUlvraErrUnexpectedStatus);
    EXPECT_EQ(wrong, small.get());
}

// A picture held in memory is named by its block's key in the block
// registry; a key nobody registered, or an address, names nothing.
TEST_F(ImageFileFronts, ReadsFromARegisteredMemoryBlock)
{
    std::vector<unsigned char> bytes = ReadBytes(InputDir("jpeg") / "grey.jpg");
    CMemBlock block(bytes.size(), CMemPool::Data());
    ASSERT_TRUE(block.IsValid());
    std::memcpy(block.Get(), bytes.data(), bytes.size());
    COmbrix_MemBlockKey key(&block);
    CFileSp name;
    ASSERT_EQ(COmbrix_MemBlockRegistry::MakeNameSpec(key.Key(), 1246774599, name), 0);

    CImImageFile file;
    ASSERT_EQ(file.Open(name, CImImageFile::kSourceMemoryBlock, 0), 0);
    EXPECT_EQ(file.FileType(), kJpeg);
    EXPECT_FALSE(file.Reader()->IsOpen());
    CImage* image = nullptr;
    ASSERT_EQ(file.ReadImage(image), 0);
    delete image;

    char address[64];
    std::snprintf(address, sizeof address, "%ld %ld", long(reinterpret_cast<intptr_t>(&block)), 1246774599L);
    CImImageFile byAddress;
    EXPECT_EQ(byAddress.Open(CFileSp(address), CImImageFile::kSourceMemoryBlock, 0), kUlvraErrNotFound);
    EXPECT_EQ(byAddress.Reader(), nullptr);
}

TEST_F(ImageFileFronts, BandedReadingWithProgressAndCancel)
{
    // 33 rows at 32 a read: two calls, the second with the one last row.
    {
        CImImageFile file;
        ASSERT_EQ(file.Open(CFileSp(testFile.c_str()), 0, 0), 0);
        CImage* image = nullptr;
        ASSERT_EQ(file.ReadImage(image), 0);
        std::unique_ptr<CImage> owned(image);
        EXPECT_EQ(gPicture.readCalls, 2);
        std::vector<uint32_t> pixels = Pixels(*image);
        EXPECT_EQ(pixels[5 * 31], 31u);
        EXPECT_EQ(pixels[5 * 32], 32u);
    }
    // A reader that makes its own picture is asked once, without bands.
    {
        gPicture = TestPicture();
        gPicture.ownScaled = true;
        CImImageFile file;
        ASSERT_EQ(file.Open(CFileSp(testFile.c_str()), 0, 0), 0);
        CImage* image = nullptr;
        ASSERT_EQ(file.ReadImage(image), 0);
        std::unique_ptr<CImage> owned(image);
        EXPECT_EQ(gPicture.scaledCalls, 1);
        EXPECT_EQ(gPicture.readCalls, 0);
        EXPECT_EQ(Pixels(*image)[0], 0xABCDEFu);
    }
    // The user's cancel at a progress step ends the read with 24 and leaves
    // no image; a reader's error comes back as it is.
    for (bool cancel : {true, false}) {
        gPicture = TestPicture();
        gPicture.height = 200;
        gPicture.failAtCall = cancel ? -1 : 2;
        CTestOmbrixHost::Cancel() = cancel;
        CImImageFile file;
        ASSERT_EQ(file.Open(CFileSp(testFile.c_str()), 0, 0, 0, 0, 16), 0);
        CImage* image = nullptr;
        EXPECT_EQ(file.ReadImage(image), cancel ? long(kUlvraErrCancelled) : long(kUlvraErrIO));
        EXPECT_EQ(image, nullptr);
        EXPECT_EQ(gPicture.readCalls, cancel ? 1 : 3);
        CTestOmbrixHost::Cancel() = false;
    }
}

TEST_F(ImageFileFronts, WriterFrontHandsOverEveryRowInTheWritersOrder)
{
    std::unique_ptr<CImage> image(NewOmbrixDiscardImage(3, 5));
    ASSERT_TRUE(image);
    {
        CImNavigator nav(image.get(), nullptr, 1, 0, nullptr);
        ASSERT_TRUE(nav.IsValid());
        for (unsigned long y = 0; y < 5; ++y)
            for (unsigned long x = 0; x < 3; ++x)
                reinterpret_cast<uint32_t*>(nav.B_() + y * nav.BytesPerRow())[x] = uint32_t(y);
    }
    struct Case {
        long passes;
        bool topDown;
        std::vector<std::pair<long, uint32_t>> rows;
    } const cases[] = {
        {1, true, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}}},
        {1, false, {{0, 4}, {0, 3}, {0, 2}, {0, 1}, {0, 0}}},
        {2, true, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}}},
    };
    for (const auto& c : cases) {
        gWriter = WriterLog();
        gWriter.passCount = c.passes;
        gWriter.topDown = c.topDown;
        CExImageFile front(CFileSp(dir.File("out.tst").c_str()), kTestType, 0);
        ASSERT_TRUE(front.IsValid());
        EXPECT_EQ(front.WriteRows(), kUlvraErrUnexpectedStatus);  // before Begin
        ASSERT_EQ(front.Begin(image.get(), 0, 72, 72), 0);
        EXPECT_TRUE(front.IsReady());
        EXPECT_EQ(front.WriteRows(), 0);
        EXPECT_EQ(gWriter.rows, c.rows);
        EXPECT_EQ(gWriter.finishes, 1);
    }

    // No writer for the type: an invalid front that refuses to begin.
    CExImageFile none(CFileSp(dir.File("out.tga").c_str()), 0x54504943, 0);
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.Begin(image.get(), 0, 72, 72), kUlvraErrUnexpectedStatus);
    CExImageFile jpeg(CFileSp(dir.File("out.jpg").c_str()), kJpeg, 0);
    EXPECT_EQ(jpeg.Begin(nullptr, 0, 72, 72), kUlvraErrUnexpectedStatus);
    EXPECT_EQ(jpeg.TypeCodeOfFileSpec(CFileSp("/x/y/PICTURE.JPG")), kJpeg);
}

// A multi-resolution picture of 100 rows, each pixel its row number, with
// its logical origin away from 0.
std::unique_ptr<CMrImage> MakeMrPicture(CSpoolSys* env, long w, long h)
{
    auto picture = std::make_unique<CMrImage>(CSgCreation(env, 4, (unsigned long)w, (unsigned long)h), 16);
    CSpoolGrid band(CSgCreation(env, 4, (unsigned long)w, (unsigned long)h));
    {
        CSgNavigator n(&band, nullptr, 1);
        for (long y = 0; y < h; ++y)
            for (long x = 0; x < w; ++x)
                reinterpret_cast<uint32_t*>(n.B_() + y * n.R_())[x] = uint32_t(y);
    }
    EXPECT_TRUE(picture->CopyIVsFrom(&band, 0));
    picture->SetLogicalOrigin(C2iVector(5, 7));
    picture->SetActiveArea(CiRect(10, 1, 20, 3));
    return picture;
}

TEST_F(ImageFileFronts, MultiResolutionPicturesGoOutInBands)
{
    CSpoolEnv env(nullptr, CMemPool::SpObjects());
    std::unique_ptr<CMrImage> picture = MakeMrPicture(&env, 6, 100);
    ASSERT_TRUE(picture->IsValid());
    std::vector<std::pair<long, uint32_t>> down, up;
    for (long y = 0; y < 100; ++y)
        down.emplace_back(0, uint32_t(y)), up.emplace_back(0, uint32_t(99 - y));
    std::vector<std::pair<long, uint32_t>> twice = down;
    for (long y = 0; y < 100; ++y)
        twice.emplace_back(1, uint32_t(y));

    struct Case {
        long passes;
        bool topDown;
        const std::vector<std::pair<long, uint32_t>>& rows;
    } const cases[] = {{1, true, down}, {1, false, up}, {2, true, twice}};
    for (const auto& c : cases) {
        gWriter = WriterLog();
        gWriter.passCount = c.passes;
        gWriter.topDown = c.topDown;
        CExMrImageFile front(CFileSp(dir.File("mr.tst").c_str()), kTestType, 0);
        ASSERT_TRUE(front.IsValid());
        EXPECT_EQ(front.WriteRows(), kUlvraErrUnexpectedStatus);
        ASSERT_EQ(front.BeginMrImage(picture.get(), 0, 72, 72), 0);
        EXPECT_EQ(front.WriteRows(), 0);
        EXPECT_EQ(gWriter.rows, c.rows);
        EXPECT_EQ(gWriter.finishes, 1);
        // The grid is as it was.
        EXPECT_EQ(picture->LogicalOrigin(), C2iVector(5, 7));
        EXPECT_EQ(picture->ActiveArea(), CiRect(10, 1, 20, 3));
    }
    CExMrImageFile none(CFileSp(dir.File("mr.tga").c_str()), 0x54504943, 0);
    EXPECT_EQ(none.BeginMrImage(picture.get(), 0, 72, 72), kUlvraErrUnexpectedStatus);
    CExMrImageFile noSource(CFileSp(dir.File("mr2.tst").c_str()), kTestType, 0);
    EXPECT_EQ(noSource.BeginMrImage(nullptr, 0, 72, 72), kUlvraErrUnexpectedStatus);
}

// The same picture through the JPEG writer, a failing disk included: the
// grid's origin and area come back also when the write fails.
TEST_F(ImageFileFronts, MultiResolutionPictureToJpeg)
{
    CSpoolEnv env(nullptr, CMemPool::SpObjects());
    std::unique_ptr<CMrImage> picture = MakeMrPicture(&env, 64, 100);
    {
        CExMrImageFile front(CFileSp(dir.File("mr.jpg").c_str()), kJpeg, 4);
        ASSERT_EQ(front.BeginMrImage(picture.get(), 0, 72, 72), 0);
        ASSERT_EQ(front.WriteRows(), 0);
    }
    CImJpegFile reader(CFileSp(dir.File("mr.jpg").c_str()), 0);
    Picture back;
    ASSERT_EQ(ReadJpeg(reader, back), 0);
    ASSERT_EQ(back.height, 100);
    for (long y = 0; y < 100; y += 9)
        EXPECT_NEAR(Channel(back.At(30, y), 0), y, 3) << y;

    CExMrImageFile failing(CFileSp(dir.File("full.jpg").c_str()), kJpeg, 4);
    ASSERT_EQ(failing.BeginMrImage(picture.get(), 0, 72, 72), 0);
    Win32FailFileOp(Win32FileOp::Write, ERROR_DISK_FULL);
    EXPECT_NE(failing.WriteRows(), 0);
    Win32ClearFileFaults();
    EXPECT_EQ(picture->LogicalOrigin(), C2iVector(5, 7));
    EXPECT_EQ(picture->ActiveArea(), CiRect(10, 1, 20, 3));
}

// A whole image written as JPEG through the front and read back through
// the other front.
TEST_F(ImageFileFronts, JpegThroughBothFronts)
{
    Picture pattern = MakePattern(70, 45);
    std::unique_ptr<CImage> image(NewOmbrixDiscardImage(70, 45));
    ASSERT_TRUE(image);
    {
        CImNavigator nav(image.get(), nullptr, 1, 0, nullptr);
        for (long y = 0; y < 45; ++y)
            std::memcpy(nav.B_() + y * long(nav.BytesPerRow()), &pattern.At(0, y), 70 * 4);
    }
    const std::string path = dir.File("through.jpg");
    {
        CExImageFile front(CFileSp(path.c_str()), kJpeg, 4);
        ASSERT_TRUE(front.IsValid());
        ASSERT_EQ(front.Begin(image.get(), 0, 150, 150), 0);
        ASSERT_EQ(front.WriteRows(), 0);
    }
    CImImageFile file;
    ASSERT_EQ(file.Open(CFileSp(path.c_str()), 0, 0), 0);
    EXPECT_EQ(file.HDPI(), 150);
    CImage* back = nullptr;
    ASSERT_EQ(file.ReadImage(back), 0);
    std::unique_ptr<CImage> owned(back);
    Picture read{70, 45, Pixels(*back)};
    EXPECT_LE(MaxColourError(read, pattern), 6);
}

}  // namespace

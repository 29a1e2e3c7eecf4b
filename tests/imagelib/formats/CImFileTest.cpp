#include "OmbrixTestPools.h"
#include "TestSupport.h"

#include "formats/CImFile.h"

#include "foundation/UlvraErrors.h"
#include "foundation/UlvraSys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The smallest reader: its file's bytes are its rows, 4 bytes a pixel.
class CRawReader : public CImFile {
public:
    CRawReader(const CFileSp& file, long rows, long w, long h) : CImFile(file, rows)
    {
        valid = Open(kRead) == 0;
        pictureWidth = w;
        pictureHeight = h;
    }
    long ParseFile(long mode) override
    {
        parseMode = static_cast<unsigned char>(mode);
        width = nativeWidth = pictureWidth;
        height = nativeHeight = pictureHeight;
        parsed = 1;
        return 0;
    }
    long SkipRows(long count) override { return SkipRowsCommon(count); }
    long ReadRows(char*, long) override { return 0; }
    long ReadPosition() const { return readPosition; }
    void SetNextScanLine(long row) { nextScanLine = row; }

private:
    long pictureWidth, pictureHeight;
};

class ReaderBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        orvane::test::EnsureOmbrixPools();
        std::vector<unsigned char> bytes(100);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<unsigned char>(i);
        orvane::test::WriteBytes(path, bytes);
    }
    orvane::test::TempDir dir;
    std::string path = dir.File("a picture.raw");
};

TEST_F(ReaderBase, FreshStateAndFileName)
{
    CRawReader reader(CFileSp(path.c_str()), 32, 5, 5);
    EXPECT_EQ(reader.FileType(), 0x3F3F3F3F);
    EXPECT_EQ(reader.Width(), 0);
    EXPECT_EQ(reader.NextScanLine(), 0);
    EXPECT_FALSE(reader.IsParsed());
    EXPECT_FALSE(reader.ReaderMakesItsOwnScaledImage());
    EXPECT_EQ(reader.ReadInScaledImage(nullptr, 0, 0, 0), 1);

    char name[64];
    EXPECT_EQ(reader.GetImageFilename(name, sizeof name), 0);
    EXPECT_STREQ(name, "a picture.raw");
    char shortName[6];
    EXPECT_EQ(reader.GetImageFilename(shortName, sizeof shortName), 0);
    EXPECT_STREQ(shortName, "a pic");
}

TEST_F(ReaderBase, PositionedReads)
{
    CRawReader reader(CFileSp(path.c_str()), 32, 5, 5);
    char buffer[16];
    unsigned long read = 0;
    EXPECT_EQ(reader.SetFilePosIfNecessaryAndRead(10, buffer, 4, read), 0);
    EXPECT_EQ(read, 4u);
    EXPECT_EQ(buffer[0], 10);
    EXPECT_EQ(reader.ReadPosition(), 14);
    // Sequential: no seek needed, the file is already there.
    EXPECT_EQ(reader.SetFilePosIfNecessaryAndRead(14, buffer, 2, read), 0);
    EXPECT_EQ(buffer[0], 14);
    // A plain positioned read moves the file elsewhere: the next
    // sequential read still gets the bytes it names.
    EXPECT_EQ(reader.SetFilePosAndRead(50, buffer, 1, read), 0);
    EXPECT_EQ(buffer[0], 50);
    EXPECT_EQ(reader.SetFilePosIfNecessaryAndRead(16, buffer, 1, read), 0);
    EXPECT_EQ(buffer[0], 16);

    // Short reads at the end.
    EXPECT_EQ(reader.SetFilePosAndRead(98, buffer, 4, read), kUlvraErrIO);
    EXPECT_EQ(read, 2u);
    EXPECT_EQ(reader.SetFilePosIfNecessaryAndRead(97, buffer, 8, read), kUlvraErrIO);
    EXPECT_EQ(reader.ReadPosition(), -1);
}

TEST_F(ReaderBase, CommonSkipRows)
{
    CRawReader reader(CFileSp(path.c_str()), 32, 5, 10);
    EXPECT_EQ(reader.SkipRows(1), kUlvraErrUnexpectedStatus);  // not parsed
    ASSERT_EQ(reader.ParseFile(0), 0);
    EXPECT_EQ(reader.SkipRows(0), 0);
    EXPECT_EQ(reader.SkipRows(-3), 0);
    EXPECT_EQ(reader.SkipRows(4), 0);
    EXPECT_EQ(reader.NextScanLine(), 4);
    EXPECT_EQ(reader.SkipRows(100), 0);
    EXPECT_EQ(reader.NextScanLine(), 10);
    reader.SetNextScanLine(11);
    EXPECT_EQ(reader.SkipRows(1), kUlvraErrUnexpectedStatus);

    CRawReader info(CFileSp(path.c_str()), 32, 5, 10);
    ASSERT_EQ(info.ParseFile(1), 0);
    EXPECT_EQ(info.SkipRows(1), kUlvraErrUnexpectedStatus);
    CRawReader missing(CFileSp(dir.File("missing").c_str()), 32, 5, 10);
    ASSERT_EQ(missing.ParseFile(0), 0);
    EXPECT_EQ(missing.SkipRows(1), kUlvraErrUnexpectedStatus);
}

// A copy would share the file and the decoder's state: it stops the program.
TEST_F(ReaderBase, CopyingIsFatal)
{
    CRawReader reader(CFileSp(path.c_str()), 32, 5, 5);
    EXPECT_EXIT({ CRawReader copy(reader); }, testing::ExitedWithCode(kUlvraFatalityExitCode), "");
    EXPECT_EXIT(
        {
            CRawReader other(CFileSp(path.c_str()), 32, 5, 5);
            other = reader;
        },
        testing::ExitedWithCode(kUlvraFatalityExitCode), "");
}

// Sizes are counted in 64 bits against the data pool's budget before any
// memory is asked for.
TEST(PictureSize, Limits)
{
    orvane::test::EnsureOmbrixPools();
    struct Case {
        long width, height, result;
    } const cases[] = {
        {1, 1, 0},
        {4096, 4096, 0},  // exactly the 64 MB budget
        {4096, 4097, kUlvraErrOutOfMemory},
        {32767, 32767, kUlvraErrOutOfMemory},  // 4 GB: wraps to nothing in 32 bits
        {32768, 1, kUlvraErrInvalidFormat},
        {1, 32768, kUlvraErrInvalidFormat},
        {0, 10, kUlvraErrInvalidFormat},
        {10, -1, kUlvraErrInvalidFormat},
    };
    ASSERT_EQ(CMemPool::Data()->Size(), orvane::test::kTestDataBudget);
    for (const auto& c : cases)
        EXPECT_EQ(CImFile::CheckPictureSize(c.width, c.height), c.result) << c.width << "x" << c.height;
}

}  // namespace

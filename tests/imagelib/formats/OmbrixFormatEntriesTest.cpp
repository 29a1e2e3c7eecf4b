#include "../OmbrixTestHost.h"
#include "OmbrixTestPools.h"
#include "PictureFixtures.h"

#include "formats/CExFile.h"
#include "formats/CImFile.h"
#include "formats/COmbrix_InternalRW.h"

#include <gtest/gtest.h>

namespace {

using namespace orvane::test;
using RW = COmbrix_InternalRW;

// The BMP, TIFF and Targa rows of the registry make their readers from the
// file's extension, and writers where the format has one.
TEST(BuiltInFormats, RegistryMakesReadersAndWritersByExtension)
{
    EnsureOmbrixPools();
    CTestOmbrixHost host;
    host.InstallDataFile();
    RW::BuildFormatRegistry("", "", false);
    TempDir dir;

    BmpSpec bmp;
    bmp.rowsTopDown = {Bytes{1, 2, 3}};
    TiffSpec tiff;
    tiff.pixels = {1, 2, 3};
    TgaSpec tga;
    tga.pixels = {1, 2, 3};
    struct Case {
        const char* name;
        Bytes bytes;
        long type;
        bool writer;
    } cases[] = {
        {"a.BMP", BuildBmp(bmp), 0x424D5020, true},
        {"a.tif", BuildTiff(tiff), 0x54494646, true},
        {"a.Tga", BuildTga(tga), 0x54504943, false},
    };
    for (const auto& c : cases) {
        std::string path = dir.File(c.name);
        WriteBytes(path, c.bytes);
        CFileSp spec(path.c_str());
        const long type = RW::TypeCodeFromExtension(spec);
        EXPECT_EQ(type, c.type) << c.name;
        CImFile* reader = nullptr;
        ASSERT_EQ(RW::CreateReader(spec, type, nullptr, 4, 0, reader), 0) << c.name;
        EXPECT_EQ(reader->FileType(), c.type) << c.name;
        EXPECT_EQ(reader->ParseFile(0), 0) << c.name;
        EXPECT_EQ(reader->Width(), 1) << c.name;
        delete reader;

        CFileSp target(dir.File(std::string("out_") + c.name).c_str());
        CExFile* writer = RW::CreateWriterForType(target, type, 0);
        EXPECT_EQ(writer != nullptr, c.writer) << c.name;
        delete writer;
    }
    EXPECT_TRUE(RW::HasWriterForType(0x54494646));
    EXPECT_FALSE(RW::HasWriterForType(0x54504943));
}

}  // namespace

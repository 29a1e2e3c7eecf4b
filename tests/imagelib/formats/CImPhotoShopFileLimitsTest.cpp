// The Photoshop reader's bounds at their values and one past: each picture
// is read whole, and a refusal says whether the header refused it (at open)
// or a row did.
#include "OmbrixTestPools.h"
#include "PsdFixtures.h"

#include "formats/CImPhotoShopFile.h"

#include "foundation/UlvraErrors.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace orvane::test;

// Where a case is refused: Open is a failing ParseFile, Row a failure of the read after an open
// that worked, and Nowhere a picture read to its end.
enum class At { Nowhere, Open, Row };

// A picture of one sample value per channel, raw.
PsdSpec Flat(uint16_t mode, uint16_t channels, uint32_t w, uint32_t h)
{
    PsdSpec s;
    s.mode = mode;
    s.channels = channels;
    s.width = w;
    s.height = h;
    // Rows go channel by channel, not interleaved: all rows of channel 0 come first, holding 10,
    // then those of channel 1, holding 11.
    for (uint16_t k = 0; k < channels; ++k)
        for (uint32_t y = 0; y < h; ++y)
            s.rows.push_back(Bytes(w, uint8_t(10 + k)));
    return s;
}

// Resolution data whose last byte is 0, so a resource block cut short by
// a byte still leaves the fields after it where they were.
Bytes ResolutionResource(size_t dataBytes)
{
    Bytes d;
    // 90 as a 16.16 fixed-point number, the horizontal resolution; the rest of the data is filled
    // with zeros.
    PutBE32(d, 90u << 16);
    d.resize(dataBytes, 0);
    Bytes r = {'8', 'B', 'I', 'M'};
    PutBE16(r, 1005);
    PutBE16(r, 0);
    // The stated length is 16 whatever dataBytes is, so a call with 15 makes a block that claims
    // one byte more than it holds.
    PutBE32(r, 16);
    r.insert(r.end(), d.begin(), d.end());
    return r;
}

// A grey row of four samples in four literal packets of one: 8 bytes, twice
// the row, the most a row's count is read to; extra bytes are appended.
Bytes PackedFile(size_t extra, size_t cut)
{
    // BuildPsd is given no rows here, so that the row's count and packed bytes can be appended by
    // hand, with a count that need not match the data.
    PsdSpec s;
    s.mode = 1;
    s.channels = 1;
    s.width = 4;
    s.compression = 1;
    Bytes b = BuildPsd(s);
    // A control byte of 0 announces one literal, so each sample costs two bytes and 4 samples make
    // 8.
    Bytes row = {0, 1, 0, 2, 0, 3, 0, 4};
    // 0x80 does nothing in PackBits, so extra bytes lengthen the row without adding samples.
    row.insert(row.end(), extra, 0x80);
    PutBE16(b, uint32_t(row.size()));
    b.insert(b.end(), row.begin(), row.end());
    // The cut comes after the count is written: PackedFile(1, 1) states 9 bytes and holds 8,
    // PackedFile(0, 1) states 8 and holds 7. Only the second lacks data that a sample needs.
    b.resize(b.size() - cut);
    return b;
}

TEST(PhotoShopLimits, EachBoundAtItsValueAndOnePast)
{
    EnsureOmbrixPools();
    TempDir dir;
    Bytes table(768, 7);
    struct Case {
        const char* name;
        // Called when its case is reached, so the pictures are not all held at once; a
        // std::function because one case captures table.
        std::function<Bytes()> file;
        long result;
        At where;
        // Stays 0 in the cases without a resolution, which is also what the reader reports for one
        // it does not take.
        float hdpi = 0;
    } const cases[] = {
        {"32 channels", [] { return BuildPsd(Flat(3, 32, 2, 2)); }, 0, At::Nowhere},
        {"33 channels", [] { return BuildPsd(Flat(3, 33, 2, 2)); }, kUlvraErrInvalidFormat, At::Open},
        {"32 channels, PackBits: rows found past the counts of all 32",
            [] {
                // Each channel has a count for each row: 32 times 2 is 64 counts of two bytes, so
                // the first row starts 128 bytes on.
                PsdSpec s = Flat(3, 32, 3, 2);
                s.compression = 1;
                return BuildPsd(s);
            },
            0, At::Nowhere},
        {"1 channel", [] { return BuildPsd(Flat(1, 1, 2, 2)); }, 0, At::Nowhere},
        {"0 channels", [] { return BuildPsd(Flat(1, 0, 2, 2)); }, kUlvraErrInvalidFormat, At::Open},
        {"width 32767", [] { return BuildPsd(Flat(1, 1, 32767, 1)); }, 0, At::Nowhere},
        {"width 32768", [] { return BuildPsd(Flat(1, 1, 32768, 1)); }, kUlvraErrInvalidFormat, At::Open},
        {"height 32767", [] { return BuildPsd(Flat(1, 1, 1, 32767)); }, 0, At::Nowhere},
        {"height 32768", [] { return BuildPsd(Flat(1, 1, 1, 32768)); }, kUlvraErrInvalidFormat, At::Open},
        {"width 1", [] { return BuildPsd(Flat(1, 1, 1, 1)); }, 0, At::Nowhere},
        {"width 0", [] { return BuildPsd(Flat(1, 1, 0, 1)); }, kUlvraErrInvalidFormat, At::Open},
        {"colour mode 3", [] { return BuildPsd(Flat(3, 3, 1, 1)); }, 0, At::Nowhere},
        {"colour mode 4", [] { return BuildPsd(Flat(4, 3, 1, 1)); }, kUlvraErrInvalidFormat, At::Open},
        {"compression 1",
            [] {
                PsdSpec s = Flat(1, 1, 2, 1);
                s.compression = 1;
                return BuildPsd(s);
            },
            0, At::Nowhere},
        {"compression 2",
            [] {
                PsdSpec s = Flat(1, 1, 2, 1);
                s.compression = 2;
                return BuildPsd(s);
            },
            kUlvraErrInvalidFormat, At::Open},
        {"indexed, colour data of 768",
            [&] {
                PsdSpec s = Flat(2, 1, 2, 1);
                s.colourData = table;
                return BuildPsd(s);
            },
            0, At::Nowhere},
        {"indexed, colour data of 767",
            [] {
                // A table of the wrong size passes the header parse and is refused when rows are
                // read, so the place is Row, unlike the other format errors here.
                PsdSpec s = Flat(2, 1, 2, 1);
                s.colourData = Bytes(767, 7);
                return BuildPsd(s);
            },
            kUlvraErrInvalidFormat, At::Row},
        {"indexed, colour data of 769",
            [] {
                PsdSpec s = Flat(2, 1, 2, 1);
                s.colourData = Bytes(769, 7);
                return BuildPsd(s);
            },
            kUlvraErrInvalidFormat, At::Row},
        {"resolution of 16 bytes",
            [] {
                PsdSpec s = Flat(1, 1, 1, 1);
                s.resources = ResolutionResource(16);
                return BuildPsd(s);
            },
            0, At::Nowhere, 90},
        {"resolution of 15 bytes: not taken",
            [] {
                PsdSpec s = Flat(1, 1, 1, 1);
                s.resources = PsdResource(1005, Bytes(15, 1));
                return BuildPsd(s);
            },
            0, At::Nowhere, 0},
        {"resolution data ending one byte past the resources: not taken",
            [] {
                PsdSpec s = Flat(1, 1, 1, 1);
                // The data still begins with 90, so a reader that took the block regardless would
                // report 90 and not the expected 0.
                s.resources = ResolutionResource(15);
                return BuildPsd(s);
            },
            0, At::Nowhere, 0},
        {"raw samples ending the file", [] { return BuildPsd(Flat(1, 1, 3, 2)); }, 0, At::Nowhere},
        {"raw samples one byte short",
            [] {
                // Six samples less one: the first row is whole and the second holds two of its
                // three.
                Bytes b = BuildPsd(Flat(1, 1, 3, 2));
                b.pop_back();
                return b;
            },
            kUlvraErrIO, At::Row},
        {"PackBits count of twice the row", [] { return PackedFile(0, 0); }, 0, At::Nowhere},
        {"PackBits count one past twice the row: the byte past is never read", [] { return PackedFile(1, 1); }, 0,
            At::Nowhere},
        {"PackBits row one byte short of its count", [] { return PackedFile(0, 1); }, kUlvraErrIO, At::Row},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("limit.psd");
        WriteBytes(path, c.file());
        ReadOutcome out = ReadWholePicture(NewPhotoShopReader, path, 3);
        EXPECT_EQ(out.parse, c.where == At::Open ? c.result : 0) << "at open";
        // After a refused open there is no row result to compare, so the second check waits for an
        // open that worked.
        if (out.parse == 0) {
            EXPECT_EQ(out.read, c.where == At::Row ? c.result : 0) << "at a row";
        }
        if (c.result != 0)
            continue;
        ASSERT_EQ(out.pixels.size(), size_t(out.width * out.height));
        CImPhotoShopFile reader(CFileSp(path.c_str()), 0);
        ASSERT_EQ(reader.ParseFile(1), 0);
        EXPECT_FLOAT_EQ(reader.GetHDPI(), c.hdpi);
    }
}

// Read at the limits, the pictures hold the samples the file stores.
TEST(PhotoShopLimits, PicturesAtTheLimitsHoldTheirSamples)
{
    EnsureOmbrixPools();
    TempDir dir;
    const std::string path = dir.File("limit.psd");
    // Of 32 channels the first three are colour and the fourth alpha.
    for (uint16_t compression : {0, 1}) {
        PsdSpec s = Flat(3, 32, 3, 2);
        s.compression = compression;
        WriteBytes(path, BuildPsd(s));
        ReadOutcome out = ReadWholePicture(NewPhotoShopReader, path, 1);
        ASSERT_EQ(out.parse, 0);
        ASSERT_EQ(out.read, 0);
        // Channels 0 to 3 hold 10, 11, 12 and 13; as red, green, blue and alpha they make Bgra(12,
        // 11, 10, 13) for each of the 3 by 2 pixels, and channels 4 to 31 leave no trace.
        EXPECT_EQ(out.pixels, std::vector<uint32_t>(6, Bgra(12, 11, 10, 13))) << compression;
    }
    WriteBytes(path, PackedFile(1, 1));
    ReadOutcome out = ReadWholePicture(NewPhotoShopReader, path);
    ASSERT_EQ(out.read, 0);
    EXPECT_EQ(
        out.pixels, (std::vector<uint32_t> {Bgra(1, 1, 1, 0), Bgra(2, 2, 2, 0), Bgra(3, 3, 3, 0), Bgra(4, 4, 4, 0)}));
    WriteBytes(path, BuildPsd(Flat(1, 1, 32767, 1)));
    out = ReadWholePicture(NewPhotoShopReader, path);
    ASSERT_EQ(out.read, 0);
    // Columns count from 0, so 32766 is the last of 32767.
    EXPECT_EQ(out.At(32766, 0), Bgra(10, 10, 10, 0));
}

} // namespace

#include "OmbrixTestPools.h"
#include "PsdFixtures.h"

#include "formats/CExPhotoShopFile.h"
#include "formats/CImPhotoShopFile.h"
#include "formats/CRLCompression.h"

#include "foundation/UlvraErrors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>

namespace {

using namespace orvane::test;

class PhotoShop : public ::testing::Test {
protected:
    void SetUp() override { EnsureOmbrixPools(); }
    std::string Write(const Bytes& bytes, const std::string& name = "picture.psd")
    {
        std::string path = dir.File(name);
        WriteBytes(path, bytes);
        return path;
    }
    TempDir dir;
};

// A channel's sample at (x, y): runs on the left half, so PackBits rows
// hold both packet kinds.
uint8_t Sample(int channel, int x, int y, int w)
{
    return x < w / 2 ? uint8_t(40 * channel + y) : uint8_t(x * 13 + y * 7 + channel * 31);
}

TEST_F(PhotoShop, ReadsEveryModeRawAndPackBitsPixelExact)
{
    struct Case {
        const char* name;
        uint16_t mode;
        uint16_t channels;
    } const cases[] = {
        {"bitmap", 0, 1},  {"grey", 1, 1},        {"grey with alpha", 1, 2}, {"indexed", 2, 1},
        {"indexed with alpha", 2, 2}, {"RGB", 3, 3}, {"RGB with alpha", 3, 4}, {"RGB, 5 channels", 3, 5},
    };
    const int w = 11, h = 6;
    Bytes table(768);
    for (int i = 0; i < 256; ++i) {
        table[size_t(i)] = uint8_t(255 - i);
        table[size_t(256 + i)] = uint8_t(i * 3);
        table[size_t(512 + i)] = uint8_t(i ^ 0x5A);
    }
    for (const auto& c : cases) {
        for (uint16_t compression : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + (compression ? ", PackBits" : ", raw"));
            PsdSpec s;
            s.mode = c.mode;
            s.channels = c.channels;
            s.depth = c.mode == 0 ? 1 : 8;
            s.width = w;
            s.height = h;
            s.compression = compression;
            // A resource before the resolution, with a name and an odd size.
            s.resources = PsdResource(1000, {1, 2, 3}, "abc");
            Bytes res = PsdResolution(150u << 16, (300u << 16) | 0x8000);
            s.resources.insert(s.resources.end(), res.begin(), res.end());
            s.layers = Bytes(10, 0x77);  // skipped whole
            if (c.mode == 2)
                s.colourData = table;
            std::vector<uint32_t> expected(size_t(w * h));
            for (int k = 0; k < c.channels; ++k)
                for (int y = 0; y < h; ++y) {
                    Bytes row;
                    if (c.mode == 0) {
                        row.assign(2, 0);
                        for (int x = 0; x < w; ++x)
                            if ((x + y) % 3 == 0)
                                row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
                    } else {
                        for (int x = 0; x < w; ++x)
                            row.push_back(Sample(k, x, y, w));
                    }
                    s.rows.push_back(row);
                }
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const uint8_t v = Sample(0, x, y, w);
                    uint32_t& e = expected[size_t(y * w + x)];
                    switch (c.mode) {
                    case 0: e = (x + y) % 3 == 0 ? Bgra(0, 0, 0, 0) : Bgra(255, 255, 255, 0); break;
                    case 1: e = Bgra(v, v, v, c.channels > 1 ? Sample(1, x, y, w) : 0); break;
                    case 2:
                        e = Bgra(table[size_t(512 + v)], table[size_t(256 + v)], table[v],
                                 c.channels > 1 ? Sample(1, x, y, w) : 0);
                        break;
                    default:
                        e = Bgra(Sample(2, x, y, w), Sample(1, x, y, w), v, c.channels > 3 ? Sample(3, x, y, w) : 0);
                    }
                }
            CImPhotoShopFile reader(CFileSp(Write(BuildPsd(s)).c_str()), 4);
            ASSERT_EQ(reader.ParseFile(0), 0);
            EXPECT_FLOAT_EQ(reader.GetHDPI(), 150.0f);
            EXPECT_FLOAT_EQ(reader.GetVDPI(), 300.5f);
            EXPECT_FLOAT_EQ(reader.GetOriginalImageBitdepth(), 8.0f * std::min<int>(c.channels, 4));
            EXPECT_EQ(reader.FileType(), CImPhotoShopFile::kPhotoShopType);
            ReadOutcome out = ReadWholePicture(NewPhotoShopReader, Write(BuildPsd(s)), 4);
            ASSERT_EQ(out.parse, 0);
            EXPECT_EQ(out.read, 0);
            EXPECT_EQ(out.pixels, expected);
        }
    }
}

TEST_F(PhotoShop, HeaderAloneAnswersSizeDepthAndResolution)
{
    PsdSpec s;
    s.width = 300;
    s.height = 200;
    s.channels = 4;
    s.compression = 1;  // no rows: the header alone is read
    s.resources = PsdResolution(72u << 16, 96u << 16);
    CImPhotoShopFile reader(CFileSp(Write(BuildPsd(s)).c_str()), 0);
    ASSERT_EQ(reader.ParseFile(1), 0);
    EXPECT_EQ(reader.Width(), 300);
    EXPECT_EQ(reader.Height(), 200);
    EXPECT_FLOAT_EQ(reader.GetOriginalImageBitdepth(), 32.0f);
    EXPECT_FLOAT_EQ(reader.GetHDPI(), 72.0f);
    EXPECT_FLOAT_EQ(reader.GetVDPI(), 96.0f);
    char row[16];
    EXPECT_EQ(reader.ReadRows(row, 16), kUlvraErrUnexpectedStatus);
    EXPECT_EQ(reader.SkipRows(1), kUlvraErrUnexpectedStatus);
    unsigned char packed[2] = {0, 5};
    unsigned char out[300];
    EXPECT_EQ(reader.DecodePackBitsRow(packed, out, 2), kUlvraErrUnexpectedStatus);

    // Resolutions come only from a "8BIM" resource 1005 of 16 bytes or more.
    struct Case {
        const char* name;
        Bytes resources;
        float hdpi;
    } const cases[] = {
        {"none", {}, 0},
        {"other signature", PsdResource(1005, Bytes(16, 1), "", "MeSa"), 0},
        {"short resource", PsdResource(1005, Bytes(8, 1)), 0},
        {"after another", [] {
             Bytes r = PsdResource(1036, Bytes(33, 9), "thumbnail");
             Bytes res = PsdResolution(200u << 16, 0);
             r.insert(r.end(), res.begin(), res.end());
             return r;
         }(),
         200},
    };
    for (const auto& c : cases) {
        s.resources = c.resources;
        CImPhotoShopFile r(CFileSp(Write(BuildPsd(s), "r.psd").c_str()), 0);
        ASSERT_EQ(r.ParseFile(1), 0) << c.name;
        EXPECT_FLOAT_EQ(r.GetHDPI(), c.hdpi) << c.name;
    }
}

TEST_F(PhotoShop, BandsOfRowsAndSkips)
{
    PsdSpec s;
    s.mode = 1;
    s.channels = 1;
    s.width = 3;
    s.height = 7;
    s.compression = 1;
    for (int y = 0; y < 7; ++y)
        s.rows.push_back({uint8_t(y), uint8_t(y), uint8_t(y)});
    CImPhotoShopFile reader(CFileSp(Write(BuildPsd(s)).c_str()), 3);
    ASSERT_EQ(reader.ParseFile(0), 0);
    EXPECT_EQ(reader.SkipRows(2), 0);
    std::vector<uint32_t> rows(9);
    ASSERT_EQ(reader.ReadRows(reinterpret_cast<char*>(rows.data()), 12), 0);
    EXPECT_EQ(rows[0], Bgra(2, 2, 2, 0));
    EXPECT_EQ(rows[8], Bgra(4, 4, 4, 0));
    EXPECT_EQ(reader.ReadRows(reinterpret_cast<char*>(rows.data()), 11), kUlvraErrUnexpectedStatus);
    // The last band holds the two rows left.
    ASSERT_EQ(reader.ReadRows(reinterpret_cast<char*>(rows.data()), 12), 0);
    EXPECT_EQ(rows[0], Bgra(5, 5, 5, 0));
    EXPECT_EQ(rows[3], Bgra(6, 6, 6, 0));
    EXPECT_TRUE(reader.IsDone());
    EXPECT_EQ(reader.ReadRows(reinterpret_cast<char*>(rows.data()), 12), kUlvraErrUnexpectedStatus);
}

TEST_F(PhotoShop, PackBitsRowsDecode)
{
    PsdSpec s;
    s.mode = 1;
    s.channels = 1;
    s.width = 5;
    s.height = 1;
    CImPhotoShopFile reader(CFileSp(Write(BuildPsd(s)).c_str()), 1);
    ASSERT_EQ(reader.ParseFile(0), 0);
    struct Case {
        const char* name;
        Bytes packed;
        long result;
        Bytes row;
    } const cases[] = {
        {"literal then run", {1, 7, 8, 0xFE, 9}, 0, {7, 8, 9, 9, 9}},
        {"-128 repeats 129 times, cut at the row", {0x80, 4}, 0, {4, 4, 4, 4, 4}},
        {"literal past the row's end is cut", {9, 1, 2, 3, 4, 5}, 0, {1, 2, 3, 4, 5}},
        {"bytes end early: the rest is 0", {0, 6}, 0, {6, 0, 0, 0, 0}},
        {"literal past the count", {3, 1, 2}, kUlvraErrUnexpectedStatus, {0, 0, 0, 0, 0}},
        {"run without its byte", {0, 1, 0xFF}, kUlvraErrUnexpectedStatus, {1, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        Bytes row(5, 0xEE);
        EXPECT_EQ(reader.DecodePackBitsRow(c.packed.data(), row.data(), uint16_t(c.packed.size())), c.result)
            << c.name;
        EXPECT_EQ(row, c.row) << c.name;
    }
    Bytes row(5);
    const unsigned char one = 0;
    EXPECT_EQ(reader.DecodePackBitsRow(&one, row.data(), 0), kUlvraErrUnexpectedStatus);
    EXPECT_EQ(reader.DecodePackBitsRow(nullptr, row.data(), 1), kUlvraErrUnexpectedStatus);
}

Bytes Encode(const Bytes& row)
{
    Bytes out(2 * row.size() + 2, 0xEE);
    const unsigned char* source = row.data();
    unsigned char* end = out.data();
    EXPECT_EQ(PackBitsEncodeRow(&source, &end, short(row.size())), 0);
    out.resize(size_t(end - out.data()));
    return out;
}

std::vector<int> Headers(const Bytes& packed)
{
    std::vector<int> headers;
    for (size_t i = 0; i < packed.size();) {
        const int h = int8_t(packed[i]);
        headers.push_back(h);
        i += h < 0 ? 2 : size_t(h) + 2;
    }
    return headers;
}

TEST_F(PhotoShop, PackBitsEncoderRunsAndLiterals)
{
    Bytes distinct130(130);
    for (size_t i = 0; i < distinct130.size(); ++i)
        distinct130[i] = uint8_t(i);
    struct Case {
        const char* name;
        Bytes row;
        std::vector<int> headers;
    } const cases[] = {
        {"300 equal bytes", Bytes(300, 7), {-127, -127, -43}},
        {"130 distinct bytes", distinct130, {127, 1}},
        {"one byte", {5}, {0}},
        {"two equal bytes stay literal", {5, 5}, {1}},
        {"a run of three between literals", {1, 2, 3, 3, 3, 4, 5}, {1, -2, 1}},
        {"the last three bytes go with the literals", {1, 2, 2, 2, 9, 8, 7}, {0, -2, 2}},
    };
    for (const auto& c : cases) {
        Bytes packed = Encode(c.row);
        EXPECT_EQ(Headers(packed), c.headers) << c.name;
    }
    // Any row decodes back to itself and stays within 2 x its length.
    std::mt19937 random(7);
    PsdSpec s;
    s.width = 400;
    CImPhotoShopFile reader(CFileSp(Write(BuildPsd(s)).c_str()), 1);
    ASSERT_EQ(reader.ParseFile(0), 0);
    for (int trial = 0; trial < 200; ++trial) {
        Bytes row(400);
        for (auto& b : row)
            b = uint8_t(random() % (trial % 4 + 2));
        Bytes packed = Encode(row);
        EXPECT_LE(packed.size(), row.size() + (row.size() + 127) / 128);
        Bytes back(400);
        ASSERT_EQ(reader.DecodePackBitsRow(packed.data(), back.data(), uint16_t(packed.size())), 0);
        EXPECT_EQ(back, row) << trial;
    }
    // The length is a signed 16-bit value: nothing else is encoded.
    Bytes out(4);
    const unsigned char* source = out.data();
    unsigned char* end = out.data();
    EXPECT_EQ(PackBitsEncodeRow(&source, &end, 0), kUlvraErrInvalidParameter);
    EXPECT_EQ(PackBitsEncodeRow(&source, &end, short(-1)), kUlvraErrInvalidParameter);
    EXPECT_EQ(end, out.data());
}

TEST_F(PhotoShop, MalformedFilesAreRefused)
{
    const std::map<std::string, long> expected = {
        {"bitmap_two_channels.psd", kUlvraErrInvalidFormat},
        {"channels_0.psd", kUlvraErrInvalidFormat},
        {"channels_33.psd", kUlvraErrInvalidFormat},
        {"colour_mode_cmyk.psd", kUlvraErrInvalidFormat},
        {"compression_zip.psd", kUlvraErrInvalidFormat},
        {"depth_32.psd", kUlvraErrInvalidFormat},  // float samples
        {"indexed_depth_16.psd", kUlvraErrInvalidFormat},  // a colour table has 256 entries
        {"header_truncated.psd", kUlvraErrIO},
        {"height_40000.psd", kUlvraErrInvalidFormat},
        {"indexed_colour_data_500.psd", kUlvraErrInvalidFormat},
        {"layer_length_past_end.psd", kUlvraErrIO},
        {"raw_pixels_truncated.psd", kUlvraErrIO},
        {"resource_size_wraps.psd", 0},  // the walk ends at the block's end; the picture reads
        {"resources_length_past_end.psd", kUlvraErrIO},
        {"rgb_two_channels.psd", kUlvraErrInvalidFormat},
        {"rle_count_larger_than_row.psd", 0},  // the bytes past a full row are never read
        {"rle_count_past_end_of_file.psd", kUlvraErrIO},
        {"rle_count_table_truncated.psd", kUlvraErrIO},
        {"rle_count_zero.psd", kUlvraErrUnexpectedStatus},
        {"rle_literal_past_count.psd", kUlvraErrUnexpectedStatus},
        {"signature_8bpx.psd", kUlvraErrInvalidFormat},
        {"version_2.psd", kUlvraErrInvalidFormat},
        {"width_0.psd", kUlvraErrInvalidFormat},
    };
    size_t seen = 0;
    for (const auto& file : std::filesystem::directory_iterator(InputDir("psd") / "malformed")) {
        const std::string name = file.path().filename().string();
        auto it = expected.find(name);
        ASSERT_NE(it, expected.end()) << name << " has no expected result";
        ReadOutcome out = ReadWholePicture(NewPhotoShopReader, file.path().string());
        EXPECT_EQ(out.parse ? out.parse : out.read, it->second) << name;
        ++seen;
    }
    EXPECT_EQ(seen, expected.size());
}

// The fuzzer's seeds reach the reader's rows: each one decodes whole.
TEST_F(PhotoShop, CorpusSeedsDecode)
{
    const auto corpus = InputDir("psd").parent_path().parent_path().parent_path() / "fuzz" / "corpus" / "psd";
    size_t seeds = 0;
    for (const auto& file : std::filesystem::directory_iterator(corpus)) {
        if (file.path().extension() != ".psd")
            continue;
        ReadOutcome out = ReadWholePicture(NewPhotoShopReader, file.path().string(), 16);
        EXPECT_EQ(out.parse, 0) << file.path();
        EXPECT_EQ(out.read, 0) << file.path();
        EXPECT_EQ(out.pixels.size(), size_t(out.width * out.height)) << file.path();
        ++seeds;
    }
    EXPECT_GE(seeds, 8u);
}

// ---- the writer ---------------------------------------------------------------------

struct Written {
    long begin = -1;
    long rows = -1;
    long finish = -1;
    Bytes bytes;
};

uint32_t WriterPixel(long x, long y) { return Bgra(uint8_t(x * 3), uint8_t(y * 5), x < 40 ? 9 : uint8_t(x + y), 200); }

// Every row once per channel, as the front hands them.
Written WritePsd(const std::string& path, long option, long w, long h, bool alpha, float hdpi, float vdpi)
{
    Written out;
    CExPhotoShopFile writer(CFileSp(path.c_str()), option);
    out.begin = writer.Begin(w, h, alpha ? 1 : 0, hdpi, vdpi);
    if (out.begin)
        return out;
    std::vector<uint32_t> row(static_cast<size_t>(w), 0u);
    out.rows = 0;
    for (long p = 0; p < writer.PassCount() && !out.rows; ++p) {
        writer.SetPassIndex(p);
        writer.SetRowCounter(0);
        for (long y = 0; y < h && !out.rows; ++y) {
            for (long x = 0; x < w; ++x)
                row[size_t(x)] = WriterPixel(x, y);
            out.rows = writer.WriteRow(reinterpret_cast<char*>(row.data()));
        }
    }
    out.finish = writer.Finish();
    writer.Close();
    out.bytes = ReadBytes(path);
    return out;
}

TEST_F(PhotoShop, WriterLaysOutHeaderResourceAndRows)
{
    struct Case {
        const char* name;
        long option;
        bool alpha;
    } const cases[] = {{"raw", 1, false}, {"raw with alpha", 0, true}, {"PackBits", 2, false},
                       {"PackBits with alpha", 2, true}};
    const long w = 100, h = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(std::string("w") + std::to_string(&c - cases) + ".psd");
        Written out = WritePsd(path, c.option, w, h, c.alpha, 144.0f, 72.5f);
        ASSERT_EQ(out.begin, 0);
        ASSERT_EQ(out.rows, 0);
        ASSERT_EQ(out.finish, 0);
        const Bytes& b = out.bytes;
        const uint32_t C = c.alpha ? 4 : 3;
        const bool packed = c.option == 2;
        ASSERT_GE(b.size(), 68u);
        EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "8BPS");
        struct Field {
            size_t at;
            int width;
            uint32_t value;
        } const fields[] = {
            {4, 2, 1},        {6, 4, 0},          {10, 2, 0},          {12, 2, C},        {14, 4, uint32_t(h)},
            {18, 4, uint32_t(w)}, {22, 2, 8},     {24, 2, 3},          {26, 4, 0},        {30, 4, 28},
            {34, 4, 0x3842494D}, {38, 2, 1005},  {40, 2, 0},          {42, 4, 16},       {46, 4, 144u << 16},
            {50, 2, 1},       {52, 2, 1},         {54, 4, (72u << 16) | 0x8000}, {58, 2, 1}, {60, 2, 1},
            {62, 4, 0},       {66, 2, packed ? 1u : 0u},
        };
        for (const auto& f : fields)
            EXPECT_EQ(f.width == 2 ? GetBE16(b, f.at) : GetBE32(b, f.at), f.value) << "offset " << f.at;
        // The rows, channel by channel (red, green, blue, alpha), top to bottom.
        Bytes rows;
        for (uint32_t k = 0; k < C; ++k)
            for (long y = 0; y < h; ++y) {
                Bytes row;
                for (long x = 0; x < w; ++x)
                    row.push_back(uint8_t(WriterPixel(x, y) >> (k == 3 ? 24 : 16 - 8 * k)));
                rows.insert(rows.end(), row.begin(), row.end());
            }
        if (!packed) {
            EXPECT_EQ(Bytes(b.begin() + 68, b.end()), rows);
            continue;
        }
        // The count table of C x H entries at 68, the rows after it; each
        // row is the encoder's.
        size_t at = 68 + 2 * C * size_t(h);
        for (uint32_t i = 0; i < C * uint32_t(h); ++i) {
            Bytes row(rows.begin() + long(i * w), rows.begin() + long((i + 1) * w));
            Bytes expectedRow = Encode(row);
            ASSERT_EQ(GetBE16(b, 68 + 2 * i), expectedRow.size()) << "row " << i;
            EXPECT_EQ(Bytes(b.begin() + long(at), b.begin() + long(at + expectedRow.size())), expectedRow) << i;
            at += expectedRow.size();
        }
        EXPECT_EQ(at, b.size());
        if (!c.alpha) {
            EXPECT_EQ(68 + 2 * C * size_t(h), 128u) << "the first compressed row starts at 128";
        }
    }
}

TEST_F(PhotoShop, WrittenFilesReadBackHereAndByThePeer)
{
    const long w = 70, h = 9;
    for (long option : {1L, 2L})
        for (bool alpha : {false, true}) {
            SCOPED_TRACE(std::to_string(option) + (alpha ? " alpha" : ""));
            const std::string path = dir.File("back" + std::to_string(option) + (alpha ? "a" : "") + ".psd");
            ASSERT_EQ(WritePsd(path, option, w, h, alpha, 300.0f, 300.0f).finish, 0);
            ReadOutcome out = ReadWholePicture(NewPhotoShopReader, path, 4);
            ASSERT_EQ(out.parse, 0);
            ASSERT_EQ(out.read, 0);
            for (long y = 0; y < h; ++y)
                for (long x = 0; x < w; ++x)
                    ASSERT_EQ(out.At(x, y), alpha ? WriterPixel(x, y) : (WriterPixel(x, y) & 0xFFFFFF)) << x << "," << y;
            if (!HaveTool("convert"))
                continue;
            int status = 0;
            std::string rgba = RunTool("convert '" + path + "[0]' -depth 8 rgba:-", status);
            ASSERT_EQ(status, 0);
            ASSERT_EQ(rgba.size(), size_t(w * h * 4));
            for (long i = 0; i < w * h; ++i) {
                const uint32_t p = WriterPixel(i % w, i / w);
                EXPECT_EQ(uint8_t(rgba[size_t(4 * i)]), uint8_t(p >> 16)) << i;
                EXPECT_EQ(uint8_t(rgba[size_t(4 * i + 1)]), uint8_t(p >> 8)) << i;
                EXPECT_EQ(uint8_t(rgba[size_t(4 * i + 2)]), uint8_t(p)) << i;
            }
            // The peer takes a fourth channel without a layer section as
            // a spare channel, not as transparency: only colours compare.
            std::string density = RunTool("identify -format '%x %y' '" + path + "[0]'", status);
            EXPECT_NE(density.find("300"), std::string::npos) << density;
        }
}

TEST_F(PhotoShop, WriterRefusesWhatTheFormatCannotHold)
{
    struct Case {
        const char* name;
        long option;
        long width, height;
        long result;
    } const cases[] = {
        {"PackBits rows of 32768 bytes", 2, 32768, 1, kUlvraErrInvalidParameter},
        {"PackBits rows of 32767 bytes", 2, 32767, 1, 0},
        {"raw rows are not encoded", 1, 32768, 1, 0},
        {"no width", 1, 0, 1, kUlvraErrInvalidParameter},
        {"no height", 2, 5, 0, kUlvraErrInvalidParameter},
    };
    for (const auto& c : cases) {
        const std::string path = dir.File(std::string("limit") + std::to_string(&c - cases) + ".psd");
        CExPhotoShopFile writer(CFileSp(path.c_str()), c.option);
        EXPECT_EQ(writer.Begin(c.width, c.height, 0, 72, 72), c.result) << c.name;
        EXPECT_EQ(std::filesystem::exists(path), c.result == 0) << c.name << ": nothing is made for a refusal";
    }
    CExPhotoShopFile writer(CFileSp(dir.File("rows.psd").c_str()), 2);
    ASSERT_EQ(writer.Begin(4, 1, 0, 72, 72), 0);
    std::vector<uint32_t> row(4, 0x01020304);
    EXPECT_EQ(writer.WriteRow(reinterpret_cast<char*>(row.data())), 0);
    EXPECT_EQ(writer.WriteRow(reinterpret_cast<char*>(row.data())), kUlvraErrUnexpectedStatus) << "past the height";
    EXPECT_EQ(writer.WriteRow(nullptr), kUlvraErrUnexpectedStatus);
}

// Pictures ImageMagick writes, in every mode it writes, raw and RLE.
TEST_F(PhotoShop, PeerPicturesReadAsThePeerReadsThem)
{
    if (!HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    const int w = 13, h = 5;
    Bytes rgb;
    for (int i = 0; i < w * h; ++i)
        rgb.insert(rgb.end(), {uint8_t(i < 20 ? 200 : i * 7), uint8_t(i < 20 ? 10 : i * 3), uint8_t(i * 11)});
    std::string raw = dir.File("source.rgb");
    WriteBytes(raw, rgb);
    struct Form {
        const char* options;
        long mode;
        bool alpha;
        // This peer refuses its own indexed files, and takes the colours
        // it stored beside transparency as blended with white on reading:
        // then the source is what the file holds.
        bool coloursFromPeer;
    } const forms[] = {
        {"-compress none", 3, false, true},
        {"-compress RLE", 3, false, true},
        {"-type grayscale -compress none", 1, false, true},
        {"-type grayscale -compress RLE", 1, false, true},
        {"-type palette -compress none", 2, false, false},
        {"-type palette -compress RLE", 2, false, false},
        {"-threshold 50% -type bilevel -depth 1 -compress none", 0, false, true},
        {"-threshold 50% -type bilevel -depth 1 -compress RLE", 0, false, true},
        {"-alpha set -channel A -evaluate set 50% +channel -compress RLE", 3, true, false},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.options);
        std::string theirs = dir.File("theirs.psd");
        std::filesystem::remove(theirs);
        int status = 0;
        RunTool("convert -size 13x5 -depth 8 'rgb:" + raw + "' " + f.options + " -density 120 -depth " +
                    (f.mode == 0 ? "1" : "8") + " '" + theirs + "'",
                status);
        ASSERT_EQ(status, 0);
        std::string rgba;
        if (f.coloursFromPeer || f.alpha) {
            rgba = RunTool("convert '" + theirs + "[0]' -depth 8 rgba:-", status);
            ASSERT_EQ(status, 0);
        }
        if (!f.coloursFromPeer) {
            rgba.resize(size_t(w * h * 4));
            for (size_t i = 0; i < size_t(w * h); ++i)
                std::memcpy(&rgba[4 * i], &rgb[3 * i], 3);
        }
        ASSERT_EQ(rgba.size(), size_t(w * h * 4));
        CImPhotoShopFile reader(CFileSp(theirs.c_str()), 0);
        ASSERT_EQ(reader.ParseFile(1), 0);
        EXPECT_EQ(reader.ColourMode(), f.mode);
        EXPECT_NEAR(reader.GetHDPI(), 120.0f, 0.01f);
        ReadOutcome out = ReadWholePicture(NewPhotoShopReader, theirs);
        ASSERT_EQ(out.parse, 0);
        ASSERT_EQ(out.read, 0);
        for (int i = 0; i < w * h; ++i) {
            const uint32_t p = out.pixels[size_t(i)];
            EXPECT_EQ(uint8_t(p >> 16), uint8_t(rgba[size_t(4 * i)])) << "pixel " << i;
            EXPECT_EQ(uint8_t(p >> 8), uint8_t(rgba[size_t(4 * i + 1)])) << "pixel " << i;
            EXPECT_EQ(uint8_t(p), uint8_t(rgba[size_t(4 * i + 2)])) << "pixel " << i;
            if (f.alpha) {
                EXPECT_EQ(uint8_t(p >> 24), uint8_t(rgba[size_t(4 * i + 3)])) << "pixel " << i;
            }
        }
    }
}

}  // namespace

#include "links/CImLink.h"
#include "frame/OmbrixFileLayer.h"
#include "links/OmbrixThumbCache.h"

#include "OmbrixTestHost.h"
#include "PSHostFixture.h"
#include "JpegReference.h"
#include "JpegTestHelpers.h"
#include "TestAppl.h"
#include "TestSupport.h"

#include "formats/CImImageFile.h"

#include <foundation/CSpoolSys.h>
#include <foundation/UlvraErrors.h>
#include <foundation/UlvraSys.h>
#include <imaging/CImage.h>
#include <tresk/CMrImage.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace orvane::test;

namespace {

class ThumbAppl : public TestAppl {
public:
    ThumbAppl() : TestAppl(CApplParms("thumbs", 16ul << 20, 16ul << 20, 64ul << 20))
    {
        env = new CDiscardEnv();
        discardEnv = env;
        // Multi-resolution pictures from plug-in modules live there too.
        spoolEnv = env;
    }
    ~ThumbAppl() override
    {
        spoolEnv = nullptr;
        discardEnv = nullptr;
        delete env;
    }
    CDiscardEnv* env;
};

uint32_t LE32(const std::vector<unsigned char>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

void PutLE32(std::vector<unsigned char>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

std::vector<uint32_t> Pixels(CImage* image)
{
    CImNavigator navigator(image);
    std::vector<uint32_t> out;
    for (unsigned long y = 0; y < navigator.TotalY(); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(navigator.B_() + y * navigator.BytesPerRow());
        out.insert(out.end(), row, row + navigator.TotalX());
    }
    return out;
}

class ThumbCacheTest : public testing::Test {
protected:
    void SetUp() override
    {
        UlvraSysInitialize_(0, 1);
        appl = std::make_unique<ThumbAppl>();
        host.InstallDataFile();
        CImLink::Initialize();
        shots = host.Root() / "shots";
        fs::create_directories(shots);
        picture = Write(shots / "harbour.jpg", 200, 150);
    }
    void TearDown() override
    {
        ResetThumbnailCache();
        thumb.reset();
        // The plug-in table lives in the application's spool environment.
        TerminatePSHost();
        appl.reset();
        UlvraSysTerminate_(0);
    }
    std::string Write(const fs::path& path, long w, long h, float dpi = 72)
    {
        EXPECT_EQ(WriteJpeg(path.string(), MakePattern(w, h), 3, dpi, dpi), 0);
        return path.string();
    }
    fs::path Cache() const { return host.App() / "keloos" / "cache"; }
    // The thumbnail of a file link: the result, and the image kept.
    long Thumb(const std::string& path, long size, unsigned char render, unsigned char needUpToDate = 1,
               unsigned char needSize = 1, unsigned char needOnline = 0, CImLink* useLink = nullptr)
    {
        CImLink local;
        CImLink& link = useLink ? *useLink : local;
        if (!useLink)
            link.SetFileSpec(CFileSp(path.c_str()));
        CImage* image = nullptr;
        upToDate = sizeMatches = 9;
        long r = link.Thumbnail(image, size, needOnline, needUpToDate, needSize, &upToDate, &sizeMatches, render);
        status = link.OnlineStatus();
        thumb.reset(image);
        return r;
    }
    long Width() const { return thumb ? long(thumb->Width()) : 0; }
    long Height() const { return thumb ? long(thumb->Height()) : 0; }

    CTestOmbrixHost host;
    std::unique_ptr<ThumbAppl> appl;
    fs::path shots;
    std::string picture;
    std::unique_ptr<CImage> thumb;
    unsigned char upToDate = 9, sizeMatches = 9;
    eOnlineStatus status = kOnlineUndetermined;
};

TEST_F(ThumbCacheTest, ARenderedThumbnailIsStoredAsRawRowsAndReadBack)
{
    CImLink link;
    link.SetFileSpec(CFileSp(picture.c_str()));
    EXPECT_EQ(Thumb(picture, 100, 0, 1, 1, 0, &link), 1);  // nothing cached yet
    EXPECT_EQ(status, kOnlineUndetermined);
    ASSERT_EQ(Thumb(picture, 100, 1, 1, 1, 0, &link), 0);
    EXPECT_EQ(Width(), 100);
    EXPECT_EQ(Height(), 75);
    EXPECT_EQ(link.Width(), 200);  // rendering refreshed the link's information
    EXPECT_EQ(link.TypeCode(), 0x4A504547);
    EXPECT_TRUE(link.IsLinked());
    const std::vector<uint32_t> rendered = Pixels(thumb.get());

    const auto rcs = ReadBytes(Cache() / "shots.rcs");
    const auto pxl = ReadBytes(Cache() / "shots.pxl");
    ASSERT_EQ(rcs.size(), 1000u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rcs.data())), shots.string() + "/");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&rcs[512 + 8])), picture);
    EXPECT_EQ(LE32(rcs, 784), 1u);  // slots
    EXPECT_EQ(LE32(rcs, 788), 1u);  // counter
    EXPECT_EQ(LE32(rcs, 792) | LE32(rcs, 796), 0u);
    const size_t e = 800;
    EXPECT_EQ(rcs[e], 1);
    EXPECT_EQ(rcs[e + 1], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&rcs[e + 8])), "harbour.jpg");
    unsigned long modified = 0;
    ASSERT_EQ(GetFSSpecModDosTime(SpecOf(picture), modified), 0);
    EXPECT_EQ(LE32(rcs, e + 140), uint32_t(modified));
    EXPECT_EQ(LE32(rcs, e + 156), uint32_t(fs::file_size(picture)));
    const uint32_t fields[] = {100, 75, 32, 100, 75, 4, 400, 0, 30000};
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(LE32(rcs, e + 164 + 4 * i), fields[i]) << i;
    ASSERT_EQ(pxl.size(), 30000u);
    EXPECT_EQ(std::memcmp(pxl.data(), rendered.data(), pxl.size()), 0);

    ResetThumbnailCache();  // read from disk, not from the copy held
    ASSERT_EQ(Thumb(picture, 100, 0), 0);
    EXPECT_EQ(Pixels(thumb.get()), rendered);
    EXPECT_EQ(upToDate, 1);
    EXPECT_EQ(sizeMatches, 1);
    EXPECT_EQ(status, kOnlineReachable);
}

// A large JPEG is decoded at a quarter of its size for the box of four
// times the thumbnail: the thumbnail stays within a few levels of the one a
// full decode sampled to the box and resampled gives, and is stored as any
// other.
TEST_F(ThumbCacheTest, AThumbnailDecodedAtAReducedScaleLooksAsOneFromTheFullPicture)
{
    // Smooth light with fine texture, as in photographs. (Across a hard edge
    // the two differ more: the reduced decode averages every row of a block
    // where the full-size sampling takes one row in four.)
    Picture photo{1600, 1200, std::vector<uint32_t>(1600 * 1200)};
    for (long y = 0; y < 1200; ++y)
        for (long x = 0; x < 1600; ++x) {
            uint32_t r = uint32_t(x * 255 / 1599), g = uint32_t(y * 255 / 1199);
            uint32_t b = uint32_t(128 + 90 * std::sin(x * 0.013) * std::cos(y * 0.011));
            photo.At(x, y) = (0xFF000000u | r << 16 | g << 8 | b) ^ (uint32_t(x * 2654435761u ^ y * 40503u) & 0x00070707u);
        }
    const std::string path = (shots / "quay.jpg").string();
    ASSERT_EQ(WriteJpeg(path, photo, 3), 0);
    ASSERT_EQ(Thumb(path, 100, 1), 0);
    ASSERT_EQ(Width(), 100);
    ASSERT_EQ(Height(), 75);
    const std::vector<uint32_t> rendered = Pixels(thumb.get());

    const Picture box = SampleRows(ReferenceJpeg(path), 400, 300);
    std::unique_ptr<CImage> boxImage(NewOmbrixDiscardImage(400, 300));
    std::unique_ptr<CImage> expected(NewOmbrixDiscardImage(100, 75));
    ASSERT_TRUE(boxImage && expected);
    {
        CImNavigator nav(boxImage.get(), nullptr, 1, 0, nullptr);
        for (long y = 0; y < 300; ++y)
            std::memcpy(nav.B_() + y * long(nav.BytesPerRow()), &box.pixels[size_t(y * 400)], 400 * 4);
    }
    ASSERT_TRUE(expected->Resample(boxImage.get(), CImage::kBilinear));
    const std::vector<uint32_t> full = Pixels(expected.get());
    int worst = 0;
    long total = 0;
    for (size_t i = 0; i < rendered.size(); ++i) {
        ASSERT_EQ(rendered[i] >> 24, 0u) << i;  // the alpha of a JPEG's rows, as before
        for (int shift : {0, 8, 16}) {
            int d = std::abs(Channel(rendered[i], shift) - Channel(full[i], shift));
            worst = std::max(worst, d);
            total += d;
        }
    }
    EXPECT_LE(worst, 6);
    EXPECT_LE(double(total) / double(rendered.size() * 3), 1.5);

    const auto rcs = ReadBytes(Cache() / "shots.rcs");
    const auto pxl = ReadBytes(Cache() / "shots.pxl");
    ASSERT_EQ(rcs.size(), 1000u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&rcs[800 + 8])), "quay.jpg");
    const uint32_t fields[] = {100, 75, 32, 100, 75, 4, 400, 0, 30000};
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(LE32(rcs, 800 + 164 + 4 * i), fields[i]) << i;
    ASSERT_EQ(pxl.size(), 30000u);
    EXPECT_EQ(std::memcmp(pxl.data(), rendered.data(), pxl.size()), 0);
}

TEST_F(ThumbCacheTest, AStoredThumbnailServesSizesWithinFivePixels)
{
    ASSERT_EQ(Thumb(picture, 100, 1), 0);  // 100 x 75
    const struct {
        long size;
        bool matches;
    } cases[] = {{100, true}, {104, true}, {96, true}, {105, false}, {95, false},
                 {79, true} /* the height */, {71, true}, {80, false}, {70, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(Thumb(picture, c.size, 0), c.matches ? 0 : 1) << c.size;
        EXPECT_EQ(sizeMatches, c.matches ? 1 : 0) << c.size;
        EXPECT_EQ(Thumb(picture, c.size, 0, 1, 0), 0) << c.size;  // the size not needed
        EXPECT_EQ(Width(), 100) << c.size;
    }
    // Beyond the tolerance, rendering makes one of the new size.
    ASSERT_EQ(Thumb(picture, 160, 1), 0);
    EXPECT_EQ(Width(), 160);
    EXPECT_EQ(Thumb(picture, 100, 0), 1);
}

TEST_F(ThumbCacheTest, AChangedPictureIsStaleExceptInTheInstallationsFolders)
{
    ASSERT_EQ(Thumb(picture, 100, 1), 0);
    fs::last_write_time(picture, fs::last_write_time(picture) - std::chrono::hours(30));
    EXPECT_EQ(Thumb(picture, 100, 0), 1);
    EXPECT_EQ(upToDate, 0);
    EXPECT_EQ(Thumb(picture, 100, 0, 0), 0);  // up to date not needed
    EXPECT_EQ(upToDate, 0);
    ASSERT_EQ(Thumb(picture, 100, 1), 0);  // rendered again and stored over
    EXPECT_EQ(upToDate, 0);                // what the lookup found
    EXPECT_EQ(Thumb(picture, 100, 0), 0);

    fs::create_directories(host.App() / "images");
    const std::string own = Write(host.App() / "images" / "sample.jpg", 40, 30);
    ASSERT_EQ(Thumb(own, 40, 1), 0);
    fs::last_write_time(own, fs::last_write_time(own) - std::chrono::hours(30));
    EXPECT_EQ(Thumb(own, 40, 0), 0);
    EXPECT_EQ(upToDate, 1);
}

TEST_F(ThumbCacheTest, AMissingPictureStillGivesItsCachedThumbnailUnlessOnlineIsNeeded)
{
    ASSERT_EQ(Thumb(picture, 100, 1), 0);
    fs::remove(picture);
    EXPECT_EQ(Thumb(picture, 100, 1), 0);
    EXPECT_EQ(status, kOnlineNotReachable);
    EXPECT_EQ(upToDate, 1);  // its time cannot be read
    EXPECT_EQ(Thumb(picture, 100, 1, 1, 1, 1), 1);
    EXPECT_EQ(Thumb((shots / "never.jpg").string(), 100, 1), 1);  // no entry, no file
}

TEST_F(ThumbCacheTest, FoldersOfOneNameGetCataloguesOfTheirOwnAndNamesIgnoreCase)
{
    const fs::path other = host.Root() / "second" / "shots";
    fs::create_directories(other);
    const std::string second = Write(other / "Pier.JPG", 120, 60);
    ASSERT_EQ(Thumb(picture, 100, 1), 0);
    ASSERT_EQ(Thumb(second, 100, 1), 0);
    EXPECT_TRUE(fs::exists(Cache() / "shots.rcs"));
    EXPECT_TRUE(fs::exists(Cache() / "shots001.rcs"));
    EXPECT_TRUE(fs::exists(Cache() / "shots001.pxl"));

    ResetThumbnailCache();
    ASSERT_EQ(Thumb(second, 100, 0), 0);  // found by its header among the catalogues
    EXPECT_EQ(Height(), 50);
    ASSERT_EQ(Thumb(picture, 100, 0), 0);
    EXPECT_EQ(Height(), 75);
    // The key is the file name, case ignored; a name that is not there
    // cannot have its time read, so the entry counts as up to date.
    ASSERT_EQ(Thumb((other / "pier.jpg").string(), 100, 0), 0);
    EXPECT_EQ(Height(), 50);
}

TEST_F(ThumbCacheTest, StoringAgainKeepsOneEntryAndAppendsABlock)
{
    ASSERT_EQ(Thumb(picture, 100, 1), 0);
    ASSERT_EQ(StoreThumbnail(thumb.get(), SpecOf(picture)), 0);
    const auto rcs = ReadBytes(Cache() / "shots.rcs");
    EXPECT_EQ(rcs.size(), 1000u);
    EXPECT_EQ(LE32(rcs, 784), 1u);
    EXPECT_EQ(LE32(rcs, 788), 1u);
    EXPECT_EQ(LE32(rcs, 800 + 192), 30000u);  // the second block
    EXPECT_EQ(fs::file_size(Cache() / "shots.pxl"), 60000u);
    EXPECT_EQ(StoreThumbnail(nullptr, SpecOf(picture)), kUlvraErrUnexpectedStatus);
}

TEST_F(ThumbCacheTest, LinksThatCannotHaveAThumbnailGiveNone)
{
    CImLink twain;
    twain.SetTwainSpec();
    CImage* image = nullptr;
    EXPECT_EQ(twain.Thumbnail(image, 100, 0, 0, 0, nullptr, nullptr, 1), 1);
    EXPECT_EQ(image, nullptr);
    CImLink unreadable;
    const std::string junk = (shots / "junk.jpg").string();
    WriteBytes(junk, {1, 2, 3});
    unreadable.SetFileSpec(CFileSp(junk.c_str()));
    EXPECT_NE(unreadable.Thumbnail(image, 100, 0, 0, 0, nullptr, nullptr, 1), 0);
    EXPECT_EQ(image, nullptr);
    EXPECT_FALSE(fs::exists(Cache() / "shots.rcs"));
}

TEST_F(ThumbCacheTest, APictureWithoutResolutionLeavesTheLinksAtZero)
{
    const std::string bare = Write(shots / "bare.jpg", 64, 64, 0);
    CImLink link;
    link.SetFileSpec(CFileSp(bare.c_str()));
    ASSERT_EQ(Thumb(bare, 32, 1, 1, 1, 0, &link), 0);
    EXPECT_EQ(link.HorizontalDPI(), 0.0f);
    EXPECT_EQ(link.VerticalDPI(), 0.0f);
}

// Each fault is written into the files of a cache that held one good
// thumbnail: the lookup misses without trusting them, and the next
// rendering rebuilds what it needs.
TEST_F(ThumbCacheTest, DamagedCatalogueAndPixelFilesAreMissesAndAreRebuilt)
{
    using Bytes = std::vector<unsigned char>;
    const struct {
        const char* fault;
        std::function<void(Bytes& rcs, Bytes& pxl)> damage;
    } cases[] = {
        {"catalogue shorter than its header", [](Bytes& r, Bytes&) { r.resize(500); }},
        {"empty catalogue", [](Bytes& r, Bytes&) { r.clear(); }},
        {"more slots than the file holds", [](Bytes& r, Bytes&) { PutLE32(r, 784, 1000); }},
        {"one slot more than the file holds", [](Bytes& r, Bytes&) { PutLE32(r, 784, 2); }},
        {"slot count at its maximum", [](Bytes& r, Bytes&) { PutLE32(r, 784, 0xFFFFFFFFu); }},
        {"length beyond stride x height", [](Bytes& r, Bytes&) { PutLE32(r, 996, 0x7FFFFFFFu); }},
        {"stride of another width", [](Bytes& r, Bytes&) { PutLE32(r, 988, 396); }},
        {"huge size with a matching stride",
         [](Bytes& r, Bytes&) {
             PutLE32(r, 964, 100000);
             PutLE32(r, 988, 400000);
             PutLE32(r, 996, 400000u * 75);
         }},
        {"negative height", [](Bytes& r, Bytes&) { PutLE32(r, 968, 0xFFFFFFB5u); }},
        {"three bytes a pixel", [](Bytes& r, Bytes&) { PutLE32(r, 984, 3); }},
        {"offset past the pixel file", [](Bytes& r, Bytes&) { PutLE32(r, 992, 0x40000000u); }},
        {"name without its terminator", [](Bytes& r, Bytes&) { std::memset(&r[808], 'x', 128); }},
        {"header naming another folder",
         [](Bytes& r, Bytes&) { std::memcpy(&r[512 + 8], "/elsewhere/a.jpg", 17); }},
        {"truncated pixel file", [](Bytes&, Bytes& p) { p.resize(p.size() / 2); }},
        {"empty pixel file", [](Bytes&, Bytes& p) { p.clear(); }},
    };
    for (const auto& c : cases) {
        fs::remove_all(Cache());
        ResetThumbnailCache();
        ASSERT_EQ(Thumb(picture, 100, 1), 0) << c.fault;
        Bytes rcs = ReadBytes(Cache() / "shots.rcs"), pxl = ReadBytes(Cache() / "shots.pxl");
        c.damage(rcs, pxl);
        WriteBytes(Cache() / "shots.rcs", rcs);
        WriteBytes(Cache() / "shots.pxl", pxl);
        ResetThumbnailCache();
        EXPECT_EQ(Thumb(picture, 100, 0), 1) << c.fault;
        EXPECT_EQ(thumb, nullptr) << c.fault;
        ASSERT_EQ(Thumb(picture, 100, 1), 0) << c.fault;
        ResetThumbnailCache();
        EXPECT_EQ(Thumb(picture, 100, 0), 0) << c.fault << ": not rebuilt";
        EXPECT_EQ(Width(), 100) << c.fault;
    }
    // A missing pixel file is a miss too.
    fs::remove(Cache() / "shots.pxl");
    ResetThumbnailCache();
    EXPECT_EQ(Thumb(picture, 100, 0), 1);
}

// Walking a folder keeps the catalogue in memory across the stores: the
// same entries and the same files as reading it afresh for every picture.
TEST_F(ThumbCacheTest, TheHeldCatalogueStaysValidAcrossStoresUntilTheLibraryStops)
{
    std::vector<std::string> names;
    for (int i = 0; i < 6; ++i)
        names.push_back(Write(shots / std::string("p").append(std::to_string(i)).append(".jpg"), 60 + 10 * i, 40));
    auto walk = [&](bool dropBetween) {
        for (const std::string& n : names) {
            if (dropBetween)
                ResetThumbnailCache();
            EXPECT_EQ(Thumb(n, 50, 1), 0) << n;
        }
        auto rcs = ReadBytes(Cache() / "shots.rcs");
        // Stamps are times of the store: not compared.
        PutLE32(rcs, 780, 0);
        for (size_t at = 800; at + 200 <= rcs.size(); at += 200)
            PutLE32(rcs, at + 4, 0);
        return std::make_pair(rcs, ReadBytes(Cache() / "shots.pxl"));
    };
    const auto fresh = walk(true);
    fs::remove_all(Cache());
    ResetThumbnailCache();
    const auto kept = walk(false);
    EXPECT_EQ(kept.first, fresh.first);
    EXPECT_EQ(kept.second, fresh.second);
    EXPECT_EQ(LE32(kept.first, 784), 6u);

    // The held copy answers without the file ...
    fs::remove(Cache() / "shots.rcs");
    for (const std::string& n : names)
        EXPECT_EQ(Thumb(n, 50, 0), 0) << n;
    // ... until the library stops and frees it.
    CImLink::Terminate();
    EXPECT_EQ(Thumb(names[0], 50, 0), 1);
}

// While the library holds a folder's catalogue, its file may go or change
// under it (the user empties the cache, another copy of the program stores
// its own thumbnails). The next store notices: the catalogue on disk then
// holds every entry it should, each naming its own pixels, and never an
// entry that names another picture's block.
TEST_F(ThumbCacheTest, ACatalogueThatWentOrChangedUnderTheHeldCopyIsWrittenWhole)
{
    using Bytes = std::vector<unsigned char>;
    // Small blocks first, then one that covers them both.
    const std::string p1 = Write(shots / "p1.jpg", 200, 20);
    const std::string p2 = Write(shots / "p2.jpg", 150, 15);
    const std::string p3 = Write(shots / "p3.jpg", 100, 100);
    const std::string other = Write(shots / "other.jpg", 90, 30);
    std::map<std::string, std::vector<uint32_t>> rendered;
    auto store = [&](const std::string& path) {
        ASSERT_EQ(Thumb(path, 50, 1), 0) << path;
        rendered[path] = Pixels(thumb.get());
    };
    auto start = [&] {
        fs::remove_all(Cache());
        ResetThumbnailCache();
    };
    // The files as another copy of the program leaves them: one entry more.
    start();
    for (const std::string& path : {p1, p2, other})
        store(path);
    const Bytes theirRcs = ReadBytes(Cache() / "shots.rcs"), theirPxl = ReadBytes(Cache() / "shots.pxl");
    // And the catalogue of another folder of the same name, in the place of
    // this folder's.
    fs::create_directories(host.Root() / "second" / "shots");
    const std::string elsewhere = Write(host.Root() / "second" / "shots" / "pier.jpg", 120, 60);
    start();
    store(elsewhere);
    const Bytes elsewhereRcs = ReadBytes(Cache() / "shots.rcs"), elsewherePxl = ReadBytes(Cache() / "shots.pxl");

    const struct {
        const char* change;
        std::function<void()> apply;
        std::vector<std::string> found, missed;
    } cases[] = {
        {"catalogue deleted", [&] { fs::remove(Cache() / "shots.rcs"); }, {p1, p2, p3}, {}},
        {"catalogue cut inside its entries", [&] { fs::resize_file(Cache() / "shots.rcs", 900); }, {p1, p2, p3}, {}},
        {"pixel file deleted", [&] { fs::remove(Cache() / "shots.pxl"); }, {p3}, {p1, p2}},
        {"both files deleted",
         [&] {
             fs::remove(Cache() / "shots.rcs");
             fs::remove(Cache() / "shots.pxl");
         },
         {p3},
         {p1, p2}},
        {"written by another copy",
         [&] {
             WriteBytes(Cache() / "shots.rcs", theirRcs);
             WriteBytes(Cache() / "shots.pxl", theirPxl);
         },
         {p1, p2, other, p3},
         {}},
        {"now another folder's",
         [&] {
             WriteBytes(Cache() / "shots.rcs", elsewhereRcs);
             WriteBytes(Cache() / "shots.pxl", elsewherePxl);
         },
         {p3, elsewhere},
         {p1, p2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        start();
        store(p1);
        store(p2);
        c.apply();
        store(p3);  // the catalogue is still held
        ResetThumbnailCache();
        for (const std::string& path : c.found) {
            ASSERT_EQ(Thumb(path, 50, 0), 0) << path;
            EXPECT_EQ(Pixels(thumb.get()), rendered[path]) << path;
        }
        for (const std::string& path : c.missed)
            EXPECT_EQ(Thumb(path, 50, 0), 1) << path;
        const auto rcs = ReadBytes(Cache() / "shots.rcs");
        EXPECT_EQ(rcs.size(), 800u + 200u * LE32(rcs, 784));
    }
}

// A folder of many pictures: each store finds its slot through the held
// index (a name again, in another case, keeps its slot; a new one takes the
// lowest free slot, or one past the last), the entries whose pixels went
// with a cut pixel file are freed, and the files hold exactly what the
// catalogue's format always held: 800 bytes, then one 200-byte entry a slot.
TEST_F(ThumbCacheTest, AFolderOfManyPicturesKeepsItsSlotsThroughTheIndex)
{
    constexpr int kCount = 300, kKept = 100;
    constexpr long kW = 4, kH = 3, kBlock = kW * kH * 4;
    auto spec = [&](const std::string& name) { return SpecOf((shots / name).string()); };
    // Every thumbnail's pixels tell whose it is.
    auto store = [&](const std::string& name, uint32_t mark) {
        std::unique_ptr<CImage> image(NewOmbrixDiscardImage(kW, kH));
        ASSERT_NE(image, nullptr);
        {
            CImNavigator nav(image.get());
            for (long y = 0; y < kH; ++y)
                for (long x = 0; x < kW; ++x)
                    reinterpret_cast<uint32_t*>(nav.B_() + y * long(nav.BytesPerRow()))[x] = mark + uint32_t(y * kW + x);
        }
        ASSERT_EQ(StoreThumbnail(image.get(), spec(name)), 0) << name;
    };
    auto mark = [&](const std::string& name) -> long {
        CImage* image = nullptr;
        sThumbLookup found;
        if (LookUpThumbnail(spec(name), kW, 0, 0, 0, image, found) != 0)
            return -1;
        std::unique_ptr<CImage> held(image);
        return long(Pixels(held.get())[0]);
    };
    auto name = [](int i) { return "p" + std::to_string(i) + ".jpg"; };
    for (int i = 0; i < kCount; ++i)
        store(name(i), uint32_t(i) << 8);
    fs::resize_file(Cache() / "shots.pxl", kKept * kBlock);
    store("fresh0.jpg", 0x10000);  // frees the slots whose pixels went, takes the first
    store("P5.JPG", 0x20000);      // the same picture
    store("fresh1.jpg", 0x30000);
    store(name(kKept + 7), 0x40000);  // back in a free slot
    for (int i = kCount; i < kCount + 200; ++i)
        store(name(i), uint32_t(i) << 8);  // the free slots, then new ones

    const auto rcs = ReadBytes(Cache() / "shots.rcs");
    ASSERT_EQ(LE32(rcs, 784), uint32_t(kKept + 3 + 200));
    EXPECT_EQ(rcs.size(), 800u + 200u * LE32(rcs, 784));
    auto slotName = [&](uint32_t slot) { return std::string(reinterpret_cast<const char*>(&rcs[800 + 200 * slot + 8])); };
    EXPECT_EQ(slotName(5), "P5.JPG");
    EXPECT_EQ(slotName(kKept), "fresh0.jpg");
    EXPECT_EQ(slotName(kKept + 1), "fresh1.jpg");
    EXPECT_EQ(slotName(kKept + 2), name(kKept + 7));
    EXPECT_EQ(slotName(kKept + 3), name(kCount));
    EXPECT_EQ(slotName(kKept + 3 + 199), name(kCount + 199));

    // Read back afresh, every name finds its own thumbnail.
    ResetThumbnailCache();
    for (int i = 0; i < kCount + 200; ++i) {
        const long expected = i == 5 ? 0x20000 : i == kKept + 7 ? 0x40000 : (i < kKept || i >= kCount) ? i << 8 : -1;
        ASSERT_EQ(mark(name(i)), expected) << name(i);
    }
    EXPECT_EQ(mark("FRESH0.jpg"), 0x10000);
    EXPECT_EQ(mark("fresh1.jpg"), 0x30000);
}

// A picture no reader takes is read by a file-format plug-in module into a
// multi-resolution image, and reduced from that.
TEST_F(ThumbCacheTest, APictureOnlyAPluginReadsIsReducedFromItsMultiResolutionImage)
{
    InstallPSModule(host.App(), "RawFormat.8bi");
    const std::string odd = (shots / "odd.raw").string();
    WriteBytes(odd, {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'});
    CImLink link;
    link.SetFileSpec(CFileSp(odd.c_str()));
    // The module refuses it, and no other module reads the extension.
    EXPECT_EQ(Thumb(odd, 100, 1, 1, 1, 0, &link), kUlvraErrInvalidFormat);
    EXPECT_EQ(thumb, nullptr);
    WriteRawPicture(odd, 300, 200, 3);
    ASSERT_EQ(Thumb(odd, 100, 1, 1, 1, 0, &link), 0);
    EXPECT_EQ(Width(), 100);
    EXPECT_EQ(Height(), 67);
    EXPECT_EQ(link.Width(), 300);
    EXPECT_EQ(link.TypeCode(), 0x4F524157);  // 'ORAW', the module's read type
    EXPECT_EQ(link.HorizontalDPI(), 72.0f);
    EXPECT_EQ(Thumb(odd, 100, 0), 0);  // stored like any other
}

}  // namespace

// Packed-image blocks: the layout of the table and the streams, a lossless
// round trip, and blocks whose figures disagree with their bytes.
#include "document/PackedImages.h"

#include "ShowPageTestSupport.h"

#include <foundation/UlvraByteOrder.h>
#include <foundation/UlvraErrors.h>

namespace orvane::test {
namespace {

using PackedImagesTest = ShowPageTest;

uint32_t Noise(unsigned long x, unsigned long y) { return uint32_t(x * 2654435761u ^ y * 40503u) | 0x10000000u; }

struct SImages {
    std::vector<std::unique_ptr<CImage>> owned;
    CDynTable<CImage*> table{CDynParms(0, 8, 1.0f)};
    void Add(std::unique_ptr<CImage> image)
    {
        CImage* p = image.get();
        table.AddItems(&p, 1);
        owned.push_back(std::move(image));
    }
};

TEST_F(PackedImagesTest, TheTableComesFirstThenTheStreamsAndTheyExpandToTheSamePixels)
{
    SImages images;
    images.Add(Picture(10, 10, Noise));
    images.Add(Picture(20, 5, [](unsigned long x, unsigned long) { return 0xFF000000u | x; }));
    images.Add(Picture(1, 1, [](unsigned long, unsigned long) { return 0x80112233u; }));
    CMemBlock block(0, CMemPool::Objects());
    ASSERT_EQ(PackImages(block, &images.table), 0);
    const auto* b = reinterpret_cast<const unsigned char*>(block.Get());
    EXPECT_EQ(UlvraGetBE32_(b), 3u);
    const unsigned long sides[3][2] = {{10, 10}, {20, 5}, {1, 1}};
    unsigned long data = 44, total = 44;
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(UlvraGetBE32_(b + 4 + 12 * k), sides[k][0]) << "the table entry of image " << k << " at " << 4 + 12 * k;
        EXPECT_EQ(UlvraGetBE32_(b + 8 + 12 * k), sides[k][1]);
        total += UlvraGetBE32_(b + 12 + 12 * k);
    }
    EXPECT_EQ(UlvraGetBE32_(b + 40), 0u) << "the spare word";
    EXPECT_EQ(block.Size(), total) << "the block ends with the last stream";
    // The first stream starts at 44: it expands alone into image 0.
    std::unique_ptr<CImage> first(NewProgramImage(10, 10));
    ASSERT_EQ(CImage::ARLEExpand(first.get(), b + data, UlvraGetBE32_(b + 12)), 0);
    EXPECT_EQ(Pixels(first.get()), Pixels(images.owned[0].get()));

    CDynTable<CImage*>* back = nullptr;
    ASSERT_EQ(UnpackImages(back, block, false), 0);
    ASSERT_EQ(back->Count(), 3u);
    for (unsigned long k = 0; k < 3; ++k)
        EXPECT_EQ(Pixels((*back)[k]), Pixels(images.owned[k].get())) << k;
    // Appending keeps what the table holds.
    ASSERT_EQ(UnpackImages(back, block, true), 0);
    EXPECT_EQ(back->Count(), 6u);
    DeleteImageTable(back);

    CDynTable<CRefImage*>* glyphs = nullptr;
    ASSERT_EQ(UnpackRefImages(glyphs, block, false), 0);
    ASSERT_EQ(glyphs->Count(), 3u);
    EXPECT_EQ((*glyphs)[2]->UseCount(), 0);
    EXPECT_EQ(Pixels((*glyphs)[2]), std::vector<uint32_t>{0x80112233u});
    DeleteImageTable(glyphs);
}

TEST_F(PackedImagesTest, NothingToPackLeavesTheBlockAndANullImageIsRefused)
{
    CMemBlock block(3, CMemPool::Objects());
    std::memcpy(block.Get(), "abc", 3);
    EXPECT_EQ(PackImages(block, nullptr), 0);
    CDynTable<CImage*> none(CDynParms(0, 8, 1.0f));
    EXPECT_EQ(PackImages(block, &none), 0);
    EXPECT_EQ(block.Size(), 3u);
    EXPECT_EQ(std::memcmp(block.Get(), "abc", 3), 0);
    CImage* null = nullptr;
    none.AddItems(&null, 1);
    EXPECT_EQ(PackImages(block, &none), kUlvraErrInvalidParameter);
}

// A block of two 6 x 8 images, then the change a case makes.
struct SDamage {
    const char* fault;
    std::function<void(std::vector<unsigned char>&)> change;
    long expected;
};

TEST_F(PackedImagesTest, BlocksWhoseFiguresDisagreeWithTheirBytesAreRefused)
{
    SImages images;
    images.Add(Picture(6, 8, Noise));
    images.Add(Picture(6, 8, Noise));
    CMemBlock packed(0, CMemPool::Objects());
    ASSERT_EQ(PackImages(packed, &images.table), 0);
    const std::vector<unsigned char> good(packed.Get(), packed.Get() + packed.Size());
    auto put = [](std::vector<unsigned char>& b, size_t at, uint32_t v) { UlvraPutBE32_(b.data() + at, v); };
    const SDamage cases[] = {
        {"nothing changed", [](std::vector<unsigned char>&) {}, 0},
        {"shorter than its count", [](std::vector<unsigned char>& b) { b.resize(3); }, kUlvraErrInvalidFormat},
        {"empty", [](std::vector<unsigned char>& b) { b.clear(); }, kUlvraErrInvalidFormat},
        {"count of none", [&](std::vector<unsigned char>& b) { put(b, 0, 0); }, 0},
        {"table past the block", [&](std::vector<unsigned char>& b) { put(b, 0, 1000); }, kUlvraErrGeneric},
        {"count that wraps 32 bits", [&](std::vector<unsigned char>& b) { put(b, 0, 0x15555556); }, kUlvraErrGeneric},
        {"stream past the block", [&](std::vector<unsigned char>& b) { put(b, 12, 100000); }, kUlvraErrInvalidFormat},
        {"second stream past the block", [&](std::vector<unsigned char>& b) { b.resize(b.size() - 1); },
         kUlvraErrInvalidFormat},
        {"width 0", [&](std::vector<unsigned char>& b) { put(b, 4, 0); }, kUlvraErrInvalidFormat},
        {"height 0", [&](std::vector<unsigned char>& b) { put(b, 8, 0); }, kUlvraErrInvalidFormat},
        {"side beyond the limit", [&](std::vector<unsigned char>& b) { put(b, 4, 40000); }, kUlvraErrInvalidFormat},
        {"more pixels than the stream can hold", [&](std::vector<unsigned char>& b) { put(b, 4, 4000); put(b, 8, 4000); },
         kUlvraErrInvalidFormat},
        {"stream cut inside its last plane", [&](std::vector<unsigned char>& b) {
             put(b, 12, UlvraGetBE32_(b.data() + 12) - 3);
         }, kUlvraErrInvalidFormat},
    };
    for (const SDamage& c : cases) {
        std::vector<unsigned char> bytes = good;
        c.change(bytes);
        CMemBlock block(static_cast<unsigned long>(bytes.size()), CMemPool::Objects());
        if (!bytes.empty())
            std::memcpy(block.Get(), bytes.data(), bytes.size());
        CDynTable<CImage*>* table = nullptr;
        EXPECT_EQ(UnpackImages(table, block, false), c.expected) << c.fault;
        CDynTable<CRefImage*>* glyphs = nullptr;
        EXPECT_EQ(UnpackRefImages(glyphs, block, false), c.expected) << c.fault;
        DeleteImageTable(table);
        DeleteImageTable(glyphs);
    }
}

}  // namespace
}  // namespace orvane::test

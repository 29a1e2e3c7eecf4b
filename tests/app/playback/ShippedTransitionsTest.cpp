// The transitions the program ships, driven as the player drives them: the
// screen shows the outgoing picture, each SetProgress is followed by its
// update records, and the last frame leaves the incoming picture.
#include "playback/CImTransMgr.h"

#include "TransitionTestSupport.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

// Both sides are odd and they differ, so a half frame has to round (18.5 columns to 18, 11.5 rows
// to 11) and a mix-up of width and height changes the picture.
constexpr unsigned long kWidth = 37;
constexpr unsigned long kHeight = 23;

// The screen after the frame at 0.5 (FNV-1a of its pixels), from pictures
// PatternImage(37, 23, 1) and (37, 23, 2).
const struct {
    // Looked up in the manager, so it has to match a loaded transition's name exactly. Most tests
    // below loop over this table, so a row added here is also covered by them.
    const char* name;
    // Taken from a run that drew 0 first, so the hashed screen carries the records of both frames.
    uint64_t half;
} kGolden[] = {
    {"Cut", 0x26415e16054e0c9eull},
    {"Dissolve", 0x579d9b0b59a107d0ull},
    {"Fade Through Black", 0x7af6dcfc6095a98aull},
    {"Wipe Left", 0x08a9a327d3ea3372ull},
    {"Wipe Right", 0x940a3d188e0cbdddull},
    {"Wipe Up", 0x478e8122fac51690ull},
    {"Wipe Down", 0x3d4e06f1c144bac7ull},
    {"Barn Doors", 0x61750abff32ff375ull},
    {"Blinds", 0x41b66efabe2cfb76ull},
    {"Iris", 0x878d0d91700a2b1dull},
    {"Push Left", 0x4c56aa9c7f8cb931ull},
    {"Push Right", 0x7eb545344b29659eull},
    {"Push Up", 0x373056d94465ab67ull},
    {"Push Down", 0xdd34b758142d3cb0ull},
    {"Slide Left", 0x72ef60f9e289c660ull},
    {"Slide Right", 0xd200d601ae424a33ull},
    {"Ripple", 0x1e8940e7ab905badull},
    {"Page Curl", 0xe7d07f84f108f1acull},
    {"Bubbles", 0x98266fe24e6efb5eull},
    {"WormHole", 0x0647b73638690b8full},
    {"Lightburst", 0xe8cb99bfe30feaa7ull},
};

// Each test gets its own manager with the plug-ins freshly loaded. Run plays one transition on a
// screen of its own and hands back what was seen; the tests compare those screens and records with
// the pictures, with the tables of hashes, or with each other.
class ShippedTransitionsTest : public TransitionTest {
protected:
    void SetUp() override
    {
        TransitionTest::SetUp();
        // A failed ASSERT in the base's SetUp only returns from that function, so without this
        // check the loading would go on with a half-made fixture.
        if (HasFatalFailure())
            return;
        manager = std::make_unique<CImTransMgr>();
        ASSERT_EQ(manager->LoadPlugIns(), 0);
        ASSERT_TRUE(manager->LeftOut().empty());
    }
    // Also runs when SetUp failed early; the manager is then still null and resetting it does
    // nothing.
    void TearDown() override
    {
        // The libraries go before the application object.
        manager.reset();
        TransitionTest::TearDown();
    }

    // A run of one transition on pictures of the given sizes (the screen and
    // the destination are the destination's size): the screen after each
    // progress, and the records of each.
    struct SRun {
        // One entry for each frame whose records could be applied. After a fault it is one shorter
        // than records, because a frame's records are stored before they are applied.
        std::vector<std::vector<uint32_t>> screens;
        std::vector<std::vector<std::string>> records;
        // Empty when every frame went through. Callers check it before they index the vectors,
        // which may be short or empty otherwise.
        std::string fault;
    };
    // Sizes come as width then height, for the destination, the outgoing and the incoming picture.
    // Failures are returned in fault, because gtest's ASSERT macros can't be used in a function
    // that returns a value.
    SRun Run(const char* name, const std::vector<float>& progress, unsigned long dw = kWidth,
             unsigned long dh = kHeight, unsigned long fw = kWidth, unsigned long fh = kHeight,
             unsigned long tw = kWidth, unsigned long th = kHeight)
    {
        SRun run;
        auto from = PatternImage(fw, fh, 1);
        auto to = PatternImage(tw, th, 2);
        auto destination = PatternImage(dw, dh, 1);
        // With equal sizes the screen starts as the outgoing picture itself, so a transition may
        // leave the frame at 0 without records and still show the right thing.
        auto screen = PatternImage(dw, dh, 1);
        if (!from || !to || !destination || !screen) {
            run.fault = "no images";
            return run;
        }
        CBaseTransition* t = nullptr;
        // Any result but 0 is an error, and its number goes into the fault text.
        if (long err = manager->CreateTransition(t, destination.get(), from.get(), to.get(), name)) {
            run.fault = "not made: " + std::to_string(err);
            return run;
        }
        for (float p : progress) {
            t->SetProgress(p);
            // Kept as text because the run outlives the transition whose table they come from.
            std::vector<std::string> records;
            for (unsigned long i = 0; i < t->updateTable->Count(); ++i) {
                const STransUpdateRec& r = (*t->updateTable)[i];
                const CiRect a = r.First(), b = r.Second();
                char text[128];
                // Kind, then both rectangles as top, left, bottom, right: "2 (0 19 23 37) (0 19 23
                // 37)" is kind 2, rows 0 to 23, columns 19 to 37. The colour is not written, so
                // fills that differ only in colour compare equal. Nine numbers of up to 11
                // characters and 12 of punctuation fit the buffer.
                std::snprintf(text, sizeof text, "%d (%d %d %d %d) (%d %d %d %d)", int(r.Kind()), int(a.top),
                              int(a.left), int(a.bottom), int(a.right), int(b.top), int(b.left), int(b.bottom),
                              int(b.right));
                records.emplace_back(text);
            }
            run.records.push_back(records);
            // The screen is not reset between frames: each frame's records go on top of what the
            // frames before left, so a record missing from one frame shows in the later screens
            // too.
            if (!ApplyRecords(screen.get(), destination.get(), from.get(), to.get(), *t, &run.fault)) {
                run.fault += " at " + std::to_string(p);
                break;
            }
            run.screens.push_back(Pixels(screen.get()));
        }
        // Reached after a fault as well, since the loop breaks instead of returning. The pictures
        // are locals and still exist here.
        CImTransMgr::DeleteTransition(t);
        return run;
    }

    // Transitions must be deleted before this is reset, because their code lives in the libraries
    // it loaded.
    std::unique_ptr<CImTransMgr> manager;
};

TEST_F(ShippedTransitionsTest, EveryTransitionGoesFromTheOutgoingToTheIncomingPicture)
{
    auto from = PatternImage(kWidth, kHeight, 1);
    auto to = PatternImage(kWidth, kHeight, 2);
    const std::vector<uint32_t> fromPixels = Pixels(from.get()), toPixels = Pixels(to.get());
    // When the variable is set, the test prints rows in the form of kGolden instead of comparing
    // the hashes; the other checks still run.
    const bool print = std::getenv("ORVANE_PRINT_GOLDEN") != nullptr;
    for (const auto& g : kGolden) {
        SCOPED_TRACE(g.name);
        ASSERT_GE(manager->IndexOfTransition(g.name), 0);
        const SRun run = Run(g.name, {0.0f, 0.5f, 1.0f});
        ASSERT_EQ(run.fault, "");
        ASSERT_EQ(run.screens.size(), 3u);
        // Compared inside EXPECT_TRUE so that a failure doesn't print two lists of 851 pixels.
        EXPECT_TRUE(run.screens[0] == fromPixels) << "at 0 the screen shows the outgoing picture";
        EXPECT_TRUE(run.screens[2] == toPixels) << "at 1 the screen shows the incoming picture";
        // Cut passes too: at 0.5 it has already copied the whole incoming picture.
        EXPECT_FALSE(run.screens[1] == fromPixels) << "nothing moved at 0.5";
        const uint64_t h = HashPixels(run.screens[1]);
        if (print)
            std::printf("    {\"%s\", 0x%016" PRIx64 "ull},\n", g.name, h);
        else
            EXPECT_EQ(h, g.half) << std::hex << h;
    }
}

TEST_F(ShippedTransitionsTest, EveryTransitionDrawsAfreshAsItsLibrarySays)
{
    // The word a host relies on to let two screen images take turns: with
    // pictures of the destination's size, a frame writes every pixel its
    // destination and fill records name from the pictures alone, and no
    // other. Two destinations holding different things before each frame
    // come out the same within those areas, and untouched outside them.
    auto from = PatternImage(kWidth, kHeight, 1);
    auto to = PatternImage(kWidth, kHeight, 2);
    ASSERT_TRUE(from && to);
    for (const auto& g : kGolden) {
        SCOPED_TRACE(g.name);
        // Seeds apart from each other and from the pictures' 1 and 2, so a pixel left over from a
        // destination is unlikely to pass for a drawn one.
        auto a = PatternImage(kWidth, kHeight, 7), b = PatternImage(kWidth, kHeight, 8);
        ASSERT_TRUE(a && b);
        CBaseTransition* ta = nullptr;
        CBaseTransition* tb = nullptr;
        // Starts false, so the check below passes only if the manager sets it.
        bool afresh = false;
        ASSERT_EQ(manager->CreateTransition(ta, a.get(), from.get(), to.get(), g.name, &afresh), 0);
        ASSERT_EQ(manager->CreateTransition(tb, b.get(), from.get(), to.get(), g.name), 0);
        EXPECT_TRUE(afresh);
        for (float p : {0.0f, 0.02f, 0.25f, 0.5f, 0.51f, 0.75f, 0.98f, 1.0f}) {
            SCOPED_TRACE(p);
            // Each frame starts from what the other destination held before.
            const std::vector<uint32_t> beforeA = Pixels(a.get()), beforeB = Pixels(b.get());
            ta->SetProgress(p);
            tb->SetProgress(p);
            std::vector<bool> named(size_t(kWidth) * kHeight, false);
            for (unsigned long i = 0; i < ta->updateTable->Count(); ++i) {
                const STransUpdateRec& r = (*ta->updateTable)[i];
                // The other kinds copy straight from a picture to the screen, so they claim
                // nothing about the destination's pixels.
                if (r.Kind() != STransUpdateRec::kDestination && r.Kind() != STransUpdateRec::kFill)
                    continue;
                // Clipped to the destination, which keeps the index below within the 851 flags; an
                // empty area marks nothing.
                const CiRect area = CiRect::Intersection(r.First(), a->TotalArea());
                for (long y = area.top; y < area.bottom; ++y)
                    for (long x = area.left; x < area.right; ++x)
                        named[size_t(y) * kWidth + size_t(x)] = true;
            }
            const std::vector<uint32_t> afterA = Pixels(a.get()), afterB = Pixels(b.get());
            // A named pixel that differs between the two destinations was built on old contents
            // and counts as read. An unnamed pixel that changed in either one counts as strayed,
            // once even if both changed.
            size_t read = 0, strayed = 0;
            for (size_t i = 0; i < named.size(); ++i) {
                if (named[i])
                    read += afterA[i] != afterB[i];
                else
                    strayed += afterA[i] != beforeA[i] || afterB[i] != beforeB[i];
            }
            EXPECT_EQ(read, 0u) << "named pixels that depend on what the destination held";
            EXPECT_EQ(strayed, 0u) << "pixels changed outside the named areas";
            // The next frame starts from different contents again.
            CopyImage(a.get(), b.get());
            // The seed moves with the progress, 34 at 0.25 and 59 at 0.5, and stays clear of 7 and
            // 8. The first destination has just taken over the second's frame, so the two differ
            // again.
            auto other = PatternImage(kWidth, kHeight, 9 + uint32_t(p * 100));
            CopyImage(b.get(), other.get());
        }
        CImTransMgr::DeleteTransition(ta);
        CImTransMgr::DeleteTransition(tb);
    }
}

TEST_F(ShippedTransitionsTest, ProgressPastOneIsTheLastFrame)
{
    for (const auto& g : kGolden) {
        SCOPED_TRACE(g.name);
        // The progress values past 1 follow the last frame directly, and the negative one comes
        // after 40, so the clamping is tried at both ends on a transition that has already
        // finished.
        const SRun run = Run(g.name, {0.0f, 1.0f, 1.75f, 40.0f, -3.0f});
        ASSERT_EQ(run.fault, "");
        ASSERT_EQ(run.screens.size(), 5u);
        EXPECT_TRUE(run.screens[2] == run.screens[1]);
        // Asking for the same frame again must give its records again, not an empty table.
        EXPECT_TRUE(run.records[2] == run.records[1]);
        EXPECT_TRUE(run.records[3] == run.records[1]);
        // Below 0 counts as 0.
        EXPECT_TRUE(run.records[4] == run.records[0]);
    }
}

TEST_F(ShippedTransitionsTest, MovingTransitionsReportThePartsOfThePicturesThatMoved)
{
    // 37 x 23 at 0.5: 18 columns or 11 rows have moved.
    const struct {
        const char* name;
        // Compared in order. The first rectangle is the source, the second the place on the
        // screen; kind 1 takes from the outgoing picture, kind 2 from the incoming one. Push Left
        // moves outgoing columns 18 to 37 to 0 to 19 and puts incoming columns 0 to 18 at 19 to
        // 37. Barn Doors opens 18 columns from (37 - 18) / 2 = 9. Blinds shows one row in each
        // slat of three, eight slats in 23 rows.
        std::vector<std::string> half;
    } cases[] = {
        {"Cut", {"2 (0 0 23 37) (0 0 23 37)"}},
        {"Dissolve", {"0 (0 0 23 37) (0 0 23 37)"}},
        {"Wipe Left", {"2 (0 19 23 37) (0 19 23 37)"}},
        {"Wipe Right", {"2 (0 0 23 18) (0 0 23 18)"}},
        {"Wipe Up", {"2 (12 0 23 37) (12 0 23 37)"}},
        {"Wipe Down", {"2 (0 0 11 37) (0 0 11 37)"}},
        {"Barn Doors", {"2 (0 9 23 27) (0 9 23 27)"}},
        {"Push Left", {"1 (0 18 23 37) (0 0 23 19)", "2 (0 0 23 18) (0 19 23 37)"}},
        {"Push Right", {"1 (0 0 23 19) (0 18 23 37)", "2 (0 19 23 37) (0 0 23 18)"}},
        {"Push Up", {"1 (11 0 23 37) (0 0 12 37)", "2 (0 0 11 37) (12 0 23 37)"}},
        {"Push Down", {"1 (0 0 12 37) (11 0 23 37)", "2 (12 0 23 37) (0 0 11 37)"}},
        {"Slide Left", {"2 (0 0 23 18) (0 19 23 37)"}},
        {"Slide Right", {"2 (0 19 23 37) (0 0 23 18)"}},
        {"Blinds", {"2 (0 0 1 37) (0 0 1 37)", "2 (3 0 4 37) (3 0 4 37)", "2 (6 0 7 37) (6 0 7 37)",
                    "2 (9 0 10 37) (9 0 10 37)", "2 (12 0 13 37) (12 0 13 37)", "2 (15 0 16 37) (15 0 16 37)",
                    "2 (18 0 19 37) (18 0 19 37)", "2 (21 0 22 37) (21 0 22 37)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SRun run = Run(c.name, {0.0f, 0.5f, 1.0f});
        ASSERT_EQ(run.fault, "");
        EXPECT_EQ(run.records[1], c.half);
        // At 0 nothing has moved yet: nothing, or the outgoing picture.
        for (const std::string& r : run.records[0])
            EXPECT_TRUE(r[0] == '0' || r[0] == '1') << r;
    }
}

TEST_F(ShippedTransitionsTest, AnyPictureSizesAreTaken)
{
    const struct {
        // Destination, outgoing, incoming, each width first. The rows with zeros also require that
        // an empty picture can be made at all, as Run reports a fault for a null image.
        unsigned long dw, dh, fw, fh, tw, th;
    } sizes[] = {
        {37, 23, 20, 30, 50, 10},  // three sizes
        {1, 1, 1, 1, 1, 1},
        {0, 0, 0, 0, 0, 0},
        {5, 0, 5, 0, 5, 0},
        {2, 301, 2, 301, 2, 301},
        {301, 2, 301, 2, 301, 2},
        {10, 10, 0, 0, 0, 0},
    };
    for (const auto& g : kGolden)
        for (const auto& s : sizes) {
            SCOPED_TRACE(std::string(g.name) + " " + std::to_string(s.dw) + "x" + std::to_string(s.dh));
            const SRun run = Run(g.name, {0.0f, 0.13f, 0.5f, 0.91f, 1.0f}, s.dw, s.dh, s.fw, s.fh, s.tw, s.th);
            // Only the fault is checked: sizes that differ have no simple expected picture, but
            // every frame must be drawn and its records must apply.
            EXPECT_EQ(run.fault, "");
        }
}

TEST_F(ShippedTransitionsTest, PageCurlKeepsItsFramesWhereItsPartsBeginAndEnd)
{
    // The screen (FNV-1a) after one frame. At 131x257, and at 257x131, the
    // flap first lies on the sheet at step 8796 of 65536 and has left it at
    // 60563; a picture two pixels across keeps the roll's least radius.
    const struct {
        unsigned long dw, dh, fw, fh, tw, th;
        // A step divided by 65536 is exact in a float, so 8795 and 8796 (about 0.134) fall on the
        // intended sides of the boundary, as do 60562 and 60563 (about 0.924).
        float progress;
        uint64_t hash;
    } cases[] = {
        {131, 257, 131, 257, 131, 257, 8795.0f / 65536, 0xe323b5f009c057b4ull},
        {131, 257, 131, 257, 131, 257, 8796.0f / 65536, 0x90de7d44426af5fdull},
        {131, 257, 131, 257, 131, 257, 0.5f, 0x65ef430c282ec1a9ull},
        {131, 257, 131, 257, 131, 257, 60562.0f / 65536, 0x44f0f481f22238aaull},
        {131, 257, 131, 257, 131, 257, 60563.0f / 65536, 0x5d9069751247ff27ull},
        {131, 257, 131, 257, 131, 257, 0.996f, 0x30ca778ac229fb36ull},
        {257, 131, 257, 131, 257, 131, 8796.0f / 65536, 0x84f9e8b76484f3c8ull},
        {257, 131, 257, 131, 257, 131, 0.013f, 0x123f9433842bd199ull},
        {257, 131, 257, 131, 257, 131, 0.5f, 0x66e05a0101fd597dull},
        {61, 67, 40, 90, 70, 50, 0.5f, 0xc89daa9079aaac29ull},
        {2, 301, 2, 301, 2, 301, 0.3f, 0x7a0dae779b464d3aull},
    };
    // Prints size, progress and hash instead of comparing. Nine digits are enough to identify the
    // float, but the lines are not ready-made table rows.
    const bool print = std::getenv("ORVANE_PRINT_GOLDEN") != nullptr;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dw) + "x" + std::to_string(c.dh) + " at " + std::to_string(c.progress));
        // A single frame with none at 0 before it, so the hash depends on this progress alone.
        const SRun run = Run("Page Curl", {c.progress}, c.dw, c.dh, c.fw, c.fh, c.tw, c.th);
        ASSERT_EQ(run.fault, "");
        ASSERT_EQ(run.screens.size(), 1u);
        const uint64_t h = HashPixels(run.screens[0]);
        if (print)
            std::printf("        %lu %lu %.9g 0x%016" PRIx64 "ull\n", c.dw, c.dh, double(c.progress), h);
        else
            EXPECT_EQ(h, c.hash) << std::hex << h;
    }
}

TEST_F(ShippedTransitionsTest, RippleMovesEveryPixelOfTheCrossFadeByNoMoreThanItsWave)
{
    // Tall enough for several bands of rows and their mirrors.
    for (auto [w, h] : {std::pair{97ul, 301ul}, {300ul, 97ul}, {64ul, 65ul}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        auto from = PatternImage(w, h, 1), to = PatternImage(w, h, 2), destination = PatternImage(w, h, 3);
        auto mix = NewImage(w, h);
        CBaseTransition* t = nullptr;
        ASSERT_EQ(manager->CreateTransition(t, destination.get(), from.get(), to.get(), "Ripple"), 0);
        t->SetProgress(0.3f);
        CImTransMgr::DeleteTransition(t);
        // The plain cross fade to compare with. The level belongs to the progress set above;
        // changing one requires changing the other.
        mix->BlendIVs(77, from.get(), to.get());  // the level at 0.3
        const std::vector<uint32_t> out = Pixels(destination.get()), mixed = Pixels(mix.get());
        const long reach = 2;  // the wave's height at this size, rounded up
        long wrong = 0, moved = 0;
        for (long y = 0; y < long(h); ++y)
            for (long x = 0; x < long(w); ++x) {
                const uint32_t p = out[size_t(y) * w + size_t(x)];
                bool found = false;
                // Looks for the exact colour in the 5 by 5 square around the pixel, cut off at the
                // edges (3 by 3 in a corner). An exact match means the wave moves whole pixels and
                // never mixes neighbours.
                for (long sy = std::max(0L, y - reach); sy <= std::min(long(h) - 1, y + reach) && !found; ++sy)
                    for (long sx = std::max(0L, x - reach); sx <= std::min(long(w) - 1, x + reach) && !found; ++sx)
                        found = mixed[size_t(sy) * w + size_t(sx)] == p;
                wrong += !found;
                // Counts changes of colour, so a pixel replaced by an equal one is not seen as
                // moved.
                moved += p != mixed[size_t(y) * w + size_t(x)];
            }
        EXPECT_EQ(wrong, 0);
        // An unmoved cross fade would pass the check above, so at least a quarter must differ:
        // more than 1040 of the 4160 pixels at 64x65.
        EXPECT_GT(moved, long(w * h / 4)) << "the waves moved too little";
    }
}

TEST_F(ShippedTransitionsTest, FillsSetBothRectanglesAndRecordsAre40Bytes)
{
    static_assert(sizeof(STransUpdateRec) == 40);
    STransUpdateRec r;
    // Every number differs, so swapped fields or swapped rectangles show up in the bytes.
    r.Set(3, CiRect(1, 2, 3, 4), CiRect(5, 6, 7, 8), 0xFF102030u);
    // Four bytes of kind, two rectangles of 16 and four of colour make 40. The low byte comes
    // first, so the colour 0xFF102030 ends the record as 30 20 10 FF.
    const unsigned char expected[40] = {3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0,
                                        5, 0, 0, 0, 6, 0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0, 0x30, 0x20, 0x10, 0xFF};
    EXPECT_EQ(std::vector<unsigned char>(r.bytes, r.bytes + 40), std::vector<unsigned char>(expected, expected + 40));
    EXPECT_EQ(r.Kind(), 3);
    EXPECT_TRUE(r.First() == CiRect(1, 2, 3, 4));
    EXPECT_TRUE(r.Second() == CiRect(5, 6, 7, 8));
    EXPECT_EQ(r.Colour(), 0xFF102030u);
}

TEST_F(ShippedTransitionsTest, TheBaseDurationsAreThereToScale)
{
    auto a = PatternImage(8, 8, 1), b = PatternImage(8, 8, 2), d = PatternImage(8, 8, 3);
    for (const auto& g : kGolden) {
        CBaseTransition* t = nullptr;
        ASSERT_EQ(manager->CreateTransition(t, d.get(), a.get(), b.get(), g.name), 0) << g.name;
        // Zero would stay zero however it was scaled.
        EXPECT_GT(t->baseDuration, 0.0f) << g.name;
        EXPECT_LE(t->baseDuration, 3.0f) << g.name;
        CImTransMgr::DeleteTransition(t);
    }
}

}  // namespace
}  // namespace orvane::test

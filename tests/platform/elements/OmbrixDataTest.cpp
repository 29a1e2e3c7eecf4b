// The image library's data file as shipped: every text the library asks for
// is there, and fits where the library puts it.
#include "elements/CResourceFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

std::string DataFile()
{
    // tests/inputs/<kind> -> the repository's data folder.
    auto root = orvane::test::InputDir("resources").parent_path().parent_path().parent_path();
    return (root / "data" / "keloos" / "data" / "ombrix.dat").string();
}

class OmbrixData : public testing::Test {
protected:
    void SetUp() override
    {
        CResError error;
        ASSERT_EQ(CResourceFile::Load(DataFile(), set, &error), 0) << error.Describe(DataFile());
    }
    CResourceSet set;
};

// Where the library's texts go: a buffer of this many bytes, less the room
// for what is appended.
struct Use {
    long list;
    long entry;
    size_t buffer;    // 0: no fixed buffer
    size_t appended;  // bytes the library adds after the text
    bool mayBeEmpty;  // an empty text is how the library is told "none"
};

constexpr Use kUses[] = {
    // Compression choices of the save dialog, and format names.
    {101, 0, 256, 0, false}, {101, 1, 256, 0, false}, {101, 2, 256, 0, false}, {101, 3, 256, 0, false},
    {102, 0, 256, 0, false}, {102, 1, 256, 0, false}, {104, 0, 256, 0, false}, {104, 1, 256, 0, false},
    {120, 0, 256, 0, false}, {121, 0, 256, 0, false}, {122, 0, 256, 0, false}, {123, 0, 256, 0, false},
    {124, 0, 256, 0, false}, {124, 1, 256, 0, false}, {125, 0, 256, 0, false}, {126, 0, 256, 0, false},
    {128, 0, 256, 0, false},
    // Scanner and camera messages and identity (33 characters in the identity).
    {127, 1, 256, 0, false}, {127, 4, 256, 0, false}, {127, 5, 256, 0, false}, {127, 6, 256, 0, false},
    {127, 7, 256, 0, false}, {127, 8, 34, 0, false}, {127, 10, 34, 0, false}, {127, 11, 34, 0, false},
    {127, 13, 160, 0, false}, {127, 14, 256, 0, false}, {127, 15, 256, 0, false}, {127, 16, 256, 0, false},
    {127, 17, 256, 0, false}, {127, 19, 256, 0, false}, {127, 20, 256, 0, false}, {127, 21, 256, 0, false},
    {127, 22, 256, 0, false}, {127, 23, 256, 0, false}, {127, 24, 256, 0, false}, {127, 25, 256, 0, false},
    {127, 26, 256, 0, false}, {127, 27, 256, 0, false}, {127, 28, 256, 0, false}, {127, 29, 256, 0, false},
    {127, 30, 256, 0, false}, {127, 31, 256, 0, false},
    // File dialogs.
    {150, 0, 64, 0, false}, {150, 1, 256, 0, false}, {150, 2, 256, 0, false},
    // Folders and names of the file layer.
    {151, 3, 64, 0, false}, {151, 4, 256, 0, false}, {151, 5, 256, 0, false}, {151, 7, 256, 0, false},
    {151, 8, 256, 0, false}, {151, 9, 64, 0, false}, {151, 11, 64, 0, false}, {151, 12, 64, 0, false},
    {152, 0, 256, 0, false}, {152, 1, 5, 0, false}, {152, 2, 32, 5, false}, {152, 3, 32, 0, false},
    {152, 4, 64, 0, true},   {152, 5, 64, 0, false}, {152, 6, 64, 0, false}, {152, 7, 64, 0, false},
    // Progress.
    {180, 0, 64, 0, false}, {180, 1, 64, 0, false}, {180, 2, 64, 0, false},
    // Plug-ins.
    {185, 0, 256, 0, false}, {185, 1, 256, 0, false}, {185, 2, 256, 0, false}, {185, 3, 64, 0, false},
    {185, 4, 64, 3, true},   {185, 5, 256, 0, false}, {185, 6, 256, 0, false},
    // Pop-up menu commands; an empty one leaves its command out.
    {188, 0, 64, 3, true}, {188, 1, 64, 3, true}, {188, 2, 64, 3, true}, {188, 3, 64, 3, true},
    {188, 4, 64, 3, true}, {188, 5, 64, 3, true}, {188, 6, 64, 3, true},
    // Finding files; an empty 190/1 means the user is not asked.
    {190, 1, 256, 0, true}, {190, 2, 256, 0, false},
    // Mail.
    {191, 0, 256, 0, false}, {191, 1, 256, 0, false}, {191, 2, 256, 0, false}, {191, 3, 256, 0, false},
    {191, 4, 256, 0, false}, {191, 5, 256, 0, false}, {191, 6, 256, 0, false}, {191, 7, 256, 0, false},
};

TEST_F(OmbrixData, HoldsEveryTextTheLibraryAsksFor)
{
    for (const Use& use : kUses) {
        const char* text = set.Text(use.list, use.entry);
        ASSERT_NE(text, nullptr) << "text " << use.list << "/" << use.entry << " is missing";
        if (!use.mayBeEmpty) {
            EXPECT_GT(std::strlen(text), 0u) << "text " << use.list << "/" << use.entry << " is empty";
        }
        if (use.buffer) {
            EXPECT_LT(std::strlen(text) + use.appended, use.buffer)
                << "text " << use.list << "/" << use.entry << " is cut: \"" << text << "\"";
        }
    }
}

TEST_F(OmbrixData, TextsTheLibraryInterprets)
{
    // The signature that makes the library hand acquired pictures to the
    // program as files and leaves filter plug-ins off.
    EXPECT_STREQ(set.Text(152, 1), "ORVN");
    // Label prefixes run straight into a file name.
    for (long entry : {1L, 2L}) {
        std::string prefix = set.Text(180, entry);
        EXPECT_EQ(prefix.back(), ' ') << prefix;
        EXPECT_LT(prefix.size() + 3, 28u) << "the cut label still shows its prefix";
    }
    // Folder names are one level under their parent folder.
    for (long entry : {3L, 4L, 5L, 7L, 9L}) {
        std::string name = set.Text(151, entry);
        EXPECT_EQ(name.find_first_of("/\\:"), std::string::npos) << name;
    }
    // Every error the scanner code can set has its message.
    const CResTextList* twain = set.TextList(127);
    ASSERT_NE(twain, nullptr);
    EXPECT_GE(twain->Entries(), 32);
}

}  // namespace

// What the format registry and the file dialogs ask of the file-format
// modules: the type and name of a module for a type or an extension, their
// menu entries switched off and on, the dialogs' type lists, and a picture
// saved through the save dialog's choice.
#include "PSHostFixture.h"
#include "ScriptedDialogs.h"

#include "formats/CImImageFile.h"
#include "formats/COmbrix_InternalRW.h"
#include "links/CImLink.h"
#include "links/COmbrix_CImage.h"
#include "services/CFileDialog.h"
#include "services/OmbrixFilterLists.h"
#include "services/OmbrixPSFormatModules.h"

#include <foundation/UlvraErrors.h>
#include <imaging/CImage.h>

#include <algorithm>
#include <functional>

namespace fs = std::filesystem;
using namespace orvane::test;
using RW = COmbrix_InternalRW;

namespace {

constexpr uint32_t kRawType = 0x4F524157;    // 'ORAW'
constexpr uint32_t kPickyType = 0x5049434B;  // 'PICK'
constexpr uint32_t kRawExtension = 0x2E726177;  // ".raw", the registry's code

const char* const kRaw = "Raw Test Picture";
const char* const kPicky = "Picky Raw Reader";

class PSFormatModules : public PSHostTest {
protected:
    void SetUp() override
    {
        PSHostTest::SetUp();
        CImLink::Initialize();  // the registry
    }
    // The modules' records changed in place, as the scan left them otherwise.
    void EditRecord(const char* menuName, const std::function<void(sPSPluginRecord&)>& edit)
    {
        EnsurePSPluginTable();
        sPSPluginTableHeader* header = nullptr;
        ASSERT_EQ(LockPSPluginTable(&header), 0);
        for (long i = 0; i < header->count; ++i)
            if (std::string(header->records[i].menuName) == menuName)
                edit(header->records[i]);
        UnlockPSPluginTable();
    }
    static std::vector<std::string> OpenList()
    {
        std::vector<char> list(kOmbrixFilterListRoom);
        EXPECT_EQ(BuildOpenFilterList(list.data(), long(list.size())), 0);
        return FilterTexts(list.data());
    }
    static std::vector<std::string> SaveList()
    {
        std::vector<char> list(kOmbrixFilterListRoom);
        EXPECT_EQ(BuildSaveFilterList(list.data(), long(list.size())), 0);
        return FilterTexts(list.data());
    }
    static bool Holds(const std::vector<std::string>& texts, const std::string& text)
    {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    static long Count(const std::vector<std::string>& texts, const std::string& text)
    {
        return long(std::count(texts.begin(), texts.end(), text));
    }
};

TEST_F(PSFormatModules, TheRegistryAsksTheModulesForWhatNoBuiltInFormatServes)
{
    Install("Picky.8bi");  // first in the table
    Install("RawFormat.8bi");
    struct Case {
        uint32_t type;
        const char* extension;
        bool found;
        const char* name;
        uint32_t typeOut;
    } const cases[] = {
        {kRawType, nullptr, true, kRaw, kRawType},  // by its read type
        {kPickyType, ".xyz", true, kPicky, kPickyType},  // the type before the extension
        // By extension, in table order: the picky one's type (it has no
        // write type, so its first read type) for either layout.
        {0, ".raw", true, kPicky, kPickyType},
        {0, "RAW", true, kPicky, kPickyType},
        {RW::kUndeterminedType, ".Raw", true, kPicky, kPickyType},
        // Without a text, the type is tried as an extension.
        {0x52415720, nullptr, true, kPicky, kPickyType},  // 'RAW '
        {0, ".xyz", false, "", 0},
        {0, nullptr, false, "", 0},
        {RW::kUndeterminedType, "", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension ? c.extension : "(no extension)");
        char name[64] = {};
        uint32_t type = 0;
        EXPECT_EQ(FindPSFormatPluginForRead(c.type, c.extension, name, sizeof name, false, &type), c.found);
        EXPECT_STREQ(name, c.name);
        EXPECT_EQ(type, c.typeOut);
    }
    // A short buffer takes what fits, terminated.
    char shortName[6] = {};
    ASSERT_TRUE(FindPSFormatPluginForRead(kRawType, nullptr, shortName, sizeof shortName, false, nullptr));
    EXPECT_STREQ(shortName, "Raw T");

    // The registry's lookups fall through to the modules.
    EXPECT_EQ(RW::TypeCodeFromExtension(CFileSp((host.Root() / "a.raw").c_str())), long(kPickyType));
    EXPECT_EQ(RW::TypeCodeFromExtension(CFileSp((host.Root() / "a.xyz").c_str())), 0);
    char format[64] = {};
    EXPECT_EQ(RW::GetFormatName(long(kRawType), format, sizeof format), 0);
    EXPECT_STREQ(format, kRaw);
    EXPECT_EQ(RW::GetFormatName(0x58595A20, format, sizeof format), kUlvraErrGeneric);
    EXPECT_TRUE(RW::IsKnownImageFileName("picture.raw"));
    EXPECT_TRUE(RW::IsKnownImageFileName("PICTURE.RAW"));
    EXPECT_FALSE(RW::IsKnownImageFileName("picture.xyz"));
}

TEST_F(PSFormatModules, SwitchedOffReadersAreLeftOutOfActiveLookupsAndTheOpenList)
{
    Install("Picky.8bi");
    Install("RawFormat.8bi");
    // Both read .raw: the list offers the extension once, under the first;
    // the picky one's .jpg is the built-in reader's.
    std::vector<std::string> open = OpenList();
    EXPECT_TRUE(Holds(open, "Picky Raw Reader (*.RAW)"));
    EXPECT_FALSE(Holds(open, "Raw Test Picture (*.RAW)"));
    EXPECT_EQ(Count(open, "*.raw"), 1);
    EXPECT_EQ(Count(open, "*.jpg"), 1);
    EXPECT_FALSE(Holds(open, "Picky Raw Reader (*.JPG)"));

    // By its menu name, case ignored, through the registry.
    EXPECT_EQ(RW::ActivateReaderMenuitem(0, nullptr, "PICKY RAW READER", 0), 0);
    char name[64] = {};
    uint32_t type = 0;
    ASSERT_TRUE(FindPSFormatPluginForRead(0, ".raw", name, sizeof name, true, &type));
    EXPECT_STREQ(name, kRaw);
    EXPECT_EQ(type, kRawType);
    ASSERT_TRUE(FindPSFormatPluginForRead(0, ".raw", name, sizeof name, false, &type));
    EXPECT_STREQ(name, kPicky);  // switched off, it still reads
    EXPECT_FALSE(FindPSFormatPluginForRead(kPickyType, nullptr, name, sizeof name, true, nullptr));
    open = OpenList();
    EXPECT_TRUE(Holds(open, "Raw Test Picture (*.RAW)"));
    EXPECT_FALSE(Holds(open, "Picky Raw Reader (*.RAW)"));

    // By extension every reader of it goes; nothing matches .xyz.
    EXPECT_EQ(ActivatePSFormatReaderMenuitem(0, ".raw", nullptr, false), 0);
    EXPECT_EQ(ActivatePSFormatReaderMenuitem(0, ".xyz", "Nobody", false), 1);
    EXPECT_FALSE(FindPSFormatPluginForRead(0, ".raw", nullptr, 0, true, nullptr));
    EXPECT_EQ(Count(OpenList(), "*.raw"), 0);
    // All on again: each takes its can-read flag.
    EXPECT_EQ(RW::ActivateAllReaderMenuitems(1), 0);
    ASSERT_TRUE(FindPSFormatPluginForRead(kPickyType, nullptr, name, sizeof name, true, nullptr));
    EXPECT_TRUE(Holds(OpenList(), "Picky Raw Reader (*.RAW)"));
}

TEST_F(PSFormatModules, WritersAreFoundByTheirReadExtensions)
{
    Install("Picky.8bi");  // reads only
    Install("RawFormat.8bi");
    struct Case {
        const char* extension;
        uint32_t code;
        uint32_t result;
        const char* name;
    } const cases[] = {
        {".raw", 0, kRawType, kRaw},
        {"RAW", 0, kRawType, kRaw},
        {nullptr, 0x52415720, kRawType, kRaw},  // 'RAW ' read as an extension
        {".jpg", 0, 0, ""},  // the picky one claims it, but cannot write
        {".xyz", 0, 0, ""},
        {nullptr, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension ? c.extension : "(code)");
        char name[64] = "stale";
        EXPECT_EQ(FindPSFormatPluginForWrite(c.extension, c.code, name, sizeof name), c.result);
        EXPECT_STREQ(name, c.name);
    }
    // The write type, else the first read type, else the extension's code.
    EditRecord(kRaw, [](sPSPluginRecord& r) { r.writeType = 0x57524954; });  // 'WRIT'
    EXPECT_EQ(FindPSFormatPluginForWrite(".raw", 0, nullptr, 0), 0x57524954u);
    EditRecord(kRaw, [](sPSPluginRecord& r) { r.writeType = 0; });
    EXPECT_EQ(FindPSFormatPluginForWrite(".raw", 0, nullptr, 0), kRawType);
    EditRecord(kRaw, [](sPSPluginRecord& r) { r.readTypeCount = 0; });
    EXPECT_EQ(FindPSFormatPluginForWrite(".raw", 0, nullptr, 0), kRawExtension);

    // The save list offers the module's extension until its entry goes.
    EXPECT_TRUE(Holds(SaveList(), "Raw Test Picture (*.RAW)"));
    EXPECT_EQ(RW::ActivateWriterMenuitem(0, ".raw", nullptr, 0), 0);
    EXPECT_FALSE(Holds(SaveList(), "Raw Test Picture (*.RAW)"));
    EXPECT_EQ(ActivatePSFormatWriterMenuitem(nullptr, kPicky, true), 1);  // no writer of that name
    EXPECT_EQ(RW::ActivateAllWriterMenuitems(1), 0);
    EXPECT_TRUE(Holds(SaveList(), "Raw Test Picture (*.RAW)"));
    // A writer's extension that a built-in writer has is never listed again.
    EditRecord(kRaw, [](sPSPluginRecord& r) { r.readExtensions[0] = 0x4A504720; });  // 'JPG '
    const std::vector<std::string> save = SaveList();
    EXPECT_FALSE(Holds(save, "Raw Test Picture (*.JPG)"));
    EXPECT_EQ(Count(save, "*.jpg"), 1);
}

TEST_F(PSFormatModules, WithoutFormatModulesTheSwitchesAndListsTellThereAreNone)
{
    COmbrix_Options::Set_Option_EnablePSFilterPlugins(1);
    Install("Invert.8bf");
    char list[64] = {};
    long used = 0;
    EXPECT_EQ(AppendPSFormatReaderFilters(list, used, sizeof list), 0);  // a table, no format module
    EXPECT_EQ(used, 0);
    EXPECT_EQ(ActivateAllPSFormatReaderMenuitems(true), 1);
    EXPECT_EQ(ActivateAllPSFormatWriterMenuitems(false), 1);
    EXPECT_EQ(ActivatePSFormatReaderMenuitem(kRawType, ".raw", kRaw, true), 1);
    // The registry's own entries still answer for themselves.
    EXPECT_EQ(RW::ActivateReaderMenuitem(0, ".bmp", nullptr, 1), 0);
}

TEST_F(PSFormatModules, TheSaveDialogsChoiceIsWrittenByAModuleOrABuiltInWriter)
{
    Install("RawFormat.8bi");
    ScriptedDialogs dialogs;
    std::unique_ptr<CImage> image(NewOmbrixDiscardImage(5, 4));
    ASSERT_TRUE(image);
    {
        CImNavigator nav(image.get(), nullptr, 1, 1);
        for (long y = 0; y < 4; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(nav.B_() + y * nav.BytesPerRow());
            for (long x = 0; x < 5; ++x)
                row[x] = 0xFF000000u | uint32_t(x * 40) << 16 | uint32_t(y * 60) << 8 | 7;
        }
    }
    struct Case {
        const char* file;
        size_t size;  // of the file written
        const char* head;
    } const cases[] = {
        {"pic.raw", 16 + 5 * 4 * 3, "ORAW"},  // through the module
        {"pic.bmp", 0, "BM"},                 // the built-in writer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path chosen = host.Root() / c.file;
        std::string offered;
        // The user picks the format's entry of the type list and names the file.
        dialogs.act = [&](Win32DialogRequest* r) {
            const std::vector<std::string> texts = FilterTexts(r->filter);
            for (size_t i = 0; i < texts.size(); ++i) {
                offered += texts[i] + "|";
                if (i % 2 && texts[i] == "*" + chosen.extension().string())
                    r->filterIndex = DWORD(i / 2 + 1);
            }
            ScriptedDialogs::Choose(r, chosen.string());
        };
        CFileDialog dialog(nullptr);
        dialog.FileSpec() = CFileSp((host.Root() / "pic").c_str());
        unsigned char cancelled = 1, exists = 1;
        ASSERT_EQ(dialog.PutFile(cancelled, exists), 0);
        EXPECT_EQ(cancelled, 0);
        EXPECT_NE(offered.find("Raw Test Picture (*.RAW)|*.raw|"), std::string::npos);
        ASSERT_EQ(COmbrix_CImage::SaveCImagePostDialog(image.get(), &dialog, exists, 0, 72, 72), 0);
        const std::vector<unsigned char> bytes = ReadBytes(chosen);
        ASSERT_GE(bytes.size(), 4u);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + long(std::strlen(c.head))), c.head);
        if (c.size) {
            ASSERT_EQ(bytes.size(), c.size);
            EXPECT_EQ(bytes[16 + (2 * 5 + 3) * 3], 3 * 40);  // the red of (3, 2)
            EXPECT_EQ(bytes[16 + (2 * 5 + 3) * 3 + 1], 2 * 60);
        }
    }
    EXPECT_EQ(COmbrix_CImage::SaveCImagePostDialog(image.get(), nullptr, 0, 0, 72, 72), kUlvraErrInvalidParameter);
}

}  // namespace

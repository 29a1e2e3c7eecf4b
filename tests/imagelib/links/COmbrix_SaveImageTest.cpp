/*
 * Saves small images through COmbrix_SaveImage and the link calls of CImLink2, then checks the
 * returned code, the fields written back to the record and what lies in the output folder. A row
 * writer registered under its own type notes what it was given and fails at a chosen row, and two
 * callbacks count their calls and return chosen results. SaveTest builds the system, application,
 * host and registry before each test. SaveServicesTest adds plug-in modules and scripted dialogs
 * on top. The writer, the callbacks and the modules are steered through globals and environment
 * variables, so each fixture resets them and the tests must not run side by side in one process.
 */
#include "formats/CExFile.h"
#include "formats/CImImageFile.h"
#include "links/CImLink.h"
#include "formats/COmbrix_InternalRW.h"
#include "links/COmbrix_SaveImage.h"
#include "frame/OmbrixPreferences.h"
#include "frame/OmbrixUtilities.h"

#include "services/COmbrix_PSHost.h"

#include <win32/Win32Dialogs.h>

#include "OmbrixTestHost.h"
#include "PSHostFixture.h"
#include "ScriptedDialogs.h"
#include "TestAppl.h"
#include "TestSupport.h"

#include <foundation/CSpoolSys.h>
#include <foundation/UlvraErrors.h>
#include <foundation/UlvraSys.h>
#include <imaging/CImage.h>

#include <gtest/gtest.h>


#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace orvane::test;

namespace {

constexpr long kJpeg = 0x4A504547;
constexpr long kTestType = 0x54737420;  // 'Tst '

// Owns the discard environment and publishes it through discardEnv for as long as the application
// lives. The environment is made in the constructor body, so it does not exist yet while the
// TestAppl base is being built.
class SaveAppl : public TestAppl {
public:
    SaveAppl() : TestAppl(CApplParms("saving", 16ul << 20, 16ul << 20, 64ul << 20))
    {
        env = new CDiscardEnv();
        discardEnv = env;
    }
    ~SaveAppl() override
    {
        // Cleared before the delete, so that discardEnv never points at a freed object. The base
        // destructor runs after this body and finds null there.
        discardEnv = nullptr;
        delete env;
    }
    CDiscardEnv* env;
};

// A writer of raw rows that fails at the row it is told (-1: never), after
// writing the rows before it.
long gFailAtRow = -1;
// What the last Begin was given. The resolutions start at -1, so a 0 that really reached the
// writer can be told from a writer that was never called.
struct SWriterCall {
    unsigned char moreThan24 = 0;
    float hdpi = -1, vdpi = -1;
};
SWriterCall gCall;

class CRowWriter : public CExFile {
public:
    explicit CRowWriter(const CFileSp& file) : CExFile(file) { valid = 1; }
    // Notes its arguments before it touches the disk, so gCall is filled even when the file cannot
    // be made. The first error is returned at once, and ready is set only when the file is open
    // for writing.
    long Begin(long w, long h, unsigned char moreThan24, float hd, float vd) override
    {
        gCall = {moreThan24, hd, vd};
        width = w;
        height = h;
        if (long err = Create(0, 0))
            return err;
        if (long err = Open(kWrite))
            return err;
        ready = 1;
        return 0;
    }
    // The counter is compared before it is raised. Counting from 0, a gFailAtRow of 3 lets rows 0,
    // 1 and 2 through and fails on the next, which leaves a partly written file. Each row is
    // written at 4 bytes a pixel: 64 bytes for a width of 16, 512 for 8 such rows.
    long WriteRow(char* row) override
    {
        if (rowCounter++ == gFailAtRow)
            return kUlvraErrIO;
        unsigned long n = static_cast<unsigned long>(width) * 4;
        return Write(n, row);
    }
    // The result of closing is passed on, so an error that shows only at the close still counts as
    // a failed save.
    long Finish() override { return Close(); }
};
// The factory given to the registry. Each call makes a new writer and keeps no pointer to it, so
// it belongs to the caller; the second argument is not used.
CExFile* NewRowWriter(const CFileSp& file, long) { return new CRowWriter(file); }

// The results are set by a test before it saves and the counts are read afterwards. SetUp puts all
// four back to 0.
long gBeforeResult = 0, gAfterResult = 0;
int gBeforeCalls = 0, gAfterCalls = 0;
long Before(sSaveImageParams*)
{
    ++gBeforeCalls;
    return gBeforeResult;
}
long After(sSaveImageParams*)
{
    ++gAfterCalls;
    return gAfterResult;
}

class SaveTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A pool may still be there when the fixture starts. It is ended first, so that the system
        // is initialized from nothing for each test.
        if (CMemPool::Data())
            CMemPool::Terminate();
        UlvraSysInitialize_(0, 1);
        appl = std::make_unique<SaveAppl>();
        host = std::make_unique<CTestOmbrixHost>();
        host->InstallDataFile();
        CImLink::Initialize();
        // Makes ".tst" and kTestType known to the registry. Without this entry the saves of the
        // test type would find no writer, and gFailAtRow and gCall would have no effect.
        COmbrix_InternalRW::InitializeWriter_Custom(kTestType, ".tst", "Rows", NewRowWriter, nullptr);
        gFailAtRow = -1;
        gCall = SWriterCall();
        gBeforeResult = gAfterResult = 0;
        gBeforeCalls = gAfterCalls = 0;
        folder = host->Root() / "out";
        fs::create_directories(folder);
        image.reset(NewOmbrixDiscardImage(16, 8));
        ASSERT_TRUE(image);
        // One colour for the whole image, so the expected bytes can be worked out: the row writer
        // puts out 0x99 first, the low byte, while the raw module writes 0x33, 0x66, 0x99.
        image->SetIVs(0xFF336699ul);
    }
    void TearDown() override
    {
        // Taken down in the reverse of the order in SetUp: the image goes while the application
        // and its discard environment still exist, and the system goes last.
        image.reset();
        host.reset();
        appl.reset();
        UlvraSysTerminate_(0);
    }
    // A record for the image and a target in the output folder.
    sSaveImageParams Record(const std::string& name, long type, const char* extension)
    {
        // The record holds only a pointer to this member, so one target is live at a time. A
        // second call to Record also changes where an earlier record points.
        target = SpecOf((folder / name).string());
        sSaveImageParams p;
        COmbrix_SaveImage::Construct_SaveImageParams(&p, 0);
        p.image = image.get();
        p.target = &target;
        p.typeCode = type;
        // The extension must not be null and must fit the record's field with its ending zero. ""
        // stands for no extension.
        std::strcpy(p.extension, extension);
        return p;
    }
    std::vector<std::string> Listing() const { return Listing(folder); }
    static std::vector<std::string> Listing(const fs::path& in)
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(in))
            names.push_back(e.path().filename().string());
        // A directory is walked in no fixed order; sorting lets the tests compare with a written
        // list. Subfolders are listed too, by name.
        std::sort(names.begin(), names.end());
        return names;
    }
    // A result as a child's exit status carries it.
    static int LowByte(long result) { return int(result & 0xFF); }
    // The size the image-file front reads from a file.
    static std::pair<long, long> ReadSize(const std::string& path)
    {
        // A file that cannot be opened gives -1 by -1, a size no image has, so the comparison in
        // the test fails instead of reading an unopened file.
        CImImageFile file;
        if (file.Open(CFileSp(path.c_str()), 0, 1, 0, 0, 32) != 0)
            return {-1, -1};
        return {file.Width(), file.Height()};
    }

    std::unique_ptr<SaveAppl> appl;
    std::unique_ptr<CTestOmbrixHost> host;
    std::unique_ptr<CImage> image;
    fs::path folder;
    FSSpec target{};
};

TEST_F(SaveTest, ARecordIsClearedOrPresetForJpeg)
{
    sSaveImageParams p;
    // Only the address is used. The record is never saved in this test, so nothing looks for an
    // image behind the pointer.
    int dummy = 0;
    p.image = &dummy;
    p.bits = 32;
    p.hdpi = 3;
    p.before = Before;
    p.deleteFirst = 1;
    ASSERT_EQ(COmbrix_SaveImage::Construct_SaveImageParams(&p, 1), 0);
    EXPECT_EQ(p.image, nullptr);
    EXPECT_EQ(p.bits, 0ul);
    EXPECT_EQ(p.hdpi, 0.0f);
    EXPECT_EQ(p.before, nullptr);
    EXPECT_EQ(p.deleteFirst, 0);
    EXPECT_EQ(p.typeCode, kJpeg);
    EXPECT_EQ(p.option, 3);
    EXPECT_STREQ(p.extension, ".jpg");
    // The record still holds the JPEG preset from the call above, so this shows that 0 clears the
    // type, the option and the extension as well.
    ASSERT_EQ(COmbrix_SaveImage::Construct_SaveImageParams(&p, 0), 0);
    EXPECT_EQ(p.typeCode, 0);
    EXPECT_EQ(p.option, 0);
    EXPECT_STREQ(p.extension, "");

    // The stored form is 48 bytes with every pointer as zero.
    unsigned char bytes[kSaveImageParamsSize];
    // The pointers are set again after the clearing, so the zeros found below come from the
    // conversion and not from an empty record.
    p.image = &dummy;
    p.target = &target;
    p.after = After;
    p.typeCode = kJpeg;
    std::strcpy(p.extension, ".jpeg");
    SaveImageParamsToBytes(p, bytes);
    for (int at : {0, 20, 24, 28})
        EXPECT_EQ(bytes[at] | bytes[at + 1] | bytes[at + 2] | bytes[at + 3], 0) << at;
    // The type is stored low byte first: 0x4A504547 becomes 47 45 50 4A, which reads "GEPJ".
    EXPECT_EQ(std::memcmp(bytes + 32, "GEPJ", 4), 0);
    // Six bytes are compared, so the zero that ends the five characters is checked too.
    EXPECT_EQ(std::memcmp(bytes + 40, ".jpeg", 6), 0);
}

TEST_F(SaveTest, APresetRecordWithAnImageAndATargetIsSavedAsJpeg)
{
    sSaveImageParams p = Record("plain.jpg", 0, "");
    // The preset also clears the image and the target that Record filled in, which is why both are
    // set again before the save.
    COmbrix_SaveImage::Construct_SaveImageParams(&p, 1);
    p.image = image.get();
    p.target = &target;
    ASSERT_EQ(COmbrix_SaveImage::Save_CImageOrCMrImage_NoDialog(&p), 0);
    EXPECT_EQ(ReadSize((folder / "plain.jpg").string()), std::make_pair(16l, 8l));
    EXPECT_EQ(Listing(), std::vector<std::string>{"plain.jpg"});  // no new file left beside it
}

TEST_F(SaveTest, EveryWriterOfTheRegistrySavesByTypeOrByExtension)
{
    // Walks the registry instead of a fixed list, so a format added later is covered without a
    // change here. Entries without a writer are skipped, and so is the test type, which has its
    // own tests.
    for (long i = 0; i < COmbrix_InternalRW::Count(); ++i) {
        const sFormatEntry* e = COmbrix_InternalRW::Entry(i);
        if (!e->writerPresent || !e->writerFactory || long(e->typeCodes[0]) == kTestType)
            continue;
        char extension[5];
        COmbrix_InternalRW::ExtensionCodeToText(long(e->extensionCodes[0]), extension);
        const std::string name = std::string("by type") + extension;
        sSaveImageParams p = Record(name, long(e->typeCodes[0]), "");
        ASSERT_EQ(COmbrix_SaveImage::Save_CImageOrCMrImage_NoDialog(&p), 0) << e->name;
        // A format that can be written but not read cannot be checked by its size; for those the
        // result of the save has to do.
        if (e->readerPresent) {
            EXPECT_EQ(ReadSize((folder / name).string()), std::make_pair(16l, 8l)) << e->name;
        }

        // Type 0 with the extension: the writer is found by the extension
        // and the record takes its type.
        p = Record(std::string("by extension") + extension, 0, extension);
        ASSERT_EQ(COmbrix_SaveImage::Save_CImageOrCMrImage_NoDialog(&p), 0) << e->name;
        EXPECT_EQ(p.typeCode, long(e->typeCodes[0])) << e->name;
        EXPECT_GT(fs::file_size(folder / (std::string("by extension") + extension)), 0u) << e->name;
    }
}

TEST_F(SaveTest, BitsAndResolutionsReachTheWriterAsGiven)
{
    const struct {
        unsigned long bits;
        unsigned char moreThan24;
    } cases[] = {{0, 0}, {24, 0}, {25, 1}, {32, 1}};
    // The flag turns on above 24 bits, so 24 gives 0 and 25 gives 1, and 0 bits counts as not
    // more. Each pass saves over the file of the pass before.
    for (const auto& c : cases) {
        sSaveImageParams p = Record("rows.tst", kTestType, "");
        p.bits = c.bits;
        p.hdpi = c.bits == 0 ? 0.0f : 300.0f;
        ASSERT_EQ(COmbrix_SaveImage::Save_CImageOrCMrImage_NoDialog(&p), 0);
        EXPECT_EQ(gCall.moreThan24, c.moreThan24) << c.bits;
        EXPECT_EQ(gCall.hdpi, p.hdpi) << c.bits;  // 0 stays 0
        EXPECT_EQ(gCall.vdpi, 0.0f);
        EXPECT_EQ(fs::file_size(folder / "rows.tst"), 16u * 8 * 4);
    }
}

TEST_F(SaveTest, SavingOverAFileReplacesItOnlyWhenTheNewOneIsWhole)
{
    const fs::path path = folder / "picture.tst";
    WriteBytes(path, {'o', 'l', 'd'});
    // Fails with some rows already written, the case in which writing straight into the target
    // would have destroyed the old contents.
    gFailAtRow = 3;
    sSaveImageParams p = Record("picture.tst", kTestType, "");
    EXPECT_EQ(COmbrix_SaveImage::Save_CImageOrCMrImage_NoDialog(&p), kUlvraErrIO);
    EXPECT_EQ(ReadBytes(path), (std::vector<unsigned char>{'o', 'l', 'd'}));
    EXPECT_EQ(Listing(), std::vector<std::string>{"picture.tst"});  // the part written is gone

    gFailAtRow = -1;
    // The same record is used again: the failed save left its image, target and type fit for
    // another try.
    ASSERT_EQ(COmbrix_SaveImage::Save_CImageOrCMrImage_NoDialog(&p), 0);
    const auto bytes = ReadBytes(path);
    ASSERT_EQ(bytes.size(), 16u * 8 * 4);
    EXPECT_EQ(bytes[0], 0x99);
    EXPECT_EQ(Listing(), std::vector<std::string>{"picture.tst"});

    // A JPEG over a JPEG, too.
    p = Record("photo.jpg", kJpeg, ".jpg");
    ASSERT_EQ(COmbrix_SaveImage::Save_CImageOrCMrImage_NoDialog(&p), 0);
    // Its size differs from the 16 by 8 of the first save, so the size read back tells which of
    // the two pictures the file holds.
    CImage* wide = NewOmbrixDiscardImage(40, 10);
    ASSERT_NE(wide, nullptr);
    wide->SetIVs(0xFF000000ul);
    p.image = wide;
    EXPECT_EQ(COmbrix_SaveImage::Save_CImageOrCMrImage_NoDialog(&p), 0);
    EXPECT_EQ(ReadSize((folder / "photo.jpg").string()), std::make_pair(40l, 10l));
    // The record only borrows the image, so the test frees it, and p must not be saved again after
    // this.
    delete wide;
}

TEST_F(SaveTest, DeleteFirstWithAWriterErrorLeavesNoFile)
{
    const fs::path path = folder / "picture.tst";
    WriteBytes(path, {'o', 'l', 'd'});
    gFailAtRow = 0;
    sSaveImageParams p = Record("picture.tst", kTestType, "");
    // This gives up the protection of the test above: the old file is removed before the writer
    // starts, so an error at the very first row leaves neither the old file nor a new one.
    p.deleteFirst = 1;
    EXPECT_EQ(COmbrix_SaveImage::Save_CImageOrCMrImage_NoDialog(&p), kUlvraErrIO);
    EXPECT_TRUE(Listing().empty());
}

TEST_F(SaveTest, AMissingFolderFailsAndIsNotMade)
{
    sSaveImageParams p = Record("missing/x.jpg", kJpeg, ".jpg");
    EXPECT_NE(COmbrix_SaveImage::Save_CImageOrCMrImage_NoDialog(&p), 0);
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

// Run where permissions hold (as root, in a child that is not): a folder the
// user may not write keeps its file, even one the user may write.
TEST_F(SaveTest, AReadOnlyFolderKeepsItsFile)
{
    const fs::path locked = folder / "locked";
    fs::create_directories(locked);
    WriteBytes(locked / "x.jpg", {'o', 'l', 'd'});
    fs::permissions(locked / "x.jpg", fs::perms(0666));
    // Locked last, because the file inside must be made and given its mode while the folder can
    // still be written.
    fs::permissions(locked, fs::perms(0555));
    sSaveImageParams p = Record("locked/x.jpg", kJpeg, ".jpg");
    // Root passes the permission checks, so the save runs in a child without those rights. Its
    // exit status carries only 8 bits, so both sides are cut to their low byte before they are
    // compared.
    EXPECT_EQ(RunUnprivileged([&] { return LowByte(COmbrix_SaveImage::Save_CImageOrCMrImage_NoDialog(&p)); }),
              LowByte(kUlvraErrPermission));
    EXPECT_EQ(ReadBytes(locked / "x.jpg"), (std::vector<unsigned char>{'o', 'l', 'd'}));
    EXPECT_EQ(Listing(locked), std::vector<std::string>{"x.jpg"});
}

TEST_F(SaveTest, ASaveThatNothingCanWriteIsNoSuccess)
{
    sSaveImageParams p = Record("x.zzz", 0x5A5A5A5A, ".zzz");
    p.after = After;
    EXPECT_EQ(COmbrix_SaveImage::Save_CImageOrCMrImage_NoDialog(&p), kUlvraErrUnexpectedType);
    // The type the caller gave is replaced by 0 when no writer is found, so a caller that wants to
    // try again must set it anew.
    EXPECT_EQ(p.typeCode, 0);
    // The after callback runs for a failed save too, not only for a good one.
    EXPECT_EQ(gAfterCalls, 1);
    EXPECT_TRUE(Listing().empty());

    // With Control held the built-in writers are passed over for the
    // plug-ins, and no plug-in writes JPEG here.
    appl->control = true;
    p = Record("x.jpg", kJpeg, ".jpg");
    EXPECT_EQ(COmbrix_SaveImage::Save_CImageOrCMrImage_NoDialog(&p), kUlvraErrUnexpectedType);
    EXPECT_TRUE(Listing().empty());
}

TEST_F(SaveTest, TheCallbacksFrameTheSave)
{
    sSaveImageParams p = Record("rows.tst", kTestType, "");
    p.before = Before;
    p.after = After;
    // Any result but 0 from the before callback ends the save with that result. Nothing is
    // written, and the after callback is not called.
    gBeforeResult = 24;
    EXPECT_EQ(COmbrix_SaveImage::Save_CImageOrCMrImage_NoDialog(&p), 24);
    EXPECT_EQ(gAfterCalls, 0);
    EXPECT_TRUE(Listing().empty());

    gBeforeResult = 0;
    gAfterResult = 7;
    EXPECT_EQ(COmbrix_SaveImage::Save_CImageOrCMrImage_NoDialog(&p), 7);  // after's result when the save gave 0
    EXPECT_TRUE(fs::exists(folder / "rows.tst"));
    // Now the save fails while the after callback still returns 7. The save's error wins; the
    // callback's result counts only when the save gave 0.
    gFailAtRow = 1;
    EXPECT_EQ(COmbrix_SaveImage::Save_CImageOrCMrImage_NoDialog(&p), kUlvraErrIO);  // the save's error stands
    // Once for the good save and once for the failed one. The save stopped by the before callback
    // added nothing.
    EXPECT_EQ(gAfterCalls, 2);
}

TEST_F(SaveTest, LinkSavesProposeTheLinksNameAndRememberTheChoiceWhateverTheDialogGives)
{
    std::filesystem::create_directories(host->App() / "pictures");
    CImLink link;
    const std::string source = (folder / "Harbour at dusk.tst").string();
    WriteBytes(source, {1});
    link.SetFileSpec(CFileSp(source.c_str()));
    link.SetImageName("Harbour at dusk.tst");
    unsigned char popup = 0;
    // The user cancels the save dialog.
    Win32SetDialogScript([](Win32DialogRequest* r, void*) { r->button = IDCANCEL; }, nullptr);
    EXPECT_EQ(CImLink2::SaveCImage(&link, image.get(), 32, 150.0f, 0.0f, popup, Before, After, kTestType, 5, ".tst"),
              kUlvraErrCancelled);
    const sOmbrixPrefs& prefs = OmbrixPrefs();
    // The proposal is the link's image name without its extension, placed in the pictures folder.
    // It is stored although the user cancelled.
    EXPECT_STREQ(prefs.records[kPrefsSaveFile].spec.path, (host->App() / "pictures" / "Harbour at dusk").c_str());
    EXPECT_EQ(prefs.records[kPrefsSaveFile].valid, 1);
    EXPECT_STREQ(prefs.records[kPrefsSaveFolder].spec.path, (host->App().string() + "/pictures/").c_str());
    const sSaveImageParams& r = prefs.saveRequest;
    EXPECT_EQ(r.image, image.get());
    EXPECT_EQ(r.bits, 32ul);
    EXPECT_EQ(r.hdpi, 150.0f);
    EXPECT_EQ(r.vdpi, 72.0f);  // neither the argument nor the link gives one
    EXPECT_EQ(r.typeCode, kTestType);
    EXPECT_EQ(r.option, 5);
    EXPECT_STREQ(r.extension, ".tst");
    // The target points into the preferences, not at a copy, so the next proposal changes it as
    // well. r is a reference too, and the checks further down read the newer request through it.
    EXPECT_EQ(r.target, &prefs.records[kPrefsSaveFile].spec);
    EXPECT_EQ(gBeforeCalls, 0);  // the dialog came first and gave up

    // Without a link: no name, 24 bits, 72 dpi; no new link on an error.
    CImLink* made = reinterpret_cast<CImLink*>(&popup);
    EXPECT_EQ(CImLink2::SaveImageWithLinkCommon(nullptr, image.get(), made, 0, 0, 0, popup, nullptr, nullptr, 0, 0, 0,
                                                nullptr),
              kUlvraErrInvalidParameter);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(CImLink2::SaveCImage(nullptr, image.get(), 0, 0, 0, popup, nullptr, nullptr, 0, 0, nullptr),
              kUlvraErrCancelled);
    // With no name to propose, only the folder with its closing slash is stored, in place of the
    // name from the call before.
    EXPECT_STREQ(prefs.records[kPrefsSaveFile].spec.path, (host->App().string() + "/pictures/").c_str());
    EXPECT_EQ(r.bits, 24ul);
    EXPECT_EQ(r.hdpi, 72.0f);
    EXPECT_EQ(r.vdpi, 72.0f);
    EXPECT_EQ(CImLink2::SaveCImage(&link, image.get(), made, 0, 0, 0, popup, nullptr, nullptr, 0, 0, nullptr),
              kUlvraErrCancelled);
    EXPECT_EQ(made, nullptr);
    // The script is set for the whole process and would otherwise answer the dialogs of later
    // tests.
    Win32SetDialogScript(nullptr, nullptr);

    // The popup cannot be built either; its result comes back unchanged.
    popup = 1;
    EXPECT_EQ(CImLink2::SaveCImage(&link, image.get(), 0, 0, 0, popup, nullptr, nullptr, 0, 0, nullptr),
              kUlvraErrHandled);
    EXPECT_EQ(popup, 1);
    // Printing has its dialog: cancelled here, which is no error.
    EXPECT_EQ(CImLink2::PrintCImage(&link, image.get()), 0);
}

}  // namespace

namespace {

constexpr long kRawType = 0x4F524157;  // 'ORAW', the raw format module's

// What the raw format module writes for a picture of one colour.
std::vector<unsigned char> RawBytes(long width, long height, std::initializer_list<unsigned char> pixel)
{
    // A header of 16 bytes, the four letters and then width, height and planes as 32-bit numbers
    // with the low byte first, followed by the pixels. For 16 by 20 in three planes that is 16 +
    // 960 = 976 bytes, with the height stored as 14 00 00 00.
    std::vector<unsigned char> bytes = {'O', 'R', 'A', 'W'};
    for (uint32_t v : {uint32_t(width), uint32_t(height), uint32_t(pixel.size())})
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
    for (long n = 0; n < width * height; ++n)
        bytes.insert(bytes.end(), pixel);
    return bytes;
}

// The saves that go through the image services: the test modules in the
// plug-in folder, the save dialog and the popups answered by a script.
class SaveServicesTest : public SaveTest {
protected:
    void SetUp() override
    {
        // The base comes first, because the host it makes gives the folders used below.
        SaveTest::SetUp();
        InstallPSModule(host->App(), "RawFormat.8bi");
        InstallPSModule(host->App(), "Export.8be");
        exported = host->Root() / "exported.txt";
        setenv("ORVANE_TEST_EXPORT_FILE", exported.c_str(), 1);
        // Reads chosen and popupItem when a dialog opens, not now, so a test can change them
        // between two saves. With chosen empty the save request is left as it came, which counts
        // as a cancel.
        dialogs.act = [this](Win32DialogRequest* r) {
            if (r->kind == kWin32SaveFile && !chosen.empty()) {
                // The type whose pattern is the chosen name's extension.
                const std::vector<std::string> texts = FilterTexts(r->filter);
                const std::string pattern = "*" + fs::path(chosen).extension().string();
                // The texts come in pairs of name and pattern, so patterns sit at odd places, and
                // the filter index counts from 1: place 1 gives 1 and place 3 gives 2.
                for (size_t i = 1; i < texts.size(); i += 2)
                    if (texts[i] == pattern)
                        r->filterIndex = DWORD(i / 2 + 1);
                ScriptedDialogs::Choose(r, chosen);
            }
            if (r->kind == kWin32PopupMenu)
                r->button = MenuCommandOf(r->menu, popupItem);
        };
    }
    void TearDown() override
    {
        // Both variables are removed here and not only in the tests, so one that stops at a failed
        // ASSERT does not leave them to the next.
        unsetenv("ORVANE_TEST_EXPORT_FILE");
        unsetenv("ORVANE_TEST_RAW_FAIL_AT_ROW");
        SaveTest::TearDown();
    }
    // Gives the first line of the file the export module wrote, or an empty string when there is
    // no such file.
    std::string Exported() const
    {
        std::ifstream in(exported);
        std::string line;
        std::getline(in, line);
        return line;
    }

    ScriptedDialogs dialogs;
    std::string chosen;     // the save dialog's choice; empty: cancel
    std::string popupItem;  // the popup's; empty: nothing
    fs::path exported;
};

TEST_F(SaveServicesTest, TheFormatModuleWritesANewFileThatReplacesTheTargetOnlyWhenWhole)
{
    const fs::path path = folder / "photo.raw";
    WriteBytes(path, {'o', 'l', 'd'});
    // Twenty rows make bands of 8, 8 and 4, so a failure after the first band leaves an unfinished
    // file. The fixture's own image of 8 rows would be complete by then.
    std::unique_ptr<CImage> tall(NewOmbrixDiscardImage(16, 20));
    ASSERT_TRUE(tall);
    tall->SetIVs(0xFF336699ul);
    sSaveImageParams p = Record("photo.raw", 0, ".raw");
    p.image = tall.get();
    // The module fails once its first band of 8 rows is written: the old
    // file stays as it was and nothing is left beside it.
    setenv("ORVANE_TEST_RAW_FAIL_AT_ROW", "8", 1);
    EXPECT_EQ(COmbrix_SaveImage::Save_CImageOrCMrImage_NoDialog(&p), kUlvraErrHandled);
    EXPECT_EQ(ReadBytes(path), (std::vector<unsigned char>{'o', 'l', 'd'}));
    EXPECT_EQ(Listing(), std::vector<std::string>{"photo.raw"});

    // Written whole, it takes the old file's place.
    unsetenv("ORVANE_TEST_RAW_FAIL_AT_ROW");
    ASSERT_EQ(COmbrix_SaveImage::Save_CImageOrCMrImage_NoDialog(&p), 0);
    EXPECT_EQ(ReadBytes(path), RawBytes(16, 20, {0x33, 0x66, 0x99}));
    // The record began with type 0, so the module was found by ".raw" and its type was put into
    // the record.
    EXPECT_EQ(p.typeCode, kRawType);
    EXPECT_STREQ(p.target->path, path.c_str());
    EXPECT_EQ(Listing(), std::vector<std::string>{"photo.raw"});

    // Control held passes the built-in writers over, and no module writes
    // JPEG: nothing is written.
    const fs::path jpeg = folder / "photo.jpg";
    WriteBytes(jpeg, {'o', 'l', 'd'});
    sSaveImageParams j = Record("photo.jpg", kJpeg, ".jpg");
    appl->control = true;
    EXPECT_EQ(COmbrix_SaveImage::Save_CImageOrCMrImage_NoDialog(&j), kUlvraErrUnexpectedType);
    EXPECT_EQ(ReadBytes(jpeg), (std::vector<unsigned char>{'o', 'l', 'd'}));
}

TEST_F(SaveServicesTest, SavingOverAFileKeepsItsPermissionsItsLinkAndItsMode)
{
    const std::vector<unsigned char> old = {'o', 'l', 'd'};
    const struct {
        const char* what;
        fs::perms folderMode;  // of the folder the target lies in
        fs::perms fileMode;    // of the old file, kept at the end
        bool link;             // the target is a link to the file, in another folder
        // Set where the outcome rests on the system's own permission checks, which root would
        // pass. The other refusals are expected whoever runs the test.
        bool child;
        long result;
    } cases[] = {
        {"read-only file", fs::perms(0755), fs::perms(0444), false, false, kUlvraErrPermission},
        {"file of mode 0600", fs::perms(0755), fs::perms(0600), false, false, 0},
        {"link to a file elsewhere", fs::perms(0755), fs::perms(0640), true, false, 0},
        {"link to a read-only file", fs::perms(0755), fs::perms(0444), true, false, kUlvraErrPermission},
        // Not read-only (others may write it), but its owner, the saver, may
        // not, though the folder lets the saver make and rename files.
        {"file the saver may not write", fs::perms(0777), fs::perms(0066), false, true, kUlvraErrPermission},
        {"folder without write permission", fs::perms(0555), fs::perms(0666), false, true, kUlvraErrPermission},
        {"file the saver may write but not read", fs::perms(0777), fs::perms(0222), false, true, 0},
    };
    // Numbers a fresh folder for each run, case0 to case13 for seven cases with two writers, so no
    // run sees the files or modes of another.
    int n = 0;
    for (bool plugin : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (plugin ? ", format plug-in" : ", built-in writer"));
            const std::string extension = plugin ? ".raw" : ".tst";
            const fs::path here = folder / ("case" + std::to_string(n++));
            const fs::path elsewhere = here / "pictures";
            fs::create_directories(elsewhere);
            const fs::path file = (c.link ? elsewhere : here) / ("picture" + extension);
            // Hides the fixture's member of the same name inside this loop. Record still fills the
            // member, and this path serves the checks.
            const fs::path target = here / ("picture" + extension);
            WriteBytes(file, old);
            if (c.link)
                fs::create_symlink(fs::path("pictures") / file.filename(), target);
            // The folder's mode comes last: 0555 would stop the files and the link from being made
            // by a user who is not root.
            fs::permissions(file, c.fileMode);
            fs::permissions(here, c.folderMode);
            // The path is worked out from its text alone, giving for example "case2/picture.tst".
            // Resolving it on disk would follow the link, and the save would then never meet it.
            sSaveImageParams p = Record(target.lexically_relative(folder).string(), plugin ? kRawType : kTestType,
                                        extension.c_str());
            auto save = [&] { return COmbrix_SaveImage::Save_CImageOrCMrImage_NoDialog(&p); };
            if (c.child)
                EXPECT_EQ(RunUnprivileged([&] { return LowByte(save()); }), LowByte(c.result));
            else
                EXPECT_EQ(save(), c.result);

            // Checked before the next line adds read permission, which files of mode 0066 or 0222
            // need before their owner can read them back.
            EXPECT_EQ(fs::status(file).permissions(), c.fileMode);
            fs::permissions(file, fs::perms::owner_read, fs::perm_options::add);
            const auto bytes = ReadBytes(file);
            if (c.result)
                EXPECT_EQ(bytes, old);
            else if (plugin)
                EXPECT_EQ(bytes, RawBytes(16, 8, {0x33, 0x66, 0x99}));
            else
                EXPECT_EQ(bytes.size(), 16u * 8 * 4);
            // A save through a link must write the file it points to. Putting a plain file in the
            // link's place would fail here.
            EXPECT_EQ(fs::is_symlink(target), c.link);
            // Nothing written is left beside either.
            fs::permissions(here, fs::perms::owner_all, fs::perm_options::add);
            // The order is the sorted one: "picture.tst" comes before "pictures" because the dot
            // sorts before the s.
            EXPECT_EQ(Listing(here), (std::vector<std::string>{target.filename().string(), "pictures"}));
            EXPECT_EQ(Listing(elsewhere).size(), c.link ? 1u : 0u);
        }
}

TEST_F(SaveServicesTest, ALinkSaveThatWroteItsFileGivesALinkToIt)
{
    CImLink link;
    const std::string source = (folder / "source.tst").string();
    WriteBytes(source, {1});
    link.SetFileSpec(CFileSp(source.c_str()));
    link.SetUserData1(77);
    chosen = (folder / "chosen.tst").string();
    unsigned char popup = 0;
    CImLink* made = nullptr;
    // No type and no extension are given, so the writer follows from the filter the script picks
    // for the chosen name, "*.tst".
    ASSERT_EQ(CImLink2::SaveCImage(&link, image.get(), made, 32, 200.0f, 0.0f, popup, nullptr, nullptr, 0, 0, nullptr),
              0);
    ASSERT_NE(made, nullptr);
    // The new link belongs to the caller, so it is taken into a unique_ptr before the checks.
    std::unique_ptr<CImLink> owned(made);
    EXPECT_STREQ(made->FileSpec().Path(), chosen.c_str());
    EXPECT_STREQ(made->ImageName(), "chosen.tst");
    EXPECT_EQ(made->TypeCode(), kTestType);
    EXPECT_EQ(made->HorizontalDPI(), 200.0f);
    EXPECT_EQ(made->BitDepth(), 32);
    EXPECT_EQ(made->UserData1(), 77ul);
    EXPECT_TRUE(made->IsLinked());
    EXPECT_EQ(fs::file_size(chosen), 16u * 8 * 4);
    EXPECT_STREQ(OmbrixPrefs().records[kPrefsSaveFolder].spec.path, (folder.string() + "/").c_str());

    // A writer error and a cancel give no link.
    const struct {
        const char* what;
        std::string chosen;
        long failAt;
        long result;
    } cases[] = {
        {"writer error", (folder / "failed.tst").string(), 2, kUlvraErrIO},
        {"cancel", "", -1, kUlvraErrCancelled},
    };
    for (const auto& c : cases) {
        chosen = c.chosen;
        gFailAtRow = c.failAt;
        // Set to something other than null for each case, so the null checked below must come from
        // the call.
        made = reinterpret_cast<CImLink*>(&popup);
        EXPECT_EQ(CImLink2::SaveCImage(&link, image.get(), made, 0, 0, 0, popup, nullptr, nullptr, 0, 0, nullptr),
                  c.result)
            << c.what;
        EXPECT_EQ(made, nullptr) << c.what;
    }
    EXPECT_FALSE(fs::exists(folder / "failed.tst"));
}

TEST_F(SaveServicesTest, ThePopupsExportPluginSavesWithoutANewLink)
{
    CImLink link;
    link.SetFileSpec(CFileSp((folder / "source.tst").string().c_str()));
    unsigned char popup = 1;
    popupItem = "Pixel Sum";  // in the export submenu below "Save As..."
    CImLink* made = nullptr;
    EXPECT_EQ(CImLink2::SaveCImage(&link, image.get(), made, 0, 0, 0, popup, Before, After, 0, 0, nullptr), 0);
    EXPECT_EQ(made, nullptr);
    // The module was given the picture's 16 x 8 pixels in three planes.
    EXPECT_EQ(Exported(), "16 8 3 " + std::to_string(16 * 8 * (0x33 + 0x66 + 0x99)));
    EXPECT_EQ(gBeforeCalls, 1);
    EXPECT_EQ(gAfterCalls, 1);
    EXPECT_EQ(popup, 1);

    // Nothing chosen, and the save dialog of "Save As..." cancelled: the
    // results come back as they are, the flag stays.
    for (const char* item : {"", "Save As..."}) {
        popupItem = item;
        popup = 1;
        EXPECT_EQ(CImLink2::SaveCImage(&link, image.get(), 0, 0, 0, popup, nullptr, nullptr, 0, 0, nullptr),
                  *item ? kUlvraErrCancelled : kUlvraErrHandled)
            << item;
        EXPECT_EQ(popup, 1) << item;
    }
    // Only "Save As..." opened the save dialog. The export plug-in and the empty choice went by
    // without it.
    EXPECT_EQ(dialogs.Count(kWin32SaveFile), 1u);
}

}  // namespace

// The plug-in host's public operations end to end on the test modules:
// acquiring with pictures delivered to the program, exporting, filtering
// (also at an input rate of 2), reading and writing through format modules
// with the fallback between readers, and the selectors each module was
// called with.
#include "DropCanvas.h"
#include "PSHostFixture.h"
#include "ScriptedDialogs.h"

#include "formats/CImImageFile.h"
#include "formats/CImMrImageFile.h"
#include "links/CImLink.h"
#include "frame/OmbrixDroppedFiles.h"
#include "frame/OmbrixHost.h"
#include "frame/OmbrixPopupMenus.h"
#include "frame/OmbrixUtilities.h"
#include "services/COmbrix_PSHost.h"

#include <foundation/CMemPool.h>
#include <foundation/UlvraErrors.h>
#include <imaging/CImage.h>
#include <tresk/CMrImage.h>

#include <win32/Win32.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace fs = std::filesystem;
using namespace orvane::test;

namespace {

constexpr long kRawType = 0x4F524157;    // 'ORAW'
constexpr long kPickyType = 0x5049434B;  // 'PICK'

// A picture whose pixel (x, y) is 0xFF and f(x, y) in the colour bytes.
std::unique_ptr<CImage> MakeImage(long width, long height, const std::function<uint32_t(long, long)>& f)
{
    std::unique_ptr<CImage> image(NewOmbrixDiscardImage(width, height));
    if (!image)
        return image;
    CImNavigator nav(image.get(), nullptr, 1, 1);
    for (long y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(nav.B_() + y * nav.BytesPerRow());
        for (long x = 0; x < width; ++x)
            row[x] = 0xFF000000u | (f(x, y) & 0xFFFFFF);
    }
    return image;
}

std::vector<uint32_t> PixelsOf(CImage* image)
{
    std::vector<uint32_t> out;
    CImNavigator nav(image);
    for (unsigned long y = 0; y < nav.TotalY(); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(nav.B_() + y * nav.BytesPerRow());
        out.insert(out.end(), row, row + nav.TotalX());
    }
    return out;
}

std::vector<uint32_t> PixelsOf(CMrImage* image)
{
    std::unique_ptr<CImage> whole(NewOmbrixDiscardImage(long(image->Width()), long(image->Height())));
    if (!whole || !image->CopyIVsTo(whole.get()))
        return {};
    return PixelsOf(whole.get());
}

uint32_t Pattern(long x, long y) { return uint32_t(x * 11 + y) << 16 | uint32_t(x * 3 + y * 7) << 8 | uint32_t(y * 9 + 5); }

class PSHostRuns : public PSHostTest {
protected:
    void SetUp() override
    {
        PSHostTest::SetUp();
        // The library's start: its texts and the delivery request.
        CImLink::Initialize();
        COmbrix_Options::Set_Option_EnablePSFilterPlugins(1);
        log = host.Root() / "selectors.log";
        setenv("ORVANE_TEST_SELECTOR_LOG", log.c_str(), 1);
        canvas = CreateDropCanvas();
        dialogs.act = [this](Win32DialogRequest* r) {
            if (r->kind == kWin32PopupMenu) {
                popups.push_back(Win32DescribeMenu(r->menu));
                long index = -1;
                menuOfGroup180.push_back(FindPopupMenuByGroup(180, &index) == r->menu);
                r->button = MenuCommandOf(r->menu, popupItem);
            } else if (r->kind == kWin32SaveFile && !savePath.empty()) {
                ScriptedDialogs::Choose(r, savePath);
            }
        };
    }
    void TearDown() override
    {
        DeliveredPaths();  // the blocks of drops no test took
        DestroyWindow(canvas);
        unsetenv("ORVANE_TEST_SELECTOR_LOG");
        unsetenv("ORVANE_TEST_ACQUIRE_PICTURES");
        unsetenv("ORVANE_TEST_EXPORT_FILE");
        unsetenv("ORVANE_TEST_HALFRATE_ROW");
        unsetenv("ORVANE_TEST_RAW_FAIL_AT_ROW");
        PSHostTest::TearDown();
    }
    // The selectors called since the last look, "module selector" each.
    std::vector<std::string> Selectors()
    {
        std::vector<std::string> lines;
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        in.close();
        fs::remove(log);
        return lines;
    }
    static std::vector<std::string> Calls(const char* module, std::initializer_list<int> selectors)
    {
        std::vector<std::string> lines;
        for (int s : selectors)
            lines.push_back(std::string(module) + " " + std::to_string(s));
        return lines;
    }
    // The paths of the files posted as dropped, in order; the blocks taken.
    std::vector<std::string> DeliveredPaths()
    {
        MSG msg{};
        while (PeekMessageA(&msg, canvas, WM_DROPFILES, WM_DROPFILES, PM_REMOVE))
            DispatchedDrops().push_back(msg.lParam);
        std::vector<std::string> paths;
        for (LPARAM lp : DispatchedDrops()) {
            auto block = reinterpret_cast<HGLOBAL>(lp);
            if (const auto* bytes = static_cast<const char*>(GlobalLock(block))) {
                paths.emplace_back(bytes + 20);
                GlobalUnlock(block);
            }
            EXPECT_TRUE(TakePostedDropBlock(block));
            GlobalFree(block);
        }
        DispatchedDrops().clear();
        return paths;
    }
    long Load(const char* module, eLoadMode mode, const FSSpec* file, void*& image, bool tiled = false,
              bool pixels = true)
    {
        char name[256] = {};
        CopyTextBounded(module, name, sizeof name);
        return COmbrix_PSHost::LoadPSPluginImageInto_AppImage(name, sizeof name, image, tiled ? 1 : 0, width, height,
                                                              hres, vres, depth, type, file, mode, pixels, 0);
    }

    ScriptedDialogs dialogs;
    std::vector<std::string> popups;
    std::vector<bool> menuOfGroup180;
    std::string popupItem, savePath;
    fs::path log;
    HWND canvas = nullptr;
    long width = 0, height = 0, depth = 0, type = 0;
    float hres = 0, vres = 0;
};

// ---- acquire -----------------------------------------------------------------------

TEST_F(PSHostRuns, AnAcquireModuleIsStartedAgainForEachPictureAndEachIsDelivered)
{
    Install("Acquire.8ba");
    COmbrix_Options::Set_Option_AlwaysSavePSImportedImagesToTempFile(1);
    void* image = nullptr;
    EXPECT_EQ(Load("Test Camera", kLoadAcquirePlugin, nullptr, image), 0);
    EXPECT_EQ(image, nullptr);  // every picture went to the program
    EXPECT_EQ(Selectors(), Calls("acquire", {4, 1, 2, 2, 3, 1, 2, 2, 3, 1, 2, 2, 3, 5}));
    const fs::path imports = host.App() / "imports";
    const std::vector<std::string> expected = {(imports / "Picture 001.jpg").string(),
                                               (imports / "Picture 002.jpg").string(),
                                               (imports / "Picture 003.jpg").string()};
    EXPECT_EQ(DeliveredPaths(), expected);
    // Picture n has the blue 40 n.
    for (size_t n = 0; n < expected.size(); ++n) {
        CImImageFile file;
        ASSERT_EQ(file.Open(CFileSp(expected[n].c_str()), 0, 0, 0, 0, 32), 0);
        CImage* read = nullptr;
        ASSERT_EQ(file.ReadImage(read), 0);
        std::unique_ptr<CImage> owned(read);
        EXPECT_EQ(read->Width(), 24u);
        EXPECT_EQ(read->Height(), 16u);
        EXPECT_NEAR(double(PixelsOf(read)[5 * 24 + 5] & 0xFF), 40.0 * double(n + 1), 6.0) << n;
    }
}

TEST_F(PSHostRuns, AcceptingTheFirstPictureKeepsItForTheCallerAndTheHeaderAloneTakesNoPixels)
{
    Install("Acquire.8ba");
    COmbrix_Options::Set_Option_AlwaysSavePSImportedImagesToTempFile(0);
    COmbrix_Options::Set_Option_ForMultipleImageAcquire_AcceptFirstImageAndIgnoreTheRest(1);
    for (bool tiled : {false, true}) {
        SCOPED_TRACE(tiled ? "tiled" : "plain");
        void* image = nullptr;
        ASSERT_EQ(Load("Test Camera", kLoadAcquirePlugin, nullptr, image, tiled), 0);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(Selectors(), Calls("acquire", {4, 1, 2, 2, 3, 5}));
        EXPECT_EQ(width, 24);
        EXPECT_EQ(height, 16);
        EXPECT_EQ(depth, 24);
        EXPECT_EQ(hres, 150.0f);
        EXPECT_EQ(type, 0x3842414D);  // '8BAM'
        std::vector<uint32_t> pixels = tiled ? PixelsOf(static_cast<CMrImage*>(image)) : PixelsOf(static_cast<CImage*>(image));
        if (tiled)
            delete static_cast<CMrImage*>(image);
        else
            delete static_cast<CImage*>(image);
        ASSERT_EQ(pixels.size(), 24u * 16);
        for (long y = 0; y < 16; ++y)
            for (long x = 0; x < 24; ++x)
                ASSERT_EQ(pixels[size_t(y * 24 + x)] & 0xFFFFFF, uint32_t(x * 10) << 16 | uint32_t(y * 15) << 8 | 40)
                    << x << "," << y;
    }
    void* none = nullptr;
    ASSERT_EQ(Load("Test Camera", kLoadAcquirePlugin, nullptr, none, false, false), 0);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(Selectors(), Calls("acquire", {4, 1, 3, 5}));
    EXPECT_EQ(width, 24);
    EXPECT_TRUE(DeliveredPaths().empty());
}

TEST_F(PSHostRuns, ASinglePictureTheModuleNamedStaysWithTheCallerUnlessEveryPictureIsSaved)
{
    Install("Acquire.8ba");
    setenv("ORVANE_TEST_ACQUIRE_PICTURES", "1", 1);
    setenv("ORVANE_TEST_ACQUIRE_NAME", "Holiday", 1);
    struct Case {
        unsigned char alwaysSave;
        bool kept;
    } const cases[] = {{0, true}, {1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.alwaysSave));
        COmbrix_Options::Set_Option_AlwaysSavePSImportedImagesToTempFile(c.alwaysSave);
        void* image = nullptr;
        EXPECT_EQ(Load("Test Camera", kLoadAcquirePlugin, nullptr, image), 0);
        EXPECT_EQ(image != nullptr, c.kept);
        delete static_cast<CImage*>(image);
        EXPECT_EQ(Selectors(), Calls("acquire", {4, 1, 2, 2, 3, 5}));
        const std::vector<std::string> delivered = DeliveredPaths();
        if (c.kept) {
            EXPECT_TRUE(delivered.empty());
        } else {
            EXPECT_EQ(delivered, std::vector<std::string>{(host.App() / "imports" / "Picture 001.jpg").string()});
        }
    }
    unsetenv("ORVANE_TEST_ACQUIRE_NAME");
}

TEST_F(PSHostRuns, TheImportSettingsChooseWhereAcquiredPicturesAreSaved)
{
    Install("Acquire.8ba");
    setenv("ORVANE_TEST_ACQUIRE_PICTURES", "2", 1);
    COmbrix_Options::Set_Option_AlwaysSavePSImportedImagesToTempFile(1);
    const fs::path trips = host.Root() / "trips";
    fs::create_directories(trips);
    savePath = (trips / "Trip.jpg").string();
    EXPECT_EQ(ChooseDeliveryFile(), 0);
    void* image = nullptr;
    EXPECT_EQ(Load("Test Camera", kLoadAcquirePlugin, nullptr, image), 0);
    EXPECT_EQ(image, nullptr);
    const std::vector<std::string> delivered = DeliveredPaths();
    ASSERT_EQ(delivered.size(), 2u);
    for (const std::string& path : delivered) {
        EXPECT_EQ(fs::path(path).parent_path(), trips);
        EXPECT_TRUE(fs::exists(path));
    }
    EXPECT_NE(delivered[0], delivered[1]);
    // The folder gone, pictures go to the import folder again.
    fs::remove_all(trips);
    EXPECT_EQ(Load("Test Camera", kLoadAcquirePlugin, nullptr, image), 0);
    for (const std::string& path : DeliveredPaths())
        EXPECT_EQ(fs::path(path).parent_path(), host.App() / "imports");
}

TEST_F(PSHostRuns, WithoutANameTheAcquireModuleIsChosenFromAPopup)
{
    Install("Acquire.8ba");
    COmbrix_Options::Set_Option_AlwaysSavePSImportedImagesToTempFile(0);
    COmbrix_Options::Set_Option_ForMultipleImageAcquire_AcceptFirstImageAndIgnoreTheRest(1);
    struct Case {
        const char* item;
        long result;
        bool image;
    } const cases[] = {
        {"Test Camera", 0, true},
        {"", kUlvraErrHandled, false},                       // nothing chosen
        {"Add Plug-in Folder...", kUlvraErrCancelled, false},  // the folder chooser cancelled
    };
    for (const Case& c : cases) {
        popupItem = c.item;
        char name[64] = {};
        void* image = nullptr;
        EXPECT_EQ(COmbrix_PSHost::LoadPSPluginImageInto_AppImage(name, sizeof name, image, 0, width, height, hres,
                                                                 vres, depth, type, nullptr, kLoadAcquirePlugin, 1, 0),
                  c.result)
            << c.item;
        EXPECT_EQ(image != nullptr, c.image) << c.item;
        delete static_cast<CImage*>(image);
        if (c.image) {
            EXPECT_STREQ(name, "Test Camera");
        }
    }
    ASSERT_EQ(popups.size(), 3u);
    EXPECT_EQ(popups[0], "1 Test Camera\n-\n2 Add Plug-in Folder...\n");
}

// ---- export ------------------------------------------------------------------------------

TEST_F(PSHostRuns, AnExportModuleIsGivenThePictureBandByBand)
{
    Install("Export.8be");
    const fs::path exported = host.Root() / "exported.txt";
    setenv("ORVANE_TEST_EXPORT_FILE", exported.c_str(), 1);
    auto image = MakeImage(20, 19, Pattern);
    ASSERT_TRUE(image);
    uint64_t sum = 0;
    for (uint32_t p : PixelsOf(image.get()))
        sum += (p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF);
    CMrImage tiled(CImCreation(OmbrixSpoolSystem(), 20, 19), 8);
    image->ResetActiveArea();
    ASSERT_TRUE(tiled.CopyIVsFrom(image.get(), 0));
    for (bool isTiled : {false, true}) {
        SCOPED_TRACE(isTiled ? "tiled" : "plain");
        sSaveImageParams p;
        p.image = isTiled ? static_cast<void*>(&tiled) : image.get();
        p.multiResolution = isTiled;
        char name[64] = "Pixel Sum";
        ASSERT_EQ(COmbrix_PSHost::Save_AppImage_via_PSExportOrFormatSavePlugIn(name, sizeof name,
                                                                               kPSPluginSaveExport, &p),
                  0);
        EXPECT_EQ(Selectors(), Calls("export", {4, 1, 2, 2, 2, 3}));  // bands of 8 rows
        std::ifstream in(exported);
        std::string line;
        std::getline(in, line);
        EXPECT_EQ(line, "20 19 3 " + std::to_string(sum));
    }
    // A module not found by its name.
    sSaveImageParams p;
    p.image = image.get();
    char missing[64] = "Nobody";
    EXPECT_EQ(COmbrix_PSHost::Save_AppImage_via_PSExportOrFormatSavePlugIn(missing, sizeof missing,
                                                                           kPSPluginSaveExport, &p),
              1);
}

// ---- filters ----------------------------------------------------------------------------

TEST_F(PSHostRuns, AFilterIsGivenItsAreasAndTheResultIsWrittenBack)
{
    Install("Invert.8bf");
    auto inverted = [](long x, long y) { return ~Pattern(x, y) & 0xFFFFFF; };
    // In place, its parameters kept and handed back unchanged next time.
    auto image = MakeImage(20, 19, Pattern);
    void* parameters = nullptr;
    float h = 72, v = 72;
    long bits = 32;
    char name[64] = "Invert.8bf";  // by its file name
    ASSERT_EQ(COmbrix_PSHost::PSHost_Filter_Name(name, sizeof name, image.get(), nullptr, 0, h, v, bits, &parameters),
              0);
    EXPECT_EQ(Selectors(), Calls("invert", {1, 2, 3, 4, 4, 5}));  // bands of 16 rows
    std::vector<uint32_t> expected;
    for (long y = 0; y < 19; ++y)
        for (long x = 0; x < 20; ++x)
            expected.push_back(0xFF000000u | inverted(x, y));
    EXPECT_EQ(PixelsOf(image.get()), expected);
    ASSERT_NE(parameters, nullptr);
    const PIHandle kept = parameters;
    ASSERT_EQ(COmbrix_PSHost::PSHost_Filter_Name(name, sizeof name, image.get(), nullptr, 0, h, v, bits, &parameters),
              0);
    EXPECT_EQ(parameters, kept);
    EXPECT_EQ(*static_cast<int32_t*>(GlobalLock(static_cast<HGLOBAL>(parameters))), 2);  // two runs counted
    GlobalUnlock(static_cast<HGLOBAL>(parameters));
    GlobalFree(static_cast<HGLOBAL>(parameters));
    EXPECT_EQ(PixelsOf(image.get()), PixelsOf(MakeImage(20, 19, Pattern).get()));  // inverted back
    Selectors();

    // Into a new image: the source stays as it was; tiled pictures too.
    void* result = nullptr;
    ASSERT_EQ(COmbrix_PSHost::PSHost_Filter_Name(name, sizeof name, image.get(), &result, 0, h, v, bits, nullptr), 0);
    std::unique_ptr<CImage> made(static_cast<CImage*>(result));
    ASSERT_TRUE(made);
    EXPECT_EQ(PixelsOf(made.get()), expected);
    EXPECT_EQ(PixelsOf(image.get()), PixelsOf(MakeImage(20, 19, Pattern).get()));
    CMrImage tiled(CImCreation(OmbrixSpoolSystem(), 20, 19), 8);
    image->ResetActiveArea();
    ASSERT_TRUE(tiled.CopyIVsFrom(image.get(), 0));
    ASSERT_EQ(COmbrix_PSHost::PSHost_Filter_Name(name, sizeof name, &tiled, nullptr, 1, h, v, bits, nullptr), 0);
    EXPECT_EQ(PixelsOf(&tiled), expected);
    EXPECT_EQ(tiled.ActiveArea(), tiled.TotalArea());
}

TEST_F(PSHostRuns, AtTheInputRateTwoAFilterSeesEverySecondRowAndColumn)
{
    Install("HalfRate.8bf");
    // Columns in pairs of one colour, rows all different.
    auto source = [](long x, long y) { return Pattern(x / 2, y); };
    auto image = MakeImage(20, 16, source);
    float h = 72, v = 72;
    long bits = 32;
    char name[64] = "HalfRate.8bf";
    ASSERT_EQ(COmbrix_PSHost::PSHost_Filter_Name(name, sizeof name, image.get(), nullptr, 0, h, v, bits, nullptr), 0);
    EXPECT_EQ(Selectors(), Calls("halfrate", {1, 2, 3, 4, 5}));
    const std::vector<uint32_t> pixels = PixelsOf(image.get());
    for (long y = 0; y < 16; ++y)
        for (long x = 0; x < 20; ++x) {
            // The top left quarter holds the picture at half its size.
            const uint32_t want = x < 10 && y < 8 ? source(2 * x, 2 * y) : source(x, y);
            ASSERT_EQ(pixels[size_t(y * 20 + x)] & 0xFFFFFF, want) << x << "," << y;
        }

    // Row 16384 at the rate 2 is row 32768: past any 16-bit row, and past
    // the picture. It is refused, never wrapped round to a row above it.
    setenv("ORVANE_TEST_HALFRATE_ROW", "16384", 1);
    const std::vector<uint32_t> before = PixelsOf(image.get());
    EXPECT_EQ(COmbrix_PSHost::PSHost_Filter_Name(name, sizeof name, image.get(), nullptr, 0, h, v, bits, nullptr),
              kUlvraErrHandled);
    EXPECT_EQ(Selectors(), Calls("halfrate", {1, 2, 3, 5}));  // never continued
    EXPECT_EQ(PixelsOf(image.get()), before);
}

// ---- file-format modules ----------------------------------------------------------

TEST_F(PSHostRuns, ReadersAreTriedInTableOrderUntilOneReadsTheFile)
{
    Install("Picky.8bi");  // found first
    Install("RawFormat.8bi");
    const fs::path narrow = host.Root() / "narrow.raw", wide = host.Root() / "wide.raw";
    WriteRawPicture(narrow, 4, 3, 3);
    WriteRawPicture(wide, 20, 3, 3);
    struct Case {
        const char* name;
        fs::path file;
        long type;
        std::vector<std::string> selectors;
        bool grey;  // read by the picky one, as grey
    } const cases[] = {
        {"", narrow, kPickyType, Calls("picky", {1, 2, 3, 3, 4}), true},
        // Refused at its start, the picky one is finished and the next tried.
        {"", wide, kRawType, {"picky 1", "picky 2", "picky 4", "raw 1", "raw 2", "raw 3", "raw 3", "raw 4"}, false},
        {"Raw Test Picture", narrow, kRawType, Calls("raw", {1, 2, 3, 3, 4}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.filename().string() + " " + c.name);
        FSSpec spec = SpecOf(c.file.string());
        void* image = nullptr;
        ASSERT_EQ(Load(c.name, kLoadFormatPlugin, &spec, image), 0);
        std::unique_ptr<CImage> owned(static_cast<CImage*>(image));
        ASSERT_TRUE(owned);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(Selectors(), c.selectors);
        const std::vector<uint32_t> pixels = PixelsOf(owned.get());
        const long w = long(owned->Width());
        for (long y = 0; y < long(owned->Height()); ++y)
            for (long x = 0; x < w; ++x) {
                const uint32_t r = RawSample(x, y, 0);
                const uint32_t want = c.grey ? r << 16 | r << 8 | r
                                             : r << 16 | uint32_t(RawSample(x, y, 1)) << 8 | RawSample(x, y, 2);
                ASSERT_EQ(pixels[size_t(y * w + x)] & 0xFFFFFF, want) << x << "," << y;
            }
    }

    // The header alone; a file no module reads; a module not there.
    FSSpec spec = SpecOf(wide.string());
    void* image = nullptr;
    ASSERT_EQ(Load("", kLoadFormatPlugin, &spec, image, false, false), 0);
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(width, 20);
    EXPECT_EQ(height, 3);
    EXPECT_EQ(depth, 24);
    const fs::path odd = host.Root() / "odd.xyz";
    WriteBytes(odd, {1, 2, 3});
    FSSpec oddSpec = SpecOf(odd.string());
    EXPECT_EQ(Load("", kLoadFormatPlugin, &oddSpec, image), kUlvraErrInvalidFormat);
    EXPECT_EQ(Load("Nobody", kLoadFormatPlugin, &spec, image), 1);
    EXPECT_EQ(image, nullptr);
}

TEST_F(PSHostRuns, AFormatWriteRunsEveryPhaseAndReplacesTheFileOnlyWhenWhole)
{
    Install("RawFormat.8bi");
    auto image = MakeImage(6, 10, Pattern);
    const fs::path target = host.Root() / "out.raw";
    WriteBytes(target, {'o', 'l', 'd'});
    FSSpec spec = SpecOf(target.string());
    sSaveImageParams p;
    p.image = image.get();
    p.target = &spec;
    char name[64] = "Raw Test Picture";
    // Failing after its first band, the old file stays and no new one is left.
    setenv("ORVANE_TEST_RAW_FAIL_AT_ROW", "8", 1);
    EXPECT_EQ(COmbrix_PSHost::Save_AppImage_via_PSExportOrFormatSavePlugIn(name, sizeof name, kPSPluginSaveFormat, &p),
              kUlvraErrHandled);
    EXPECT_EQ(ReadBytes(target), (std::vector<unsigned char>{'o', 'l', 'd'}));
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(host.Root()))
        files += e.is_regular_file();
    EXPECT_EQ(files, 2u);  // out.raw and the selector log
    Selectors();

    unsetenv("ORVANE_TEST_RAW_FAIL_AT_ROW");
    ASSERT_EQ(COmbrix_PSHost::Save_AppImage_via_PSExportOrFormatSavePlugIn(name, sizeof name, kPSPluginSaveFormat, &p),
              0);
    EXPECT_EQ(Selectors(), Calls("raw", {5, 6, 8, 9, 10, 12, 13, 14, 15, 15, 16}));
    const std::vector<unsigned char> bytes = ReadBytes(target);
    ASSERT_EQ(bytes.size(), 16u + 6 * 10 * 3);
    for (long y = 0; y < 10; ++y)
        for (long x = 0; x < 6; ++x) {
            const uint32_t pixel = Pattern(x, y);
            const size_t at = 16 + size_t(y * 6 + x) * 3;
            ASSERT_EQ(bytes[at], pixel >> 16 & 0xFF);
            ASSERT_EQ(bytes[at + 1], pixel >> 8 & 0xFF);
            ASSERT_EQ(bytes[at + 2], pixel & 0xFF);
        }

    // A target without a path is asked for.
    const fs::path asked = host.Root() / "asked.raw";
    savePath = asked.string();
    FSSpec empty{};
    p.target = &empty;
    ASSERT_EQ(COmbrix_PSHost::Save_AppImage_via_PSExportOrFormatSavePlugIn(name, sizeof name, kPSPluginSaveFormat, &p),
              0);
    EXPECT_STREQ(empty.path, asked.c_str());
    EXPECT_EQ(ReadBytes(asked), bytes);
    // Cancelled, the run ends with 24, which the module's unload gives as
    // the silent 26 (nothing written).
    savePath.clear();
    FSSpec cancelled{};
    p.target = &cancelled;
    EXPECT_EQ(COmbrix_PSHost::Save_AppImage_via_PSExportOrFormatSavePlugIn(name, sizeof name, kPSPluginSaveFormat, &p),
              kUlvraErrHandled);
}

// ---- the OS-modal state ---------------------------------------------------------------

unsigned long gCanvasSetting = 7;
std::vector<unsigned long> gSettingsSet;

unsigned long ExchangeSetting(unsigned long value)
{
    gSettingsSet.push_back(value);
    const unsigned long old = gCanvasSetting;
    gCanvasSetting = value;
    return old;
}

TEST_F(PSHostRuns, TheOsModalStateNestsAndRestoresTheCanvasSettingAndThePool)
{
    SOmbrixHost withSetting = OmbrixHost();
    withSetting.exchangeHostCanvasSetting = ExchangeSetting;
    SetOmbrixHost(&withSetting);
    gCanvasSetting = 7;
    gSettingsSet.clear();
    CMemPool* before = CMemPool::Selected();
    {
        COsModalState outer;
        EXPECT_EQ(OsModalLevel(), 1);
        EXPECT_EQ(CMemPool::Selected(), CMemPool::Data());
        EXPECT_EQ(gCanvasSetting, 0x100000ul);
        COsModalState inner;
        EXPECT_EQ(OsModalLevel(), 2);
    }
    EXPECT_EQ(OsModalLevel(), 0);
    EXPECT_EQ(gCanvasSetting, 7ul);
    EXPECT_EQ(gSettingsSet, (std::vector<unsigned long>{0x100000, 7}));
    EXPECT_EQ(CMemPool::Selected(), before);
}

}  // namespace

// The out room on the main canvas: what it is built of and which service
// slots it fills, its keys, each of its six buttons to its output read back
// (the saved show opened again, the stand-alone show's folder, the picture
// in each writable format, the printed PDF, the mailed message, the web
// pages), a Show Page saved over itself, and its saved state.
#include "OutRoomTestSupport.h"

#include "MailFixture.h"
#include "MimeReader.h"
#include "PdfPages.h"

#include "dialogs/CPrintPreview.h"
#include "dialogs/CWWWDialog.h"
#include "document/CImArchive.h"
#include "document/CImLinkMgr.h"
#include "document/CSavedFile.h"
#include "document/ShowCommands.h"
#include "menus/CMainMenu.h"
#include "playback/CLayoutPage.h"
#include "rooms/CInOutRoomButtons.h"
#include "rooms/EditRoom.h"
#include "shell/EditDialogState.h"
#include "shell/ProgramServices.h"
#include "shell/WinMain.h"
#include "shell/AppString.h"
#include "widgets/CMiniTv.h"

#include <elements/CImElement.h>
#include <elements/CTxElement.h>
#include <links/CImLink.h>

#include <foundation/CReceiverData.h>
#include <foundation/CStack.h>
#include <imaging/CImage.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

// Opened in binary mode so that two files can be compared byte for byte. A file that cannot be
// opened gives an empty string, the same as an empty file, so a comparison of two results needs a
// size or existence check beside it.
std::string Bytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A typed character handed straight to a key procedure. It overrides nothing but the character
// code, so Control and Shift are whatever the base class answers.
class CharKey : public CReceiverData {
public:
    // The cast goes through unsigned char because plain char may be signed: a character above 127
    // would otherwise widen to a huge unsigned long.
    explicit CharKey(char c) : c(static_cast<unsigned char>(c)) {}
    unsigned long CharCode() const override { return c; }

private:
    unsigned long c;
};

// The picture of a file as the image library reads it: its size and the
// colour in its middle; false when it cannot be read.
bool ReadBack(const fs::path& file, long& w, long& h, uint32_t& middle)
{
    // The three results are written after the last check that can fail, so a caller that gets
    // false finds its own values untouched.
    CImLink* link = nullptr;
    CFileSp spec(file.string().c_str());
    if (GetImLinkMgr()->AcquireFile(link, spec) || !link)
        return false;
    CImage* loaded = nullptr;
    LoadLinkImage(loaded, link);
    // The image is owned from here on, so each return below frees it. The result of the load is
    // not looked at; a null or invalid picture tells that it failed.
    std::unique_ptr<CImage> picture(loaded);
    if (!picture || !picture->IsValid())
        return false;
    w = long(picture->Width());
    h = long(picture->Height());
    const CiRect all = picture->TotalArea();
    CImNavigator hold(picture.get(), &all, 0, 0, nullptr);
    // Takes the pixel at half the height and half the width, for a picture of 48 by 64 word 24 of
    // row 32. The mask drops the top byte, so the result compares with plain 0xRRGGBB colours.
    middle = hold.View().Words(static_cast<unsigned long>(h / 2))[w / 2] & 0xFFFFFF;
    return true;
}

// Compares the three low bytes one by one and ignores the top byte. With a tolerance of 8, a
// channel of 70 matches 78 but not 79. The channels become int before the subtraction, so that a
// negative difference does not wrap around.
bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

TEST_F(OutRoomTest, IsBuiltWithItsPartsAndFillsItsSlots)
{
    CElement* room = GetOutRoomElement();
    ASSERT_NE(room, nullptr);
    EXPECT_TRUE(room->Visible());
    ASSERT_NE(GetMiniTv(), nullptr);
    EXPECT_EQ(GetMiniTv()->Label()->Text(), "No pictures in the show");
    ASSERT_NE(GetWebDialog(), nullptr);
    EXPECT_TRUE(GetWebDialog()->IsValid()) << "the shipped templates are found";
    EXPECT_EQ(GetWebDialog()->DialogElement()->Parent(), room);
    ASSERT_NE(GetPrintPreview(), nullptr);
    EXPECT_EQ(GetPrintPreview()->PreviewElement()->Parent(), room);
    EXPECT_FALSE(PrintPreviewShown());
    EXPECT_EQ(room->ButtonProc(), &OutRoomButtonProc);
    EXPECT_EQ(room->KeyProc(), &OutRoomKeyProc);
    EXPECT_EQ(room->PointerProc(), &OutRoomPointerProc);
    // The order is that of the strip: procs[0] belongs to button1 and procs[5] to button6.
    // PressButton and GetOutRoomButtons()->Button() count from 0 in the same order.
    const CElButtonProc procs[] = {&SaveShowButton,  &SaveStandAloneButton, &SavePictureButton,
                                   &PrintSlideButton, &PrintAllButton,       &WebPagesButton};
    CElement* strips = room->FindByPathName("outButtonsContainer");
    ASSERT_NE(strips, nullptr);
    EXPECT_TRUE(strips->Visible());
    for (long i = 0; i < 6; ++i) {
        // The bar separates the levels of the path, so i = 0 looks for "bigButtons|button1" below
        // the container.
        CElement* button = strips->FindByPathName(("bigButtons|button" + std::to_string(i + 1)).c_str());
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->ButtonProc(), procs[i]) << i;
    }

    // Every slot the room fills, by name.
    const CRoomProcs& out = RoomServices().rooms[kRoomOut];
    const CMainMenuServices& menu = MainMenuServices();
    const std::vector<std::pair<const char*, bool>> slots = {
        {"RoomServices().rooms[out].enter", out.enter != nullptr},
        {"RoomServices().rooms[out].leave", out.leave != nullptr},
        {"RoomServices().rooms[out].build", out.build != nullptr},
        {"RoomServices().rooms[out].takeDown", out.takeDown != nullptr},
        {"RoomServices().rooms[out].saveState", out.saveState != nullptr},
        {"RoomServices().rooms[out].loadState", out.loadState != nullptr},
        {"RoomDataServices().makeSettingsDialog", RoomDataServices().makeSettingsDialog != nullptr},
        {"RoomDataServices().deleteSettingsDialog", RoomDataServices().deleteSettingsDialog != nullptr},
        {"MainMenuServices().showCurrentSlideInOutRoom", menu.showCurrentSlideInOutRoom != nullptr},
        {"MainMenuServices().printSetUp", menu.printSetUp != nullptr},
        {"MainMenuServices().print", menu.print != nullptr},
        {"MainMenuServices().settingsDialogVisible", menu.settingsDialogVisible != nullptr},
    };
    // EXPECT rather than ASSERT lets the loop go on after an empty slot, so one run names all that
    // are missing.
    for (const auto& [name, filled] : slots)
        EXPECT_TRUE(filled) << name << " is empty";
}

// Stands for a procedure the out room did not install. Its address is what the test compares; it
// does nothing itself.
long OthersPointerProc(CElement*, const C2iVector&) { return 0; }

TEST_F(OutRoomTest, TakenDownTheRoomLeavesNoneOfItsProceduresAndBuiltAgainItWorks)
{
    CElement* room = GetOutRoomElement();
    ASSERT_NE(room, nullptr);
    // The elements are collected before the take-down, so the checks after it need not ask the
    // strip for them. They outlive the room's procedures and are looked at again below.
    std::vector<CElement*> buttons;
    for (long i = 0; i < 6; ++i)
        buttons.push_back(GetOutRoomButtons()->Button(i));
    // A procedure another part put on one of the room's elements is not the
    // room's to take.
    buttons[0]->SetPointerProc(&OthersPointerProc);

    // Goes through the slot in the room table, so the test covers the registered procedure and not
    // just a function of that name.
    RoomServices().rooms[kRoomOut].takeDown();
    EXPECT_EQ(room->ButtonProc(), nullptr);
    EXPECT_EQ(room->KeyProc(), nullptr);
    EXPECT_EQ(room->PointerProc(), nullptr);
    for (CElement* b : buttons) {
        EXPECT_EQ(b->ButtonProc(), nullptr) << b->Name();
        EXPECT_EQ(b->HeartbeatProc(), nullptr) << b->Name();
    }
    EXPECT_EQ(buttons[0]->PointerProc(), &OthersPointerProc);
    // The foreign procedure is taken off by hand, since the room has just been shown to leave it,
    // and the room built next starts with a button free of it.
    buttons[0]->SetPointerProc(nullptr);

    // Built again, the room and its strip answer as before.
    ASSERT_EQ(BuildOutRoom(room), 0);
    EXPECT_EQ(room->ButtonProc(), &OutRoomButtonProc);
    EXPECT_EQ(room->KeyProc(), &OutRoomKeyProc);
    const CElButtonProc procs[] = {&SaveShowButton,  &SaveStandAloneButton, &SavePictureButton,
                                   &PrintSlideButton, &PrintAllButton,       &WebPagesButton};
    for (long i = 0; i < 6; ++i)
        EXPECT_EQ(GetOutRoomButtons()->Button(i)->ButtonProc(), procs[i]) << i;
    CharKey two('2');
    CElement* hit = nullptr;
    // Called through the pointer stored in the element, so it proves that the rebuilt room
    // installed a working key procedure and not merely that OutRoomKeyProc works.
    room->KeyProc()(room, &hit, &two);
    EXPECT_NE(hit, nullptr);
    EXPECT_EQ(PendingRoomSwitch(), kRoomSort);
    // The switch asked for is still queued; running it here leaves nothing pending for the end of
    // the test.
    RunQueue();
}

TEST_F(OutRoomTest, EnteringShowsTheCurrentSlideAndTheDigitsChangeRooms)
{
    AddSlides(3);
    show->MoveIndicator(2);
    // Entered again: the slide under the film strip's indicator.
    CCFEntryParms parms;
    ASSERT_EQ(OutRoomEnter(nullptr, GetOutRoomElement(), parms), 0);
    EXPECT_EQ(GetMiniTv()->CurrentIndex(), show->CurrentIndex());
    // The label counts from 1 and the index from 0, so index 2 reads "Slide 3".
    EXPECT_EQ(GetMiniTv()->Label()->Text(), "Slide " + std::to_string(show->CurrentIndex() + 1));

    struct Case {
        char key;
        long room;  // the switch asked for; kRoomNone: none
    } cases[] = {{'1', kRoomIn}, {'2', kRoomSort}, {'3', kRoomEdit}, {'4', kRoomNone}, {'a', kRoomNone}};
    // The digits 1 to 3 are taken and post a switch. '4' would be the room already shown and 'a'
    // is no room's key, so both leave hit null and nothing pending.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        CharKey key(c.key);
        CElement* hit = nullptr;
        OutRoomKeyProc(GetOutRoomElement(), &hit, &key);
        EXPECT_EQ(hit != nullptr, c.room != kRoomNone);
        EXPECT_EQ(PendingRoomSwitch(), c.room);
        // The rooms asked for are not there: the switch is refused.
        RunQueue();
        // The refusal leaves the out room current, which also gives the next row the same starting
        // point.
        EXPECT_EQ(CurrentRoomIndex(), kRoomOut);
    }
}

TEST_F(OutRoomTest, WithoutPicturesTheButtonsBeepButWebPagesSaySo)
{
    // The first five buttons beep once each and open nothing; the web button, index 5, is pressed
    // after the loop because it answers with a message instead.
    for (long i = 0; i < 5; ++i) {
        const unsigned long beeps = Win32BeepCount();
        EXPECT_EQ(PressButton(i), 0);
        EXPECT_EQ(Win32BeepCount(), beeps + 1) << i;
    }
    EXPECT_TRUE(dialogs.empty());
    EXPECT_EQ(PressButton(5), 0);
    // Stops the test here if no message came, since the next line reads the first one.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], AppString(kNoWebPicturesText));
    EXPECT_FALSE(WebDialogIsOpen);

    // A press beside the picture, or on a button that is not lit, is no press.
    AddSlides(1);
    EXPECT_EQ(PressButton(0, C2iVector(0, 0)), 0);
    CElement* button = GetOutRoomElement()->FindByPathName("outButtonsContainer|bigButtons|button1");
    CElement* hit = nullptr;
    // The procedure is called directly, without PressButton, at a point on the picture. With a
    // slide in the show and the point right, the missing light is what makes it ignore the press.
    button->ButtonProc()(button, &hit, C2iVector(44, 40), nullptr);
    EXPECT_EQ(hit, nullptr);
    EXPECT_TRUE(dialogs.empty());
}

// Three saves in a row: one with unconfirmed settings, which skips the settings dialog, one after
// reopening, which shows it, and one cancelled in it.
TEST_F(OutRoomTest, SaveShowWritesAShowSequenceThatOpensAgain)
{
    AddSlides(2);
    (*show->Sequence())[1]->duration = 9.0f;
    // Settings never confirmed: saved at once, as a Show Sequence.
    show->settingsConfirmed = 0;
    // Set to the wrong kind on purpose, so that the 0 expected after the save must come from the
    // save itself.
    show->standAlone = 1;
    const fs::path file = dir.Path() / "trip.shw";
    // Queues the name that the next file dialog is answered with; each save that is to go through
    // needs one of its own.
    paths.push_back(file.string());
    EXPECT_EQ(PressButton(0), 0);
    EXPECT_EQ(settingsOpened, 0);
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(show->standAlone, 0);
    EXPECT_FALSE(show->modified);
    EXPECT_NE(filters.back().find("*.shw"), std::string::npos);
    CFileSp spec = SpecOf(file);
    // Empties the show first, so the two slides and the duration of 9 checked below can come from
    // nowhere but the file.
    ASSERT_EQ(NewShow(true), 0);
    EXPECT_EQ(show->SlideCount(), 0u);
    ASSERT_EQ(OpenShow(&spec, nullptr), 0);
    ASSERT_EQ(show->SlideCount(), 2u);
    EXPECT_FLOAT_EQ((*show->Sequence())[1]->duration, 9.0f);
    EXPECT_EQ(std::string((*show->Sequence())[0]->ImLink()->FileSpec().Path()), files[0].string());
    // Opened from a file, the settings count as confirmed: the dialog comes.
    EXPECT_EQ(show->settingsConfirmed, 1);
    const fs::path again = dir.Path() / "again.shw";
    paths.push_back(again.string());
    WhenSettingsOpen(nullptr);
    EXPECT_EQ(PressButton(0), 0);
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_TRUE(fs::exists(again));
    // The dialog's Cancel keeps the file unwritten.
    const fs::path never = dir.Path() / "never.shw";
    // The name is queued although no file is wanted: a save that went on in spite of the Cancel
    // would then leave a file to be found.
    paths.push_back(never.string());
    WhenSettingsOpen(nullptr, false);
    EXPECT_EQ(PressButton(0), 0);
    EXPECT_FALSE(fs::exists(never));
}

// The stop signal arrives inside the settings dialog's nested loop. It has to close the dialog
// first, then end the program, and the save that opened the dialog must come back without writing.
TEST_F(OutRoomTest, AStopSignalWhileTheSettingsDialogIsUpCancelsItAndStops)
{
    // The slot is shared by the whole program, so it is put back on the last line. The checks in
    // between are EXPECTs, because a failing ASSERT would return before that and leave the
    // replacement to later tests.
    const auto saved = ProgramServices().closeEditDialog;
    ProgramServices().closeEditDialog = &CloseEditDialogToQuit;
    AddSlides(1);
    show->settingsConfirmed = 1;
    const fs::path file = dir.Path() / "never.shw";
    paths.push_back(file.string());
    steps.push_back([this] {
        CSettingsDialog2* d = Settings();
        // The step returns false until the dialog is visible and a nested loop is running. A
        // signal sent earlier would stop the program without a dialog to cancel.
        if (!d || !d->IsVisible() || app->Nesting() == 0)
            return false;
        ++settingsOpened;
        // Unchanged, the quit asks nothing.
        show->modified = false;
        StopOnConsoleSignal(CTRL_CLOSE_EVENT);
        return true;
    });
    const unsigned long beeps = Win32BeepCount();
    // Cleared before the press, so that a true value afterwards is the work of the signal.
    app->stopped = false;
    EXPECT_EQ(PressButton(0), 0);
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_TRUE(app->stopped);
    EXPECT_FALSE(Settings()->IsVisible());
    EXPECT_EQ(EditDialogState, kEditDialogNone);
    // Quitting with an edit dialog open is refused with a beep. The unchanged count shows that the
    // quit did not meet that refusal.
    EXPECT_EQ(Win32BeepCount(), beeps);
    EXPECT_FALSE(fs::exists(file)) << "the cancelled settings save nothing";
    ProgramServices().closeEditDialog = saved;
}

// Saves twice under the same name: first into an empty folder, to see what is put there, then over
// the result, to see that a player found there is not replaced.
TEST_F(OutRoomTest, AStandAloneShowGetsItsMediaAndThePlayersChosen)
{
    AddSlides(2);
    const fs::path folder = dir.Path() / "out";
    fs::create_directories(folder);
    const fs::path file = folder / "trip.sas";
    paths.push_back(file.string());
    WhenSettingsOpen([](CSettingsDialog2& d) {
        Press(d.Control(CSettingsDialog2::kIncludeWin));
        Press(d.Control(CSettingsDialog2::kIncludeMac));
    });
    EXPECT_EQ(PressButton(1), 0);
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(show->standAlone, 1);
    EXPECT_NE(filters.back().find("*.sas"), std::string::npos);
    // The pictures went into the media folder, the players beside the show.
    EXPECT_EQ(fs::exists(folder / "tripMedia"), true);
    // Two slides with a picture each should give two files; folders are not counted.
    size_t copies = 0;
    for (const auto& e : fs::directory_iterator(folder / "tripMedia"))
        copies += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(copies, 2u);
    for (const char* player : {"orvane-player", "Orvane Player"}) {
        SCOPED_TRACE(player);
        ASSERT_TRUE(fs::exists(folder / player));
        // The player is compared with the installation's own copy, found by the same relative path
        // the program would look under.
        CFileSp shipped;
        ASSERT_EQ(app->ResolveApplRelative((std::string("keloos/players/") + player).c_str(), shipped), 0);
        EXPECT_EQ(Bytes(folder / player), Bytes(shipped.Path()));
        // Two files that cannot be read would both come back empty and compare equal, so the size
        // is checked as well.
        EXPECT_GT(Bytes(folder / player).size(), 0u);
    }
    // A player already there is left as it is.
    { std::ofstream(folder / "orvane-player") << "mine"; }
    paths.push_back(file.string());
    // No procedure is given, so the settings are confirmed as they stand.
    WhenSettingsOpen(nullptr);
    EXPECT_EQ(PressButton(1), 0);
    EXPECT_EQ(Bytes(folder / "orvane-player"), "mine");

    // The show opens again as a stand-alone show.
    CFileSp spec = SpecOf(file);
    ASSERT_EQ(NewShow(true), 0);
    ASSERT_EQ(OpenShow(&spec, nullptr), 0);
    EXPECT_EQ(show->standAlone, 1);
    EXPECT_EQ(show->SlideCount(), 2u);
}

TEST_F(OutRoomTest, AMissingPlayerIsToldAndTheOtherIsNotTried)
{
    AddSlides(1);
    // The installation lacks the player entry 3 names.
    app->redirects["keloos/players/orvane-player"] = dir.Path() / "no-such-player";
    const fs::path folder = dir.Path() / "missing";
    fs::create_directories(folder);
    paths.push_back((folder / "trip.sas").string());
    WhenSettingsOpen([](CSettingsDialog2& d) {
        Press(d.Control(CSettingsDialog2::kIncludeWin));
        Press(d.Control(CSettingsDialog2::kIncludeMac));
    });
    // Both players are ticked, but the first failure ends the copying and becomes the result of
    // the press. The show was written before the players were tried, so its file stays while the
    // second player never appears.
    EXPECT_EQ(PressButton(1), kUlvraErrFileNotFound);
    EXPECT_TRUE(fs::exists(folder / "trip.sas")) << "the show itself is saved";
    // Guards the next line: back() on an empty vector is undefined.
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find("no-such-player"), std::string::npos) << messages.back();
    EXPECT_FALSE(fs::exists(folder / "Orvane Player"));
}

// A stand-alone save given up halfway must not turn the show into a stand-alone show; the next
// plain save would otherwise write the wrong kind.
TEST_F(OutRoomTest, ASaveThatDidNotGoThroughKeepsTheShowsKind)
{
    AddSlides(1);
    const fs::path file = dir.Path() / "kept.shw";
    paths.push_back(file.string());
    EXPECT_EQ(PressButton(0), 0);
    ASSERT_TRUE(fs::exists(file));
    const std::string saved = Bytes(file);
    // A stand-alone save cancelled in its file dialog: the show is still a
    // Show Sequence, and a plain save writes one.
    WhenSettingsOpen(nullptr);
    EXPECT_EQ(PressButton(1), 0);
    EXPECT_EQ(show->standAlone, 0);
    show->modified = true;
    EXPECT_EQ(SaveShow(false), 0);
    // The media folder takes its name from the show's file, as trip.sas gives tripMedia, so a
    // stand-alone save of kept.shw would have left keptMedia.
    EXPECT_FALSE(fs::exists(dir.Path() / "keptMedia")) << "no media folder for a Show Sequence";
    CFileSp spec = SpecOf(file);
    ASSERT_EQ(NewShow(true), 0);
    ASSERT_EQ(OpenShow(&spec, nullptr), 0);
    EXPECT_EQ(show->standAlone, 0);
}

TEST_F(OutRoomTest, TheCurrentPictureIsSavedInEveryWritableFormat)
{
    // The size matters here: pictures 64 wide and 48 high make a quarter turn visible as 48 by 64
    // in the saved files.
    AddSlides(2, 64, 48);
    // The second slide, turned a quarter: its picture is saved turned.
    (*show->Sequence())[1]->orientation = C22Matrix(0, 1, -1, 0);
    ASSERT_EQ(GetMiniTv()->ShowSlide(1), 0);
    // The dialog's list of formats, from a first save given up.
    EXPECT_EQ(PressButton(2), 0);
    ASSERT_EQ(filters.size(), 1u);
    std::vector<std::pair<std::string, std::string>> formats;  // label, extension
    {
        // The filter text comes as pairs of lines, first a label and then a pattern. From "*.bmp"
        // the part from the dot on, ".bmp", is kept. A pattern without a dot would make substr
        // throw.
        std::istringstream lines(filters[0]);
        std::string label, pattern;
        while (std::getline(lines, label) && std::getline(lines, pattern))
            formats.emplace_back(label, pattern.substr(pattern.find('.')));
    }
    ASSERT_GE(formats.size(), 5u) << filters[0];
    EXPECT_EQ(initialNames[0], "slide1") << "the picture's name is proposed";
    // The colour of the second slide's picture, red 70, green 90 and blue 170, which is 0x465AAA.
    const uint32_t colour = uint32_t(70) << 16 | uint32_t(90) << 8 | 170;
    int read = 0;
    for (size_t i = 0; i < formats.size(); ++i) {
        const auto& [label, ext] = formats[i];
        SCOPED_TRACE(label);
        const fs::path file = dir.Path() / "saved" / ("picture" + ext);
        fs::create_directories(file.parent_path());
        paths.push_back(file.string());
        // The file dialog counts its filters from 1, so the format at i = 0 is chosen with 1.
        filterIndex = DWORD(i + 1);
        EXPECT_EQ(PressButton(2), 0);
        ASSERT_TRUE(fs::exists(file));
        EXPECT_GT(fs::file_size(file), 0u);
        long w = 0, h = 0;
        uint32_t middle = 0;
        // Formats the library only writes are not read back.
        if (!ReadBack(file, w, h, middle))
            continue;
        ++read;
        EXPECT_EQ(w, 48);
        EXPECT_EQ(h, 64);
        // The middle of the picture is compared, where the turn cannot matter, with some room for
        // formats that do not keep colours exactly.
        EXPECT_TRUE(Near(middle, colour, 8)) << std::hex << middle;
    }
    // Formats that cannot be read back are skipped above, so this lower limit keeps the test from
    // passing when none could be.
    EXPECT_GE(read, 4);
}

TEST_F(OutRoomTest, AShowPageIsCopiedAndSavingItOverItselfKeepsIt)
{
    // A blank page of one colour.
    const fs::path page = dir.Path() / "pages" / "text.shp";
    fs::create_directories(page.parent_path());
    const uint32_t colour = 0x2060A0;
    {
        // The archive lives in a block of its own so that it is closed before the file's bytes are
        // read below.
        CImArchive archive(SpecOf(page), true);
        ASSERT_TRUE(archive.IsValid());
        CLayoutPage layout(CImVector(0xFF000000u | colour), 640, 480);
        ASSERT_EQ(layout.WriteArchive(archive), 0);
    }
    // Kept in memory, since the page is about to be saved over itself and the file could then no
    // longer tell what it held.
    const std::string content = Bytes(page);
    ASSERT_GT(content.size(), 0u);
    (*show->Sequence())[0]->SetPicture(LinkTo(page), nullptr);
    ASSERT_EQ(show->SlideCount(), 1u);
    ASSERT_EQ(GetMiniTv()->ShowSlide(0), 0);
    // Elsewhere: a copy, byte for byte.
    const fs::path copy = dir.Path() / "copy.shp";
    paths.push_back(copy.string());
    EXPECT_EQ(PressButton(2), 0);
    EXPECT_NE(filters.back().find("Show Page (*.SHP)"), std::string::npos);
    EXPECT_EQ(Bytes(copy), content);
    // Over itself: the page is still there, whole.
    paths.push_back(page.string());
    // Source and target are the same file here. A copy that emptied the target before reading the
    // source would lose the page, which the comparison with the bytes kept above would show.
    EXPECT_EQ(PressButton(2), 0);
    EXPECT_EQ(Bytes(page), content);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(std::string(SavedShowPageSpec().Path()), page.string());
    // Over a file that exists: replaced.
    { std::ofstream(copy, std::ios::binary) << "old"; }
    paths.push_back(copy.string());
    EXPECT_EQ(PressButton(2), 0);
    EXPECT_EQ(Bytes(copy), content);

    // With Alt the page is saved as the picture it draws.
    const fs::path picture = dir.Path() / "page.bmp";
    paths.push_back(picture.string());
    // Alt is held for this one press. The injected state lasts until it is taken back, so the
    // release must follow or later presses would count as Alt presses too.
    Win32InjectKey(VK_MENU, TRUE);
    EXPECT_EQ(PressButton(2), 0);
    Win32InjectKey(VK_MENU, FALSE);
    EXPECT_EQ(filters.back().find("Show Page (*.SHP)"), std::string::npos);
    long w = 0, h = 0;
    uint32_t middle = 0;
    ASSERT_TRUE(ReadBack(picture, w, h, middle));
    // The size is that of the layout page made at the start, 640 by 480, not that of any window or
    // preview.
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_TRUE(Near(middle, colour, 4)) << std::hex << middle;
}

class OutRoomPrinting : public OutRoomTest {
protected:
    // Being a member, the printer exists before SetUp runs and is removed after TearDown, so the
    // room is built and taken down with it present. Its rectangle covers the same 300 by 400 as
    // the page.
    CTestPrinterScope printer{"Room Printer", 72, 300, 400, RECT{0, 0, 300, 400}};
};

TEST_F(OutRoomPrinting, TheTwoPrintButtonsPrintToAFileAndTheMenuRowsToo)
{
    ORVANE_NEED_PDF_TOOLS();
    AddSlides(3);
    ASSERT_EQ(GetMiniTv()->ShowSlide(1), 0);
    print.printer = "Room Printer";
    print.clicks = {kPdPrintToFile};
    const fs::path one = dir.Path() / "one.pdf";
    paths.push_back(one.string());
    EXPECT_EQ(PressButton(3), 0);
    EXPECT_EQ(print.printDialogs, 1);
    EXPECT_EQ(PdfPageCount(one), 1);
    // The slide the mini TV shows, in the middle of its page.
    SPdfPage page = RenderPdfPage(one, 1, 72);
    // Checked before the pixel is read, because a page that failed to render has none.
    ASSERT_GT(page.width, 0);
    const uint32_t second = uint32_t(70) << 16 | uint32_t(90) << 8 | 170;
    // The point is halfway across and a third of the way down, (150, 133) on a page 300 by 400.
    // The wide tolerance of 24 allows for the way through printing and rendering.
    EXPECT_TRUE(Near(page.At(page.width / 2, page.height / 3), second, 24)) << std::hex << page.At(page.width / 2, page.height / 3);

    const fs::path all = dir.Path() / "all.pdf";
    paths.push_back(all.string());
    EXPECT_EQ(PressButton(4), 0);
    // Three pages although the mini TV shows one slide: this button goes by the whole show.
    EXPECT_EQ(PdfPageCount(all), 3);
    // The main menu's print row prints all slides the same way.
    const fs::path menu = dir.Path() / "menu.pdf";
    paths.push_back(menu.string());
    // Stops here when the slot is empty, as the next line calls through it.
    ASSERT_NE(MainMenuServices().print, nullptr);
    MainMenuServices().print();
    EXPECT_EQ(PdfPageCount(menu), 3);
    const int before = print.printDialogs;
    MainMenuServices().printSetUp();
    EXPECT_EQ(print.printDialogs, before + 1);
}

// The same button as for printing one slide, index 3, goes to the mail dialog when Alt is down.
// The message is then read back from the outbox rather than sent.
TEST_F(OutRoomTest, WithAltThePrintButtonMailsThePicture)
{
    AddSlides(2);
    ASSERT_EQ(GetMiniTv()->ShowSlide(1), 0);
    MailSetup mail;
    mail.UseOutbox();
    mailAnswer = [](Win32DialogRequest* r) {
        // Plays the user: control 1007 takes the address, 1005 the subject and 1006 the text, and
        // the click on OK closes the dialog.
        SetDlgItemTextA(r->dialog, 1007, "ann@example.org");
        SetDlgItemTextA(r->dialog, 1005, "Our trip");
        SetDlgItemTextA(r->dialog, 1006, "The second picture.");
        SendDlgItemMessageA(r->dialog, IDOK, BM_CLICK, 0, 0);
    };
    Win32InjectKey(VK_MENU, TRUE);
    EXPECT_EQ(PressButton(3), 0);
    Win32InjectKey(VK_MENU, FALSE);
    EXPECT_EQ(mailDialogs, 1);
    EXPECT_EQ(print.printDialogs, 0) << "nothing printed";
    const auto outbox = mail.Outbox();
    ASSERT_EQ(outbox.size(), 1u);
    MimeMessage m = ReadMime(MailSetup::Read(outbox[0]));
    EXPECT_NE(m.top.Header("to").find("ann@example.org"), std::string::npos);
    EXPECT_NE(m.top.Header("subject").find("Our trip"), std::string::npos);
    // Without this flag a message with no matching part would pass, since the checks inside the
    // loop would not run.
    bool attached = false;
    for (const MimePart& part : m.parts)
        if (part.Header("content-disposition").find("Wesk Image.jpg") != std::string::npos) {
            attached = true;
            ASSERT_GE(part.content.size(), 2u);
            // A JPEG file begins with the bytes FF D8. The cast is needed because char may be
            // signed and 0xFF would then compare as -1.
            EXPECT_EQ(uint8_t(part.content[0]), 0xFF);
            EXPECT_EQ(uint8_t(part.content[1]), 0xD8);
        }
    EXPECT_TRUE(attached);
}

TEST_F(OutRoomTest, TheWebButtonOpensTheDialogAndItWritesLinkedPages)
{
    AddSlides(3);
    EXPECT_EQ(PressButton(5), 0);
    EXPECT_TRUE(WebDialogIsOpen);
    EXPECT_TRUE(GetWebDialog()->DialogElement()->Visible());
    // The strip's other buttons wait while it is up.
    const unsigned long beeps = Win32BeepCount();
    EXPECT_EQ(PressButton(0), 0);
    EXPECT_EQ(Win32BeepCount(), beeps + 1);
    const fs::path web = dir.Path() / "web";
    fs::create_directories(web);
    // The chooser is answered with a file name inside the folder; the name "a" plays no part, and
    // the pages are expected in its folder.
    paths.push_back((web / "a").string());
    // Closing with true is what runs the export, so the result and the files can be checked
    // straight afterwards.
    GetWebDialog()->Close(true);
    EXPECT_FALSE(WebDialogIsOpen);
    EXPECT_EQ(GetWebDialog()->LastExportResult(), 0);
    // The folder chooser showed folders only.
    EXPECT_EQ(hidden, (std::vector<int>{edt1, stc3, cmb1, stc2}));
    for (int n = 1; n <= 3; ++n) {
        char name[32];
        // Pages count from 1 with four digits and pictures from 0, so page0001.htm shows
        // slide0.jpg and page0003.htm shows slide2.jpg.
        std::snprintf(name, sizeof name, "page%04d.htm", n);
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::exists(web / name));
        const std::string text = Bytes(web / name);
        const std::string picture = "slide" + std::to_string(n - 1) + ".jpg";
        EXPECT_NE(text.find("src=\"" + picture + "\""), std::string::npos);
        EXPECT_TRUE(fs::exists(web / picture));
        // There is no page before the first, so a link built by plain subtraction would show up as
        // page0000.
        EXPECT_EQ(text.find("page0000"), std::string::npos);
        // Of three pages the first has just a next link, the second both, and the third just a
        // previous one.
        EXPECT_EQ(text.find("rel=\"next\"") != std::string::npos, n < 3);
        EXPECT_EQ(text.find("rel=\"prev\"") != std::string::npos, n > 1);
        EXPECT_NE(text.find(" of 3"), std::string::npos);
    }
}

TEST_F(OutRoomTest, ThePrintPreviewsLayoutIsKeptBetweenRuns)
{
    CPrintPreview* preview = GetPrintPreview();
    EXPECT_EQ(preview->Grid(), 1);
    preview->SetLayout(3, false, true);
    ASSERT_EQ(SaveOutRoomState(nullptr), 0);
    CStack saved;
    ASSERT_EQ(saved.LoadFromAtom(nullptr, kOutRoomStateAtom, kMapRoomStateType), 0);
    // The saved state is a fixed-size record with the version field pushed after it. The version
    // therefore lies on top and is popped first.
    EXPECT_EQ(saved.Size(), kOutRoomRecordBytes + kStateVersionBytes);
    // Built again (as at the next start), the preview starts from it.
    TakeDownOutRoom();
    ASSERT_EQ(BuildOutRoom(GetRoomElement(kRoomOut)), 0);
    EXPECT_EQ(preview->Grid(), 3);
    EXPECT_FALSE(preview->NamesOn());
    EXPECT_TRUE(preview->NumbersOn());

    // A damaged saved state is forgotten: the room comes up as new.
    CStack damaged;
    // The writer takes a grid of 9 without complaint; the range is checked by the reader. That is
    // how the test can make a damaged state with the program's own function.
    ASSERT_EQ(WriteOutRoomState(damaged, SOutRoomRecord{9, 1, 1}), 0);
    ASSERT_EQ(damaged.SaveToAtom(nullptr, kOutRoomStateAtom, kMapRoomStateType), 0);
    EXPECT_EQ(LoadOutRoomState(nullptr), kUlvraErrDamaged);
    TakeDownOutRoom();
    ASSERT_EQ(BuildOutRoom(GetRoomElement(kRoomOut)), 0);
    EXPECT_EQ(preview->Grid(), 1);

    // What the reader refuses, and what it leaves alone.
    struct Case {
        const char* what;
        // Each damaged row spoils a single value: grids 0 and 5 are out of range, and 2 and -1 are
        // neither on nor off.
        long grid, names, numbers;
        // A state of another version is no error: the reader returns 0 but reports no match, so
        // the defaults stay.
        const char* version;
        long read;
    } cases[] = {
        {"grid 0", 0, 1, 1, kOutRoomStateVersion, kUlvraErrDamaged},
        {"grid 5", 5, 1, 1, kOutRoomStateVersion, kUlvraErrDamaged},
        {"names 2", 2, 2, 1, kOutRoomStateVersion, kUlvraErrDamaged},
        {"numbers -1", 2, 1, -1, kOutRoomStateVersion, kUlvraErrDamaged},
        {"another version", 2, 0, 0, "version 0.18", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CStack stack;
        ASSERT_EQ(WriteOutRoomState(stack, SOutRoomRecord{c.grid, c.names, c.numbers}), 0);
        char version[kStateVersionBytes] = {};
        // The version is on top, so it can be popped and replaced while the record below it stays
        // as written.
        ASSERT_EQ(stack.Pop(version, sizeof version), 0);
        // Cleared first so that no bytes of the longer old text remain; copying at most one byte
        // less than the field then keeps the closing zero.
        std::memset(version, 0, sizeof version);
        std::strncpy(version, c.version, sizeof version - 1);
        ASSERT_EQ(stack.Push(version, sizeof version), 0);
        SOutRoomRecord readBack;
        // Starts as true so that the false expected below must have been set by the reader.
        bool matched = true;
        EXPECT_EQ(ReadOutRoomState(stack, readBack, matched), c.read);
        EXPECT_FALSE(matched);
        // None of the rows writes a grid of 1, so finding 1 means the record still has its
        // default.
        EXPECT_EQ(readBack.grid, 1) << "nothing taken over";
    }
    CStack shortStack;
    char version[kStateVersionBytes] = {};
    std::strncpy(version, kOutRoomStateVersion, sizeof version - 1);
    // Three bytes stand where a whole record should be. The right version goes on top, so the
    // reader passes the version check and fails on the record itself.
    ASSERT_EQ(shortStack.Push("abc", 3), 0);
    ASSERT_EQ(shortStack.Push(version, sizeof version), 0);
    SOutRoomRecord none;
    bool matched = true;
    EXPECT_NE(ReadOutRoomState(shortStack, none, matched), 0) << "a record cut short";
    EXPECT_FALSE(matched);

    // The room going down saves it in the persistent environment.
    preview->SetLayout(2, true, false);
    // The layout set just before differs from what was saved earlier in the test, so the values 2,
    // 1 and 0 read below belong to this save.
    TakeDownRoomSystem();
    ASSERT_EQ(saved.LoadFromAtom(nullptr, kOutRoomStateAtom, kMapRoomStateType), 0);
    SOutRoomRecord record;
    ASSERT_EQ(ReadOutRoomState(saved, record, matched), 0);
    EXPECT_TRUE(matched);
    EXPECT_EQ(record.grid, 2);
    EXPECT_EQ(record.namesOn, 1);
    EXPECT_EQ(record.numbersOn, 0);
}

// The strip's labels come from the room's data file; resting on a small
// button or a large button's picture lights that large button, one at a
// time; only a lit ZUB button opens the print preview (not while an edit
// dialog is up), and under the preview or the web page dialog the strip
// stays dark.
TEST_F(OutRoomTest, TheStripLightsTheButtonUnderThePointerAndItsZUBButtonOpensThePreview)
{
    constexpr long kZUB = CInOutRoomButtons::kZUB;
    // Indexed by button number, short label first and verbose label second; the last row belongs
    // to kZUB.
    const std::vector<std::pair<std::string, std::string>> labels = {
        {"Save", "Save the show"},        {"Player", "Save with its player"}, {"Picture", "Save this picture"},
        {"Print", "Print this slide"},    {"Print all", "Print all slides"},  {"Web", "Make web pages"},
        {"Preview", "Print preview"},
    };
    CInOutRoomButtons* strip = GetOutRoomButtons();
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->IsOutRoom());
    EXPECT_EQ(strip->Container(), GetOutRoomElement()->FindByPathName("outButtonsContainer"));
    for (long i = 0; i <= kZUB; ++i) {
        auto* shortLabel = dynamic_cast<CTxElement*>(strip->ShortLabel(i));
        auto* verbose = dynamic_cast<CTxElement*>(strip->VerboseLabel(i));
        ASSERT_NE(shortLabel, nullptr) << i;
        ASSERT_NE(verbose, nullptr) << i;
        EXPECT_EQ(shortLabel->Text(), labels[size_t(i)].first) << i;
        EXPECT_EQ(verbose->Text(), labels[size_t(i)].second) << i;
    }

    // Works in the element's own coordinates, which the heartbeat procedures expect. An area from
    // (0, 0) to (88, 80) gives (44, 40).
    auto middle = [](const CElement* e) {
        const CiRect r = e->LocalLocation();
        return C2iVector((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    // The ZUB button has heartbeat procedures of its own, so the helper picks by index and the
    // loops below can treat all buttons alike.
    auto restOnSmall = [&](long i) {
        CElement* label = strip->ShortLabel(i);
        i == kZUB ? CInOutRoomButtons::ZUBShortLabelHeartbeat(label, middle(label))
                  : CInOutRoomButtons::ShortLabelHeartbeat(label, middle(label));
    };
    auto beat = [&](long i, const C2iVector& point) {
        CElement* b = strip->Button(i);
        i == kZUB ? CInOutRoomButtons::ZUBHeartbeat(b, point) : CInOutRoomButtons::LargeButtonHeartbeat(b, point);
    };
    auto level = [&](long i) { return strip->Button(i)->ImOpacity(); };
    // Expects full opacity for one button and its verbose label and zero for the others. No index
    // equals -1, so passing -1 means that the whole strip must be dark.
    auto litAlone = [&](long lit, const char* when) {
        for (long i = 0; i <= kZUB; ++i) {
            const float want = i == lit ? 1.0f : 0.0f;
            EXPECT_EQ(level(i), want) << "button " << i << " with " << lit << " lit, " << when;
            EXPECT_EQ(dynamic_cast<CTxElement*>(strip->VerboseLabel(i))->TxOpacity(), want) << i << ", " << when;
        }
    };
    // Each round starts dark. The neighbour tried afterwards wraps round, so after kZUB comes
    // button 0.
    for (long i = 0; i <= kZUB; ++i) {
        strip->ClearHighlights(-1);
        restOnSmall(i);
        litAlone(i, "resting on its small button");
        // While it is lit, the next one's small button lights nothing.
        restOnSmall((i + 1) % (kZUB + 1));
        litAlone(i, "resting on the next small button");
    }
    // The large button's picture above its small button, and off it.
    strip->ClearHighlights(-1);
    const CiRect r = strip->Button(2)->LocalLocation();
    beat(2, C2iVector((r.left + r.right) / 2, r.top + 30));
    litAlone(2, "on its picture");
    beat(2, C2iVector(r.left - 40, r.top - 30));
    // A single beat starts the fade but need not finish it, so the test asks for less than full
    // light and not for zero.
    EXPECT_LT(level(2), 1.0f) << "leaving it, it fades";
    strip->ClearHighlights(-1);
    beat(3, C2iVector(r.left - 40, r.top - 30));
    litAlone(-1, "off every picture");

    // With slides and a printer in place, the presses refused below are refused for the reason
    // being tested and not for lack of something to preview.
    AddSlides(2);
    print.printer = "PDF file";
    CImElement* zub = strip->Button(kZUB);
    ASSERT_EQ(zub->ButtonProc(), &CInOutRoomButtons::ZUBButtonProc);
    const C2iVector onPicture(44, 40);
    CElement* hit = nullptr;
    strip->ClearHighlights(-1);
    EXPECT_EQ(zub->ButtonProc()(zub, &hit, onPicture, nullptr), 0);
    EXPECT_EQ(hit, nullptr);
    EXPECT_FALSE(PrintPreviewShown()) << "a press on the clear button does nothing";
    // Lit, but an edit dialog is up: a beep.
    restOnSmall(kZUB);
    // The button has to be lit here; otherwise the press would be ignored for being dark and the
    // beep would never be tested.
    ASSERT_EQ(level(kZUB), 1.0f);
    const unsigned long beeps = Win32BeepCount();
    EditDialogState = kEditDialogSound;
    EXPECT_EQ(zub->ButtonProc()(zub, &hit, onPicture, nullptr), 0);
    EditDialogState = kEditDialogNone;
    EXPECT_EQ(Win32BeepCount(), beeps + 1);
    EXPECT_FALSE(PrintPreviewShown());
    for (long i = 0; i < CInOutRoomButtons::kButtons; ++i)
        EXPECT_TRUE(strip->Button(i)->Shown()) << "a refused press leaves button " << i;

    // The refused press left the light on, so the very same press now goes through once the dialog
    // state is cleared.
    ASSERT_EQ(level(kZUB), 1.0f);
    EXPECT_EQ(zub->ButtonProc()(zub, &hit, onPicture, nullptr), 0);
    EXPECT_EQ(hit, zub);
    EXPECT_TRUE(PrintPreviewShown());
    EXPECT_TRUE(strip->Blocked());
    litAlone(-1, "the preview up");
    // Under the preview the strip stays dark, and the room's pointer puts
    // out a button lit behind its back.
    restOnSmall(0);
    beat(0, middle(strip->Button(0)));
    litAlone(-1, "resting on a button under the preview");
    // Lit directly on the element, past the strip's own procedures, to give the room's pointer
    // procedure something to put out.
    strip->Button(4)->SetImOpacity(1.0f, 0);
    CElement* room = GetOutRoomElement();
    EXPECT_EQ(OutRoomPointerProc(room, C2iVector(10, 10)), 0);
    litAlone(-1, "the pointer moved under the preview");

    // Closed, a small button brings its large one back, lit.
    strip->CloseZUBPanel();
    EXPECT_FALSE(PrintPreviewShown());
    restOnSmall(0);
    // Opening the preview may leave the large button hidden, so being shown is checked apart from
    // its opacity.
    EXPECT_TRUE(strip->Button(0)->Shown());
    litAlone(0, "the preview gone");

    // The web page dialog puts it out too.
    strip->ClearHighlights(-1);
    // The flag alone stands in for an open web page dialog. It is shared state, so it is cleared
    // right after the one beat that needs it.
    WebDialogIsOpen = 1;
    restOnSmall(1);
    WebDialogIsOpen = 0;
    litAlone(-1, "under the web page dialog");
}

TEST_F(OutRoomTest, LeavingTheRoomClosesThePrintPreview)
{
    AddSlides(2);
    print.printer = "PDF file";
    ASSERT_EQ(GetPrintPreview()->Show(1.0f, 0), 0);
    ASSERT_TRUE(PrintPreviewShown());
    CCFEntryParms parms;
    // The leave procedure is called directly, without a room switch, so the closing of the preview
    // is its own doing.
    EXPECT_EQ(OutRoomLeave(nullptr, GetOutRoomElement(), parms), 0);
    EXPECT_FALSE(PrintPreviewShown());
}

}  // namespace
}  // namespace orvane::test

/*
 * Builds the command rows once, in the constructor, and leaves the track rows to UpdateTrackList,
 * which compares the disc's audio track count with the count the list was last built for. The rows
 * carry their meaning as a number in their item record: a command for CommandAction, a track
 * number for TrackAction. Both actions look the controller up at the moment of the click, check
 * what the disc can do, and close the main menu whatever came of it.
 */
#include "menus/CCDMenu.h"

#include "playback/CCDController.h"
#include "playback/CSoundMgr.h"
#include "shell/AppString.h"
#include "menus/CMainMenu.h"
#include "widgets/CPopUpScrollMenu.h"
#include "shell/DataResourceEnv.h"
#include "menus/GlobalMenus.h"
#include "menus/MenuRows.h"

#include <elements/CCoElement.h>
#include <elements/CTxElement.h>

#include <cstdio>
#include <memory>

namespace {

constexpr long kTrackNameText = 82;
constexpr long kTrackListPriority = 4096;
constexpr long kRowMargin = 18;

void HideMainMenu()
{
    if (CMainMenu* main = GetMainMenu())
        main->Show(0, 1);
}

}  // namespace

CCDMenu::CCDMenu(CResourceEnv* env, CElement* parent, long priority) : CPopUpMenu(parent, priority)
{
    // The constructor can't return an error, so an owner learns of a failed menu through IsValid,
    // here and after MarkInvalid below.
    if (!IsValid())
        return;
    environment = env;
    SetLabelColour(0xFFFFFF);
    SetHighlightLabelColour(0xD9D9D9);
    labelOpacity = 0.5f;
    highlightLabelOpacity = 1.0f;
    minWidth = 149;
    subMenuOffsetH = -30;
    subMenuOffsetV = -6;
    rowMargin = kRowMargin;
    // Valid again only once every row is there.
    bool built = LoadTextTemplates("menuTopText", "menuMiddleText", "menuTopHotKey", "menuMiddleHotKey") == 0 &&
                 AddListRows(*this, "CD Menu Strings", nullptr,
                             {"Clear Menu Top Container", "Clear Menu Middle Container", "Clear Menu Bevel Container",
                              nullptr},
                             false, true) == 0;
    // Entry k is the command of row k, so this order must match the rows' order in the string
    // list. The values can't be replaced by the row number: row 2 carries 4, and 2 is no command.
    static constexpr long kCommands[kCommandRows] = {kResume, kPause, kNext, kPrevious, kStop};
    for (long row = 0; built && row < kCommandRows; ++row) {
        built = SetItemAction(row, &CommandAction, 0) == 0;
        SetItemValue(row, kCommands[row]);
        SetItemOwner(row, this);
    }
    FreeTextTemplates();
    if (!built)
        MarkInvalid();
}

CCDMenu::~CCDMenu()
{
    // The list's outer menu lives in our container without a row record:
    // it goes first, so that our rows' teardown never meets it.
    delete trackList;
    trackList = nullptr;
}

CCDController* CCDMenu::Controller()
{
    CSoundMgr* manager = GetSoundMgr();
    return manager ? manager->CDController() : nullptr;
}

long CCDMenu::CommandAction(CElement* row)
{
    CMenuItemData* data = ItemData(row);
    CCDController* cd = Controller();
    // Without a controller or audio tracks the command is dropped, yet the menu still closes
    // below.
    if (data && cd && cd->HasAudioTracks()) {
        switch (data->value) {
        case kResume: cd->Resume(); break;
        case kPause: cd->Pause(); break;
        case kNext: cd->NextTrack(); break;
        case kPrevious: cd->PreviousTrack(); break;
        case kStop: cd->Stop(); break;
        default: break;
        }
    }
    HideMainMenu();
    return 0;
}

long CCDMenu::TrackAction(CElement* row)
{
    CMenuItemData* data = ItemData(row);
    CCDController* cd = Controller();
    // The disc is asked again here because the list is only as fresh as the last UpdateTrackList
    // call; the drive may have changed since.
    if (data && cd && cd->IsMediaPresent() && cd->IsAudioTrack(data->value))
        cd->PlayFromTrack(data->value);
    // Every choice closes the menus, a track that plays nothing too.
    HideMainMenu();
    return 0;
}

void CCDMenu::UpdateTrackList()
{
    CCDController* cd = Controller();
    if (!cd || !cd->IsAvailable())
        return;
    audioTrackCount = cd->AudioTrackCount();
    // Both counts start at 0, so a disc without audio tracks makes no list. After ForgetTrackCount
    // a count above 0 differs again and forces the build.
    if (audioTrackCount == builtTrackCount)
        return;
    if (audioTrackCount > 0) {
        if (!trackList) {
            trackList = new CPopUpScrollMenu(Container(), kTrackListPriority, environment, kTrackListHeight,
                                             "Clear Menu Middle Container Sm", "Clear Menu Middle Container Sm",
                                             "Clear Menu Middle Container", "Clear Menu Middle Container",
                                             "Clear Menu Bottom Container", "up arrow white", "down arrow white");
            // A list that failed is dropped whole and builtTrackCount keeps its old value, so the
            // next call tries again.
            if (!trackList->IsValid()) {
                delete trackList;
                trackList = nullptr;
                return;
            }
            CPopUpMenu* list = trackList->ListMenu();
            list->SetLabelColour(0xFFFFFF);
            list->labelOpacity = 0.4f;
            list->SetHighlightLabelColour(0xFFFFFF);
            list->highlightLabelOpacity = 0.8f;
            list->minWidth = 149;
        }
        std::unique_ptr<CTxElement> style(CreateTextElementFromRes("menuMiddleText", environment));
        if (!style)
            return;
        trackList->Close();
        // Four tracks give 0, five give 1.
        trackList->scrolling = audioTrackCount > kTracksWithoutScrolling ? 1 : 0;
        // Stays an empty string when the text is missing; a longer text is cut to fit and still
        // terminated.
        char format[kAppStringSize] = {};
        if (const char* text = AppString(kTrackNameText))
            std::snprintf(format, sizeof format, "%s", text);
        CPopUpMenu* list = trackList->ListMenu();
        for (long track = 1; track <= audioTrackCount; ++track) {
            char name[kAppStringSize + 24] = {};
            FormatNumberText(name, sizeof name, format, track);
            CElement* row = trackList->AddRow(style.get(), style.get(), name, kRowMargin);
            if (!row)
                break;
            // The position is asked of the list, not worked out from the track number, which
            // starts at 1 and need not match it.
            const long index = list->IndexOf(row);
            list->SetItemAction(index, &TrackAction, 0);
            list->SetItemOwner(index, this);
            list->SetItemValue(index, track);
        }
        // The style belongs to this block and is destroyed at its end, so the list must not keep a
        // pointer to it.
        list->primaryStyle = nullptr;
        trackList->Open(1);
        trackList->SetKeepOpen(1);
        trackList->Show(1, 0);
        LayOut();
    }
    builtTrackCount = audioTrackCount;
}

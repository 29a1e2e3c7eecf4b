#include "WindowTestSupport.h"

#include "TestSupport.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

// A small form: a name field, a list, OK, Cancel and a button that opens a
// second dialog.
const Win32DialogItem kFormItems[] = {
    {"EDIT", 10, "", ES_AUTOHSCROLL | WS_TABSTOP, 40, 6, 120, 12},
    {"STATIC", 11, "&Name:", SS_LEFT, 6, 8, 30, 8},
    {"COMBOBOX", 12, "", CBS_DROPDOWNLIST, 40, 24, 120, 40},
    {"BUTTON", IDOK, "OK", BS_DEFPUSHBUTTON, 170, 6, 50, 14},
    {"BUTTON", IDCANCEL, "Cancel", BS_PUSHBUTTON, 170, 24, 50, 14},
    {"BUTTON", 20, "More...", BS_PUSHBUTTON | WS_DISABLED, 170, 42, 50, 14},
};
const Win32DialogTemplate kForm = {"Form", DS_MODALFRAME, 0, 0, 230, 64, "MS Sans Serif", 8, kFormItems, 6};

struct FormState {
    std::vector<UINT> messages;
    LPARAM initParam = 0;
    std::string typed;
    int nested = 0;
    bool ignoreCancel = false;
};
FormState* gForm = nullptr;

INT_PTR FormProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    gForm->messages.push_back(message);
    if (message == WM_INITDIALOG) {
        gForm->initParam = lParam;
        SendDlgItemMessageA(dialog, 12, CB_ADDSTRING, 0, LPARAM("first"));
        SendDlgItemMessageA(dialog, 12, CB_ADDSTRING, 0, LPARAM("second"));
        SendDlgItemMessageA(dialog, 12, CB_SETCURSEL, 0, 0);
        return TRUE;
    }
    if (message != WM_COMMAND)
        return FALSE;
    switch (LOWORD(wParam)) {
    case IDOK: {
        char text[64];
        GetDlgItemTextA(dialog, 10, text, sizeof text);
        gForm->typed = text;
        EndDialog(dialog, 100 + SendDlgItemMessageA(dialog, 12, CB_GETCURSEL, 0, 0));
        return TRUE;
    }
    case IDCANCEL:
        if (!gForm->ignoreCancel)
            EndDialog(dialog, 24);
        return TRUE;
    case 20:
        gForm->nested = int(DialogBoxIndirectParamA(nullptr, &kForm, dialog, FormProc, 7));
        return TRUE;
    default: return FALSE;
    }
}

struct Scripted {
    std::vector<Win32DialogRequest> asked;
    std::function<void(Win32DialogRequest*)> act;
    static void Answer(Win32DialogRequest* r, void* self)
    {
        auto* s = static_cast<Scripted*>(self);
        s->asked.push_back(*r);
        if (s->act)
            s->act(r);
    }
};

class DialogBoxes : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        gForm = &form;
        ASSERT_TRUE(Win32AddDialogTemplate(nullptr, MAKEINTRESOURCE(300), &kForm));
        Win32SetDialogScript(&Scripted::Answer, &script);
    }
    void TearDown() override
    {
        Win32SetDialogScript(nullptr, nullptr);
        Win32RemoveDialogTemplates(nullptr);
        gForm = nullptr;
        WindowTest::TearDown();
    }
    FormState form;
    Scripted script;
};

TEST_F(DialogBoxes, ScriptWorksTheControlsAndTheProcedureEndsTheDialog)
{
    HWND owner = Make();
    bool ownerEnabled = true;
    char label[16] = {};
    std::string title;
    script.act = [&](Win32DialogRequest* r) {
        title = r->title;
        ownerEnabled = IsWindowEnabled(r->owner) != FALSE;
        GetDlgItemTextA(r->dialog, 11, label, sizeof label);
        SetDlgItemTextA(r->dialog, 10, "Ada");
        SendDlgItemMessageA(r->dialog, 12, CB_SETCURSEL, 1, 0);
        SendDlgItemMessageA(r->dialog, IDOK, BM_CLICK, 0, 0);
    };
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(300), owner, FormProc, 42), 101);
    EXPECT_EQ(form.initParam, 42);
    EXPECT_EQ(form.typed, "Ada");
    EXPECT_STREQ(label, "&Name:");
    ASSERT_EQ(script.asked.size(), 1u);
    EXPECT_EQ(script.asked[0].kind, kWin32DialogBox);
    EXPECT_EQ(title, "Form");
    EXPECT_FALSE(ownerEnabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(form.messages.front(), UINT(WM_INITDIALOG));
    EXPECT_EQ(form.messages.back(), UINT(WM_NCDESTROY));  // the dialog is gone when the call returns
    EXPECT_FALSE(IsWindow(script.asked[0].dialog));
    // The template is found by its number written as a name as well.
    script.act = nullptr;
    EXPECT_EQ(DialogBoxParamA(nullptr, "#300", owner, FormProc, 0), 24);
}

TEST_F(DialogBoxes, UnansweredDialogsAreCancelledAndMissingTemplatesFail)
{
    struct Case {
        const char* what;
        std::function<void(Win32DialogRequest*)> act;
        bool ignoreCancel;
        INT_PTR result;
    } cases[] = {
        {"the script leaves it open", nullptr, false, 24},
        {"the script names another button", [](Win32DialogRequest* r) { r->button = IDOK; }, false, 100},
        {"a disabled button does nothing", [](Win32DialogRequest* r) { SendDlgItemMessageA(r->dialog, 20, BM_CLICK, 0, 0); },
         false, 24},
        {"the procedure ignores cancel", nullptr, true, -1},
    };
    for (auto& c : cases) {
        script.act = c.act;
        form.ignoreCancel = c.ignoreCancel;
        form.nested = 0;
        EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(300), nullptr, FormProc, 0), c.result) << c.what;
        EXPECT_EQ(form.nested, 0) << c.what;
    }
    form.ignoreCancel = false;
    SetLastError(0);
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(301), nullptr, FormProc, 0), -1);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &kForm, nullptr, nullptr, 0), -1);

    // Without a script or a display the user's answer is Cancel.
    Win32SetDialogScript(nullptr, nullptr);
    ScopedEnv noTool("ORVANE_DIALOGS", "none");
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(300), nullptr, FormProc, 0), 24);
}

TEST_F(DialogBoxes, ADialogOpenedFromAButtonRunsInsideTheFirst)
{
    script.act = [](Win32DialogRequest* r) {
        if (r->owner && GetDlgItem(r->owner, 10)) {
            SetDlgItemTextA(r->dialog, 10, "inner");  // the second dialog
            SendDlgItemMessageA(r->dialog, IDOK, BM_CLICK, 0, 0);
            return;
        }
        EnableWindow(GetDlgItem(r->dialog, 20), TRUE);
        SendDlgItemMessageA(r->dialog, 20, BM_CLICK, 0, 0);
        SendDlgItemMessageA(r->dialog, IDCANCEL, BM_CLICK, 0, 0);
    };
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(300), nullptr, FormProc, 0), 24);
    EXPECT_EQ(form.nested, 100);
    EXPECT_EQ(form.typed, "inner");
    EXPECT_EQ(script.asked.size(), 2u);
}

TEST_F(DialogBoxes, ComboAndListBoxesKeepItemsAndSelections)
{
    const Win32DialogItem items[] = {{"COMBOBOX", 1, "", CBS_DROPDOWNLIST, 0, 0, 50, 40},
                                     {"LISTBOX", 2, "", LBS_MULTIPLESEL, 0, 50, 50, 40}};
    const Win32DialogTemplate lists = {"Lists", 0, 0, 0, 100, 100, nullptr, 0, items, 2};
    script.act = [](Win32DialogRequest* r) {
        HWND combo = GetDlgItem(r->dialog, 1), list = GetDlgItem(r->dialog, 2);
        char text[16];
        struct Case {
            HWND window;
            UINT message;
            WPARAM wParam;
            LPARAM lParam;
            LRESULT expected;
        } cases[] = {
            {combo, CB_GETCURSEL, 0, 0, CB_ERR},  // nothing chosen yet
            {combo, CB_ADDSTRING, 0, LPARAM("JPEG"), 0},
            {combo, CB_ADDSTRING, 0, LPARAM("TIFF"), 1},
            {combo, CB_GETCOUNT, 0, 0, 2},
            {combo, CB_SETCURSEL, 1, 0, 1},
            {combo, CB_GETCURSEL, 0, 0, 1},
            {combo, CB_SETCURSEL, 5, 0, CB_ERR},  // past the end clears the choice
            {combo, CB_GETCURSEL, 0, 0, CB_ERR},
            {combo, CB_GETLBTEXTLEN, 1, 0, 4},
            {combo, CB_GETLBTEXT, 0, LPARAM(text), 4},
            {combo, CB_GETLBTEXT, 2, LPARAM(text), CB_ERR},
            {combo, CB_RESETCONTENT, 0, 0, 0},
            {combo, CB_GETCOUNT, 0, 0, 0},
            {list, LB_ADDSTRING, 0, LPARAM("a"), 0},
            {list, LB_ADDSTRING, 0, LPARAM("b"), 1},
            {list, LB_SETSEL, TRUE, 1, 0},
            {list, LB_GETSEL, 0, 0, 0},
            {list, LB_GETSEL, 1, 0, 1},
            {list, LB_SETSEL, TRUE, -1, 0},  // every item
            {list, LB_GETSEL, 0, 0, 1},
            {list, LB_SETSEL, TRUE, 2, LB_ERR},
            {list, CB_ADDSTRING, 0, LPARAM("not a combo"), 0},
            {list, LB_GETCOUNT, 0, 0, 2},
        };
        for (auto& c : cases)
            EXPECT_EQ(SendMessageA(c.window, c.message, c.wParam, c.lParam), c.expected) << c.message;
        EXPECT_STREQ(text, "JPEG");
    };
    auto proc = [](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL)
            EndDialog(dialog, 1);
        return message == WM_INITDIALOG;
    };
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &lists, nullptr, proc, 0), 1);
}

// ---- explorer-style file dialogs with a hook and a template -------------------------------

const Win32DialogItem kExtraItems[] = {
    {"STATIC", stc32, "Static", SS_LEFT, 7, 7, 268, 160},
    {"STATIC", 1001, "Compression:", SS_LEFT, 11, 151, 44, 8},
    {"COMBOBOX", 1000, "", CBS_DROPDOWNLIST, 59, 149, 107, 44},
};
const Win32DialogTemplate kExtra = {"", DS_CONTROL, 0, 0, 282, 174, "MS Sans Serif", 8, kExtraItems, 3};

struct HookLog {
    std::vector<std::string> events;
    HWND parentOfHook = nullptr;
    OPENFILENAMEA* given = nullptr;
    std::string refuse;  // a chosen name with this ending is refused
};
HookLog* gHook = nullptr;

UINT_PTR ExplorerHook(HWND hook, UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        gHook->events.push_back("init");
        gHook->parentOfHook = GetParent(hook);
        gHook->given = reinterpret_cast<OPENFILENAMEA*>(lParam);
        SendDlgItemMessageA(hook, 1000, CB_ADDSTRING, 0, LPARAM("best"));
        return 1;
    }
    if (message == WM_DESTROY) {
        gHook->events.push_back("destroy " + std::to_string(SendDlgItemMessageA(hook, 1000, CB_GETCURSEL, 0, 0)));
        return 0;
    }
    if (message != WM_NOTIFY)
        return 0;
    auto* note = reinterpret_cast<OFNOTIFYA*>(lParam);
    switch (note->hdr.code) {
    case CDN_INITDONE: gHook->events.push_back("initdone"); return 0;
    case CDN_TYPECHANGE:
        gHook->events.push_back("type " + std::to_string(note->lpOFN->nFilterIndex));
        SendMessageA(GetParent(hook), CDM_SETDEFEXT, 0, LPARAM(note->lpOFN->nFilterIndex == 2 ? "bmp" : "jpg"));
        return 0;
    case CDN_FILEOK: {
        std::string name = note->pszFile;
        gHook->events.push_back("ok " + name.substr(name.rfind('/') + 1));
        bool refused = !gHook->refuse.empty() && name.size() >= gHook->refuse.size() &&
                       name.compare(name.size() - gHook->refuse.size(), gHook->refuse.size(), gHook->refuse) == 0;
        SetWindowLongA(hook, DWL_MSGRESULT, refused ? 1 : 0);
        return refused ? 1 : 0;
    }
    default: return 0;
    }
}

TEST_F(DialogBoxes, ExplorerHooksHearTheDialogFromStartToEnd)
{
    HookLog log;
    gHook = &log;
    log.refuse = ".png";
    TempDir dir;
    ASSERT_TRUE(Win32AddDialogTemplate(nullptr, MAKEINTRESOURCE(101), &kExtra));
    script.act = [&](Win32DialogRequest* r) {
        ASSERT_NE(r->child, nullptr);
        if (r->round == 0) {
            EXPECT_TRUE(Win32ChooseFileDialogType(r->child, 2));  // as the user picks the second type
            SendDlgItemMessageA(r->child, 1000, CB_SETCURSEL, 0, 0);
            std::snprintf(r->path, sizeof r->path, "%s", dir.File("picture.png").c_str());
        } else {
            std::snprintf(r->path, sizeof r->path, "%s", dir.File("picture").c_str());
        }
        r->button = IDOK;
    };
    char name[260] = "";
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = "JPEG (*.JPG)\0*.jpg\0BMP (*.BMP)\0*.bmp\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = name;
    ofn.nMaxFile = sizeof name;
    ofn.lpstrDefExt = "jpg";
    ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_HIDEREADONLY;
    ofn.lpfnHook = ExplorerHook;
    ofn.lpTemplateName = MAKEINTRESOURCE(101);
    ASSERT_TRUE(GetSaveFileNameA(&ofn));
    // The refused name was asked for again; the second, without an
    // extension, took the extension the hook set for the chosen type.
    EXPECT_EQ(std::string(name), dir.File("picture.bmp"));
    EXPECT_EQ(ofn.nFilterIndex, 2u);
    EXPECT_TRUE(ofn.Flags & OFN_EXTENSIONDIFFERENT);  // not the caller's "jpg"
    std::vector<std::string> expected = {"init", "initdone", "type 2", "ok picture.png", "ok picture.bmp",
                                         "destroy 0"};
    EXPECT_EQ(log.events, expected);
    EXPECT_EQ(log.given, &ofn);
    EXPECT_EQ(log.parentOfHook, script.asked.at(0).dialog);
    ASSERT_EQ(script.asked.size(), 2u);
    EXPECT_EQ(script.asked[1].round, 1u);

    // Refused every time: the user gives up.
    log = HookLog();
    log.refuse = ".png";
    script.act = [&](Win32DialogRequest* r) {
        std::snprintf(r->path, sizeof r->path, "%s", dir.File("always.png").c_str());
        r->button = IDOK;
    };
    EXPECT_FALSE(GetSaveFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);

    // A template that is not there.
    ofn.lpTemplateName = MAKEINTRESOURCE(102);
    EXPECT_FALSE(GetSaveFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_FINDRESFAILURE);
    EXPECT_FALSE(Win32ChooseFileDialogType(Make(), 1));
    gHook = nullptr;
}

// ---- code pages ----------------------------------------------------------------------------

TEST(CodePageConversions, AnsiUtf8AndUtf16)
{
    ASSERT_EQ(GetACP(), 1252u);
    const char* ansi = "Gr\xFC\xDF" "e \x80";  // Grüße €, in Windows-1252
    WCHAR wide[16] = {};
    int n = MultiByteToWideChar(CP_ACP, 0, ansi, -1, nullptr, 0);
    EXPECT_EQ(n, 8);
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide, 16), 8);
    EXPECT_EQ(wide[2], 0x00FC);
    EXPECT_EQ(wide[6], 0x20AC);
    char utf8[32] = {};
    ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8, sizeof utf8, nullptr, nullptr), 12);
    EXPECT_STREQ(utf8, "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC");
    // What the target lacks becomes '?', and the caller hears of it.
    const WCHAR snowman[] = {0x2603, 'x', 0};
    char back[8] = {};
    BOOL replaced = FALSE;
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, snowman, -1, back, sizeof back, nullptr, &replaced), 3);
    EXPECT_STREQ(back, "?x");
    EXPECT_TRUE(replaced);
    // Bytes that are no UTF-8 become U+FFFD; a short buffer is refused.
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xFF" "b", 3, wide, 16), 3);
    EXPECT_EQ(wide[1], 0xFFFD);
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

}  // namespace
}  // namespace orvane::test

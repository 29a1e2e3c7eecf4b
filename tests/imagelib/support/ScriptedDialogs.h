// Answers the dialogs of a test through the window layer's dialog driver:
// notes what each asked (texts copied, as they are gone afterwards) and
// runs the test's answer for it.
#pragma once

#include <win32/Win32.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace orvane::test {

struct AskedDialog {
    Win32DialogKind kind;
    std::string title, text, filter, initialDir, initialName, selection;
    unsigned round = 0;
};

// The pairs of a filter list, label then pattern.
inline std::vector<std::string> FilterTexts(const char* list)
{
    std::vector<std::string> texts;
    while (list && *list) {
        texts.emplace_back(list);
        list += texts.back().size() + 1;
    }
    return texts;
}

// The command of the popup menu's item that shows the text (in any
// submenu), 0 when no item that can be chosen shows it.
inline int MenuCommandOf(HMENU menu, const std::string& text)
{
    std::istringstream lines(Win32DescribeMenu(menu));
    std::string line;
    while (std::getline(lines, line)) {
        size_t at = line.find_first_not_of(' ');
        if (at == std::string::npos || line[at] < '0' || line[at] > '9')
            continue;
        size_t blank = line.find(' ', at);
        if (blank == std::string::npos || line.substr(blank + 1) != text)
            continue;
        return std::stoi(line.substr(at, blank - at));
    }
    return 0;
}

class ScriptedDialogs {
public:
    ScriptedDialogs() { Win32SetDialogScript(&ScriptedDialogs::Answer, this); }
    ~ScriptedDialogs() { Win32SetDialogScript(nullptr, nullptr); }
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    std::vector<AskedDialog> asked;
    // The answer; without one, every dialog is cancelled.
    std::function<void(Win32DialogRequest*)> act;

    size_t Count(Win32DialogKind kind) const
    {
        size_t n = 0;
        for (const AskedDialog& a : asked)
            n += a.kind == kind;
        return n;
    }

    static void Choose(Win32DialogRequest* r, const std::string& path)
    {
        r->button = IDOK;
        std::snprintf(r->path, sizeof r->path, "%s", path.c_str());
    }

private:
    static void Answer(Win32DialogRequest* r, void* self)
    {
        auto* s = static_cast<ScriptedDialogs*>(self);
        AskedDialog a;
        a.kind = r->kind;
        a.title = r->title ? r->title : "";
        a.text = r->text ? r->text : "";
        std::string filter;
        for (const std::string& t : FilterTexts(r->filter))
            filter += t + "|";
        a.filter = filter;
        a.initialDir = r->initialDir ? r->initialDir : "";
        a.initialName = r->initialName ? r->initialName : "";
        a.selection = r->selection ? r->selection : "";
        a.round = r->round;
        s->asked.push_back(a);
        r->button = r->kind == kWin32MessageBox ? IDOK : IDCANCEL;
        if (s->act)
            s->act(r);
    }
};

}  // namespace orvane::test

/*
 * Shows Windows-style dialogs by running zenity or kdialog as a child process and translating its
 * answer back. MakeInteractiveDialogs picks a backend by searching PATH. The backend turns a
 * Win32DialogRequest into command-line arguments, the free function Run starts the tool and
 * collects its output, and the backend then stores the button and the chosen value in the request.
 * A false result means the request could not be carried out with the tool, while a cancelled
 * dialog returns true with IDCANCEL. The zenity backend can also walk through the fields of an
 * existing dialog window, asking for each one and writing the answers into the controls.
 */
#include "DialogDriver.h"
#include "Presenter.h"

#include "win32/Win32Input.h"
#include "win32/Win32Kernel.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace win32 {

namespace {

// Returns the full path of the first executable match in PATH order, or an empty string when there
// is none.
std::string FindTool(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The test is <= because end + 1 may land exactly on the end of the string. With
    // "/usr/bin:/bin" (13 characters) the pieces start at 0 and 9, then start becomes 14 and the
    // loop ends.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        // An empty PATH entry (end == start) is skipped, as it would otherwise turn into "/name"
        // in the root folder.
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

// The patterns of a Windows filter list ("Label\0*.a;*.b\0...\0\0").
std::vector<std::pair<std::string, std::string>> Filters(const char* filter)
{
    std::vector<std::pair<std::string, std::string>> out;
    // Each step jumps over a string and its terminating zero, so the caller's list must end with
    // an empty string. A null list gives no filters, and a last label without patterns is dropped.
    while (filter && *filter) {
        std::string label = filter;
        filter += label.size() + 1;
        if (!*filter)
            break;
        std::string patterns = filter;
        filter += patterns.size() + 1;
        // Both tools want patterns separated by spaces, so "*.a;*.b" becomes "*.a *.b".
        // FilterOfPath relies on these spaces too.
        for (char& c : patterns)
            if (c == ';')
                c = ' ';
        out.push_back({label, patterns});
    }
    return out;
}

// "#rrggbb", "rgb(r,g,b)" or "rgba(r,g,b,a)" as a COLORREF; false for
// anything else.
bool ParseColour(const std::string& text, COLORREF& colour)
{
    unsigned r = 0, g = 0, b = 0;
    char tail = 0;
    // The trailing %c must find nothing: "#12345z" reads 12, 34 and 5, then z as a fourth value,
    // and is refused. A COLORREF keeps red in the low byte, so "#ff8000" becomes 0x0080FF.
    if (text.size() == 7 && text[0] == '#' && std::sscanf(text.c_str() + 1, "%2x%2x%2x%c", &r, &g, &b, &tail) == 3) {
        colour = r | g << 8 | b << 16;
        return true;
    }
    if (std::sscanf(text.c_str(), "rgb(%u,%u,%u)", &r, &g, &b) == 3 ||
        std::sscanf(text.c_str(), "rgba(%u,%u,%u", &r, &g, &b) == 3) {
        // The values are read as plain decimals, so a component such as 300 has to be refused here
        // or it would spill into the next colour's byte. The output colour is left untouched on
        // every false return.
        if (r > 255 || g > 255 || b > 255)
            return false;
        colour = r | g << 8 | b << 16;
        return true;
    }
    return false;
}

// The reverse of ParseColour's first form: 0x0080FF gives "#ff8000". The buffer holds the hash,
// six digits and the terminating zero.
std::string ColourText(COLORREF c)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", unsigned(c & 0xFF), unsigned(c >> 8 & 0xFF),
                  unsigned(c >> 16 & 0xFF));
    return text;
}

// ran stays false when a pipe or the process could not be created. exitCode is -1 when the tool
// did not exit by itself, for instance when a signal killed it, and the backends treat both cases
// as failure.
struct Outcome {
    bool ran = false;
    int exitCode = -1;
    std::string output;
};

// Runs the tool (with the input on its standard input) and keeps the
// thread's windows served until it ends.
Outcome Run(const std::string& tool, const std::vector<std::string>& args, const std::string* input = nullptr)
{
    Outcome o;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return o;
    int inFds[2] = {-1, -1};
    if (input && pipe2(inFds, O_CLOEXEC) != 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return o;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The pipes are close-on-exec, but the copies made by dup2 are not. The tool therefore keeps
    // just its standard streams and does not hold the other pipe ends open, which would hide the
    // end of the data.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    if (input)
        posix_spawn_file_actions_adddup2(&actions, inFds[0], STDIN_FILENO);
    // The pointers borrow the strings in tool and args, which must stay alive and unchanged until
    // posix_spawn returns. The closing null pointer marks the end of the list.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(tool.c_str()));
    for (auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its own write end, or the read loop below would never see the end of
    // the output.
    close(pipeFds[1]);
    if (input) {
        close(inFds[0]);
        if (rc == 0) {
            // A tool that stops reading early must not take the program
            // down: the broken pipe is held back and taken here.
            sigset_t pipeSignal, previous;
            sigemptyset(&pipeSignal);
            sigaddset(&pipeSignal, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
            const char* at = input->data();
            size_t left = input->size();
            while (left > 0) {
                ssize_t n = write(inFds[1], at, left);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                at += n;
                left -= size_t(n);
            }
            // A SIGPIPE raised by the write is still pending while blocked. It is collected here
            // with a zero timeout, before the old mask returns, since unblocking it first would
            // deliver it to the program.
            timespec none{0, 0};
            while (sigtimedwait(&pipeSignal, nullptr, &none) > 0) {
            }
            pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        }
        // Closing the write end tells the tool that its input is complete.
        close(inFds[1]);
    }
    if (rc != 0) {
        close(pipeFds[0]);
        return o;
    }
    // Each turn waits at most 20 ms for output and then pumps the windows, so they stay alive
    // while the tool is open. The loop ends when read returns 0, that is when the last write end
    // is closed, and the child is reaped after that.
    for (;;) {
        pollfd p{pipeFds[0], POLLIN, 0};
        int ready = poll(&p, 1, 20);
        if (ready > 0) {
            char buffer[4096];
            ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
            if (n > 0) {
                o.output.append(buffer, size_t(n));
                continue;
            }
            if (n == 0)
                break;
        }
        PumpModal();
    }
    close(pipeFds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // The tool's window took the focus: the program takes it back, as a
    // closed dialog gives it to its owner, else it would go on as if in the
    // background until a person focused it again (on a bare display nobody
    // else hands it back).
    PresenterRaise();
    Win32InjectAppActivation(TRUE);
    o.ran = true;
    o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The tools end their answer with a line break, which would otherwise become part of a path or
    // fail a comparison with a label. All trailing breaks go, so a multi-line text loses its
    // trailing empty lines as well.
    while (!o.output.empty() && (o.output.back() == '\n' || o.output.back() == '\r'))
        o.output.pop_back();
    return o;
}

// Texts of the window system are in the ANSI code page; a message's line
// breaks may be carriage returns.
std::string ForTool(const char* text)
{
    std::string out = AnsiToUtf8(text ? text : "");
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] != '\r')
            continue;
        // A pair loses its carriage return and a lone one turns into a line feed, so "a\r\nb\rc"
        // becomes "a\nb\nc".
        if (i + 1 < out.size() && out[i + 1] == '\n')
            out.erase(i, 1);
        else
            out[i] = '\n';
    }
    return out;
}

// A control's text without its access-key marks.
std::string Label(HWND window)
{
    int n = GetWindowTextLengthA(window);
    // One extra byte leaves room for the terminating zero that GetWindowTextA writes. The resize
    // then cuts the string at that zero, as the reported length may be larger than the text
    // copied.
    std::string text(size_t(std::max(n, 0)) + 1, '\0');
    GetWindowTextA(window, text.data(), int(text.size()));
    text.resize(std::strlen(text.c_str()));
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // The mark is skipped and the character after it is copied unseen, so "&Open" gives "Open"
        // and "A && B" gives "A & B". A mark at the very end is kept.
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

// The static text standing left of a control on its line.
std::string LabelOf(const std::vector<SControl>& controls, HWND control)
{
    RECT c{};
    GetWindowRect(control, &c);
    std::string best;
    long bestDistance = -1;
    for (const SControl& s : controls) {
        if (s.className != "STATIC")
            continue;
        RECT r{};
        GetWindowRect(s.window, &r);
        // Both rectangles are in screen coordinates. A static qualifies if it starts further left
        // and its height overlaps the control's, so the two need not be exactly aligned.
        if (r.left >= c.left || r.bottom <= c.top || r.top >= c.bottom)
            continue;
        // The gap between the static's right edge and the control's left edge decides. For a
        // control at 100 and statics ending at 40 and 90, the gaps are 60 and 10 and the second
        // one wins.
        long distance = c.left - r.right;
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = Label(s.window);
        }
    }
    return best;
}

// The 1-based filter whose patterns take the file's extension; 0 for none.
DWORD FilterOfPath(const char* filter, const std::string& path)
{
    size_t dot = path.rfind('.');
    // A dot in a folder name is no extension: in "/a.b/file" a slash follows the last dot, so the
    // answer is 0.
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return 0;
    std::string extension = path.substr(dot);
    for (char& ch : extension)
        ch = char(std::tolower(static_cast<unsigned char>(ch)));
    DWORD index = 0;
    for (auto& [label, patterns] : Filters(filter)) {
        ++index;
        // The spaces around the list make the search match whole patterns, so ".htm" does not
        // match "*.html". A catch-all "*.*" does not match a normal extension either, and the
        // caller then keeps its old filter index.
        std::string list = " " + patterns + " ";
        for (char& ch : list)
            ch = char(std::tolower(static_cast<unsigned char>(ch)));
        if (list.find(" *" + extension + " ") != std::string::npos)
            return index;
    }
    return 0;
}

// A save dialog whose hook hid the name field asks for a folder only; the
// answer is the name the field held, in that folder.
bool ChoosesFolder(const Win32DialogRequest& r)
{
    if (r.kind != kWin32SaveFile || !r.hiddenControls)
        return false;
    return std::find(r.hiddenControls, r.hiddenControls + r.hiddenCount, edt1) != r.hiddenControls + r.hiddenCount;
}

void AnswerInFolder(Win32DialogRequest& r, std::string folder)
{
    // A folder of "/" alone keeps its slash, while "/home/u/" is trimmed to "/home/u" so that the
    // joined path has a single separator.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // Without an initial name the file is called "a", so the path still names a file inside the
    // folder and not the folder itself.
    const std::string name = r.initialName && *r.initialName ? r.initialName : "a";
    std::snprintf(r.path, sizeof r.path, "%s/%s", folder.c_str(), name.c_str());
}

class CZenityDialogs final : public CDialogBackend {
public:
    explicit CZenityDialogs(std::string t) : tool(std::move(t)) {}
    bool Run(Win32DialogRequest& r) override
    {
        std::vector<std::string> args;
        if (r.title)
            args.push_back("--title=" + ForTool(r.title));
        if (r.kind == kWin32MessageBox)
            return Message(r, args);
        if (r.kind == kWin32ChooseItem)
            return Choose(r, args);
        if (r.kind == kWin32DialogBox)
            return DialogBox(r);
        if (r.kind == kWin32Colour)
            return Colour(r, args);
        args.push_back("--file-selection");
        // This must come before the save options are added, because such a request has the save
        // kind but needs a folder picker.
        if (ChoosesFolder(r))
            return Folder(r, args);
        if (r.kind == kWin32Folder)
            args.push_back("--directory");
        if (r.kind == kWin32SaveFile) {
            args.push_back("--save");
            if (r.style & 0x2)  // OFN_OVERWRITEPROMPT
                args.push_back("--confirm-overwrite");
        }
        std::string start = r.initialDir ? r.initialDir : "";
        if (r.initialName && *r.initialName) {
            start += '/';
            start += r.initialName;
        } else if (!start.empty())
            start += "/";
        // When there is a folder but no name, the trailing slash makes zenity open that folder
        // instead of selecting it in its parent.
        if (!start.empty())
            args.push_back("--filename=" + start);
        for (auto& [label, patterns] : Filters(r.filter))
            args.push_back("--file-filter=" + label + " | " + patterns);
        // The qualifier is needed because the member function Run hides the free function of the
        // same name.
        Outcome o = win32::Run(tool, args);
        // Exit code 0 means accepted and 1 means cancelled. Anything else is reported as a failure
        // rather than as a choice.
        if (!o.ran || o.exitCode < 0 || o.exitCode > 1)
            return false;
        r.button = o.exitCode == 0 ? IDOK : IDCANCEL;
        std::strncpy(r.path, o.output.c_str(), sizeof r.path - 1);
        if (r.button != IDOK || r.kind == kWin32Folder)
            return true;
        // The tool does not tell which filter was chosen: the extension does.
        if (DWORD index = FilterOfPath(r.filter, o.output)) {
            r.filterIndex = index;
            Win32ChooseFileDialogType(r.dialog, index);
        }
        // The extra fields of the file dialog are asked after the file is chosen. Cancelling them
        // cancels the whole request, although r.path is already filled by then.
        if (r.child && !AskControls(r.child, r.title))
            r.button = IDCANCEL;
        return true;
    }

private:
    bool Folder(Win32DialogRequest& r, std::vector<std::string>& args)
    {
        args.push_back("--directory");
        if (r.initialDir && *r.initialDir)
            args.push_back(std::string("--filename=") + r.initialDir + "/");
        Outcome o = win32::Run(tool, args);
        if (!o.ran || o.exitCode < 0 || o.exitCode > 1)
            return false;
        r.button = o.exitCode == 0 && !o.output.empty() ? IDOK : IDCANCEL;
        if (r.button == IDOK)
            AnswerInFolder(r, o.output);
        return true;
    }

    bool Colour(Win32DialogRequest& r, std::vector<std::string>& args)
    {
        args.push_back("--color-selection");
        args.push_back("--color=" + ColourText(r.colour));
        Outcome o = win32::Run(tool, args);
        if (!o.ran || o.exitCode < 0 || o.exitCode > 1)
            return false;
        // ParseColour is reached on exit code 0 alone and writes r.colour on success alone, so a
        // cancelled or unreadable answer keeps the old colour.
        r.button = o.exitCode == 0 && ParseColour(o.output, r.colour) ? IDOK : IDCANCEL;
        return true;
    }

    // The list prints the chosen row's first column: its index.
    bool Choose(Win32DialogRequest& r, std::vector<std::string>& args)
    {
        // The three columns are the radio mark, the item's index and its text. The index column is
        // hidden but is the one printed, so items with equal text remain distinct.
        args.insert(args.end(), {"--list", "--radiolist", std::string("--text=") + (r.text ? r.text : ""),
                                 "--column=", "--column=#", "--column=", "--hide-column=2", "--print-column=2"});
        for (int i = 0; i < r.itemCount; ++i)
            args.insert(args.end(), {i == r.chosen ? "TRUE" : "FALSE", std::to_string(i), r.items[i]});
        Outcome o = win32::Run(tool, args);
        if (!o.ran || o.exitCode < 0)
            return false;
        r.button = o.exitCode == 0 && !o.output.empty() ? IDOK : IDCANCEL;
        r.chosen = r.button == IDOK ? std::atoi(o.output.c_str()) : -1;
        return true;
    }

    // Asks for each field of the dialog in turn; false on cancel.
    bool AskControls(HWND dialog, const char* caption)
    {
        // Answers are written to the controls as they come in. If a later question is cancelled,
        // the fields answered before it keep their new contents.
        std::vector<SControl> controls = DialogControls(dialog);
        for (const SControl& c : controls) {
            if (!IsWindowEnabled(c.window))
                continue;
            std::string label = ForTool(LabelOf(controls, c.window).c_str());
            std::vector<std::string> args;
            if (caption)
                args.push_back("--title=" + ForTool(caption));
            if (c.className == "EDIT") {
                std::string text = ForTool(Label(c.window).c_str());
                Outcome o;
                // Multi-line text goes in through standard input, with zenity's text view
                // editable, and comes back on standard output. A single line fits in an argument.
                if (c.style & ES_MULTILINE) {
                    args.insert(args.end(), {"--text-info", "--editable"});
                    o = win32::Run(tool, args, &text);
                } else {
                    args.insert(args.end(), {"--entry", "--text=" + label, "--entry-text=" + text});
                    o = win32::Run(tool, args);
                }
                if (!o.ran || o.exitCode != 0)
                    return false;
                std::string typed = Utf8ToAnsi(o.output);
                if (c.style & ES_MULTILINE) {
                    // ForTool reduced the line breaks to single line feeds, but a Windows edit
                    // control needs the carriage return and line feed pair, so it is restored
                    // here.
                    std::string lines;
                    for (char ch : typed)
                        lines += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
                    typed = lines;
                }
                SetWindowTextA(c.window, typed.c_str());
            } else if (c.className == "COMBOBOX" || c.className == "LISTBOX") {
                const bool combo = c.className == "COMBOBOX";
                LRESULT count = SendMessageA(c.window, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
                // A combo box with one item offers no choice and is skipped, whereas a list with
                // one item can still be switched on or off. A negative error result is skipped
                // too.
                if (count < (combo ? 2 : 1))
                    continue;
                LRESULT current = SendMessageA(c.window, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
                // The first column carries the mark and the second the item text, which is what
                // gets printed. A line feed as separator lets the answer be split below even if
                // items contain the tool's usual separator.
                args.insert(args.end(), {"--list", combo ? "--radiolist" : "--checklist", "--separator=\n",
                                         "--text=" + label, "--column= ", "--column=" + label});
                if (!combo)
                    args.push_back("--multiple");
                std::vector<std::string> items;
                for (LRESULT i = 0; i < count; ++i) {
                    LRESULT n = SendMessageA(c.window, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, WPARAM(i), 0);
                    std::string item(size_t(std::max<LRESULT>(n, 0)) + 1, '\0');
                    SendMessageA(c.window, combo ? CB_GETLBTEXT : LB_GETTEXT, WPARAM(i), LPARAM(item.data()));
                    item.resize(std::strlen(item.c_str()));
                    bool on = combo ? i == current : SendMessageA(c.window, LB_GETSEL, WPARAM(i), 0) > 0;
                    // The converted text is kept because the tool's answer is compared with it.
                    // The raw ANSI text would not match once it holds characters outside ASCII.
                    items.push_back(ForTool(item.c_str()));
                    args.push_back(on ? "TRUE" : "FALSE");
                    args.push_back(items.back());
                }
                Outcome o = win32::Run(tool, args);
                if (!o.ran || o.exitCode != 0)
                    return false;
                std::vector<std::string> chosen;
                size_t start = 0;
                while (start <= o.output.size()) {
                    size_t end = o.output.find('\n', start);
                    if (end == std::string::npos)
                        end = o.output.size();
                    if (end > start)
                        chosen.push_back(o.output.substr(start, end - start));
                    start = end + 1;
                }
                // An index of -1 addresses all items of the list. The old selection must be
                // cleared first, as the loop below switches items on but never off.
                if (!combo)
                    SendMessageA(c.window, LB_SETSEL, FALSE, -1);
                // Matching is by text, so items with the same text are selected together in a
                // list, and in a combo box the last of them stays selected.
                for (size_t i = 0; i < items.size(); ++i) {
                    if (std::find(chosen.begin(), chosen.end(), items[i]) == chosen.end())
                        continue;
                    // The two messages take their parameters differently: CB_SETCURSEL has the
                    // index in the first one, LB_SETSEL has the on/off flag there and the index in
                    // the second.
                    SendMessageA(c.window, combo ? CB_SETCURSEL : LB_SETSEL, combo ? WPARAM(i) : TRUE,
                                 combo ? 0 : LPARAM(i));
                }
            }
        }
        return true;
    }

    // The fields one by one, then the buttons as one question, until the
    // dialog's procedure ends it.
    bool DialogBox(Win32DialogRequest& r)
    {
        // The limit of 32 rounds stops the questions if the dialog's procedure never ends the
        // dialog, for example because it keeps refusing an entry.
        for (int round = 0; round < 32 && !DialogEnded(r.dialog, nullptr); ++round) {
            if (!AskControls(r.dialog, r.title)) {
                r.button = IDCANCEL;
                return true;
            }
            int accept = 0;
            std::string acceptLabel, cancelLabel = "Cancel";
            std::vector<std::pair<int, std::string>> extras;
            // The controls are fetched again in each round, since the procedure may have enabled
            // or disabled buttons while handling the last click.
            for (const SControl& c : DialogControls(r.dialog)) {
                if (c.className != "BUTTON" || !IsWindowEnabled(c.window) || (c.style & BS_TYPEMASK) == BS_GROUPBOX)
                    continue;
                // The first default or IDOK button becomes the tool's OK button and IDCANCEL its
                // cancel button. The rest become extra buttons, and that includes check boxes and
                // radio buttons, which share the BUTTON class; group boxes were left out above.
                if (c.id == IDCANCEL)
                    cancelLabel = ForTool(Label(c.window).c_str());
                else if (!accept && ((c.style & 0xF) == BS_DEFPUSHBUTTON || c.id == IDOK))
                    accept = c.id, acceptLabel = ForTool(Label(c.window).c_str());
                else
                    extras.push_back({c.id, ForTool(Label(c.window).c_str())});
            }
            std::vector<std::string> args;
            if (r.title)
                args.push_back("--title=" + ForTool(r.title));
            args.insert(args.end(), {"--question", "--text=" + ForTool(r.title), "--cancel-label=" + cancelLabel});
            if (accept)
                args.push_back("--ok-label=" + acceptLabel);
            for (auto& [id, label] : extras)
                args.push_back("--extra-button=" + label);
            Outcome o = win32::Run(tool, args);
            if (!o.ran || o.exitCode < 0)
                return false;
            int press = IDCANCEL;
            // An extra button makes zenity print its label and exit with 1, just as cancel does.
            // The output therefore has to be looked at before the exit code.
            if (!o.output.empty()) {
                for (auto& [id, label] : extras)
                    if (label == o.output)
                        press = id;
            } else if (o.exitCode == 0 && accept) {
                press = accept;
            }
            if (press == IDCANCEL) {
                r.button = IDCANCEL;
                return true;
            }
            // The click is sent as the button itself would report it, and the procedure decides
            // whether the dialog ends. If it does not, the next round asks again with the current
            // contents.
            SendMessageA(r.dialog, WM_COMMAND, MAKEWPARAM(press, BN_CLICKED), LPARAM(GetDlgItem(r.dialog, press)));
        }
        return true;
    }

    bool Message(Win32DialogRequest& r, std::vector<std::string>& args)
    {
        UINT buttons = r.style & 0xF, icon = r.style & 0xF0;
        bool ask = buttons != 0;
        args.push_back(ask ? "--question" : icon == 0x10 ? "--error" : icon == 0x30 ? "--warning" : "--info");
        args.push_back("--text=" + ForTool(r.text));
        // The four tables are indexed by the message box type in the low four bits of the style,
        // from 0 (OK) to 5 (retry and cancel), and must stay in step. Type 2, for example, maps
        // Retry to exit code 0 and Abort to 1, with Ignore as the extra button.
        static const char* yes[] = {"OK", "OK", "Retry", "Yes", "Yes", "Retry"};
        static const char* no[] = {"", "Cancel", "Abort", "No", "No", "Cancel"};
        static const int yesId[] = {IDOK, IDOK, IDRETRY, IDYES, IDYES, IDRETRY};
        static const int noId[] = {IDOK, IDCANCEL, IDABORT, IDNO, IDNO, IDCANCEL};
        // Larger types fall back to entry 0 so that the tables are not read past their end. ask
        // keeps its earlier value, so such a box is still shown as a question but answers IDOK
        // either way.
        buttons = buttons > 5 ? 0 : buttons;
        if (ask) {
            args.push_back(std::string("--ok-label=") + yes[buttons]);
            args.push_back(std::string("--cancel-label=") + no[buttons]);
            if (buttons == 2 || buttons == 3)
                args.push_back(buttons == 2 ? "--extra-button=Ignore" : "--extra-button=Cancel");
        }
        Outcome o = win32::Run(tool, args);
        if (!o.ran || o.exitCode < 0)
            return false;
        if (!o.output.empty())
            r.button = buttons == 2 ? IDIGNORE : IDCANCEL;  // the extra button
        else
            r.button = o.exitCode == 0 ? yesId[buttons] : (buttons == 0 ? IDOK : noId[buttons]);
        return true;
    }

    std::string tool;
};

class CKdialogDialogs final : public CDialogBackend {
public:
    explicit CKdialogDialogs(std::string t) : tool(std::move(t)) {}
    bool Run(Win32DialogRequest& r) override
    {
        std::vector<std::string> args;
        if (r.kind == kWin32DialogBox)
            return false;  // no forms in this tool
        if (r.title)
            args.insert(args.end(), {"--title", ForTool(r.title)});
        if (r.kind == kWin32Colour) {
            args.insert(args.end(), {"--getcolor", "--default", ColourText(r.colour)});
            Outcome o = win32::Run(tool, args);
            if (!o.ran || o.exitCode < 0 || o.exitCode > 1)
                return false;
            r.button = o.exitCode == 0 && ParseColour(o.output, r.colour) ? IDOK : IDCANCEL;
            return true;
        }
        if (r.kind == kWin32ChooseItem) {
            // Each item is passed as tag, text and state. kdialog prints the tag of the chosen
            // row, so the index comes back and atoi can read it directly.
            args.insert(args.end(), {"--radiolist", r.text ? r.text : ""});
            for (int i = 0; i < r.itemCount; ++i)
                args.insert(args.end(), {std::to_string(i), r.items[i], i == r.chosen ? "on" : "off"});
            Outcome o = win32::Run(tool, args);
            if (!o.ran || o.exitCode < 0)
                return false;
            r.button = o.exitCode == 0 && !o.output.empty() ? IDOK : IDCANCEL;
            r.chosen = r.button == IDOK ? std::atoi(o.output.c_str()) : -1;
            return true;
        }
        if (r.kind == kWin32MessageBox) {
            // Types without a kind of their own share the continue/cancel box. Its continue button
            // then stands for Retry with types 2 and 5 and for OK with the others, as the result
            // mapping below shows.
            UINT buttons = r.style & 0xF;
            const char* kind = buttons == 3 ? "--yesnocancel" : buttons == 4 ? "--yesno"
                               : buttons ? "--warningcontinuecancel" : (r.style & 0xF0) == 0x10 ? "--error" : "--msgbox";
            args.insert(args.end(), {kind, ForTool(r.text)});
            Outcome o = win32::Run(tool, args);
            if (!o.ran || o.exitCode < 0)
                return false;
            // The three-way box exits with 0, 1 or 2 for yes, no and cancel, so here 1 means No,
            // while in the file and colour dialogs it means cancel.
            if (buttons == 3)
                r.button = o.exitCode == 0 ? IDYES : o.exitCode == 1 ? IDNO : IDCANCEL;
            else if (buttons == 4)
                r.button = o.exitCode == 0 ? IDYES : IDNO;
            else if (buttons)
                r.button = o.exitCode == 0 ? (buttons == 5 || buttons == 2 ? IDRETRY : IDOK) : IDCANCEL;
            else
                r.button = IDOK;
            return true;
        }
        // The start location is a positional argument that comes before the filter, so there has
        // to be a value even if the request names no folder.
        std::string start = r.initialDir ? r.initialDir : ".";
        if (r.initialName && *r.initialName) {
            start += '/';
            start += r.initialName;
        }
        // kdialog takes all filters in one argument, one per line with the patterns first, for
        // example "*.a *.b|Label".
        std::string patterns;
        for (auto& [label, p] : Filters(r.filter))
            patterns += (patterns.empty() ? "" : "\n") + p + "|" + label;
        const bool folderOnly = ChoosesFolder(r);
        // The file name added above is dropped again, because a folder picker needs to start at a
        // folder. AnswerInFolder appends the name to the answer later.
        if (folderOnly)
            start = r.initialDir ? r.initialDir : ".";
        const char* kind = r.kind == kWin32Folder || folderOnly ? "--getexistingdirectory"
                           : r.kind == kWin32SaveFile ? "--getsavefilename" : "--getopenfilename";
        args.insert(args.end(), {kind, start});
        if (r.kind != kWin32Folder && !folderOnly && !patterns.empty())
            args.push_back(patterns);
        Outcome o = win32::Run(tool, args);
        if (!o.ran || o.exitCode < 0 || o.exitCode > 1)
            return false;
        r.button = o.exitCode == 0 ? IDOK : IDCANCEL;
        if (folderOnly && r.button == IDOK)
            AnswerInFolder(r, o.output);
        else
            std::strncpy(r.path, o.output.c_str(), sizeof r.path - 1);
        return true;
    }

private:
    std::string tool;
};

}  // namespace

namespace {
// An X11 or a Wayland display will do. A variable that is set but empty counts as no display.
bool DisplaySet()
{
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (display && *display) || (wayland && *wayland);
}
}  // namespace

// True when a display exists but neither tool is found, which separates a missing program from a
// session without any display.
bool DialogProgramMissing() { return DisplaySet() && FindTool("zenity").empty() && FindTool("kdialog").empty(); }

// zenity comes first, and its backend is also the one that handles kWin32DialogBox requests. The
// result is null without a display or without either tool, so the caller must check it before use.
std::unique_ptr<CDialogBackend> MakeInteractiveDialogs()
{
    if (!DisplaySet())
        return nullptr;
    std::string zenity = FindTool("zenity");
    if (!zenity.empty())
        return std::make_unique<CZenityDialogs>(zenity);
    std::string kdialog = FindTool("kdialog");
    if (!kdialog.empty())
        return std::make_unique<CKdialogDialogs>(kdialog);
    return nullptr;
}

}  // namespace win32

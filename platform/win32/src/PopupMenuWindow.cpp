// The popup menu a person picks from: a window of the window system drawn
// with the layer's own GDI. Submenus are shown in place, indented under
// their title, so that one window and one modal loop serve every menu.
#include "PopupMenus.h"

#include "win32/Win32Gdi.h"
#include "win32/Win32Input.h"
#include "win32/Win32Kernel.h"
#include "win32/Win32Presenter.h"

#include <algorithm>
#include <mutex>

namespace win32 {
namespace {

constexpr int kRowHeight = 20;
constexpr int kSeparatorHeight = 7;
constexpr int kCharWidth = 8;
constexpr int kIndent = 14;

// One line of the flattened menu. A row that is neither choosable nor a separator is a greyed item
// or a submenu's title; Paint tells the two apart by id, which AppendMenuA leaves 0 for a title.
struct Row {
    std::string text;
    UINT_PTR id = 0;
    bool choosable = false;
    bool separator = false;
    int depth = 0;
    int top = 0;
    int height = 0;
};

struct Tracking {
    std::vector<Row> rows;
    // Index into rows, -1 for none. RowAt and MoveHover yield only choosable rows, so Return can
    // take the highlighted row without checking it again.
    int hover = -1;
    int width = 0;
    int height = 0;
};
// Lets MenuProc reach the state on TrackInteractively_'s stack; null while this thread tracks no
// menu.
thread_local Tracking* tTracking = nullptr;

// Walks depth first, so that a submenu's rows follow straight after its title. PopupItems_ hands
// out a copy and has released the menus' lock by the time of the recursion; the depth limit ends
// the walk should menus contain one another.
void Flatten(HMENU menu, int depth, std::vector<Row>& rows)
{
    std::vector<PopupItem> items;
    if (depth > 32 || !PopupItems_(menu, items))
        return;
    for (const PopupItem& i : items) {
        Row row;
        row.depth = depth;
        row.text = i.text;
        row.separator = (i.flags & MF_SEPARATOR) != 0;
        row.id = i.id;
        row.choosable = !(i.flags & (MF_SEPARATOR | MF_POPUP | MF_GRAYED | MF_DISABLED));
        rows.push_back(row);
        if (i.flags & MF_POPUP)
            Flatten(i.submenu, depth + 1, rows);
    }
}

// Takes client coordinates. The result is -1 over separators, greyed items and titles as well as
// outside the rows, so a caller that must tell these apart has to check the bounds itself.
int RowAt(const Tracking& t, int x, int y)
{
    if (x < 0 || x >= t.width)
        return -1;
    for (size_t r = 0; r < t.rows.size(); ++r)
        if (y >= t.rows[r].top && y < t.rows[r].top + t.rows[r].height)
            return t.rows[r].choosable ? int(r) : -1;
    return -1;
}

void Paint(HWND window, const Tracking& t)
{
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    RECT all{0, 0, t.width, t.height};
    HBRUSH back = CreateSolidBrush(RGB(240, 240, 240));
    HBRUSH lit = CreateSolidBrush(RGB(51, 102, 204));
    HBRUSH line = CreateSolidBrush(RGB(160, 160, 160));
    FillRect(dc, &all, back);
    SetBkMode(dc, 1);  // transparent
    for (size_t r = 0; r < t.rows.size(); ++r) {
        const Row& row = t.rows[r];
        RECT box{0, row.top, t.width, row.top + row.height};
        if (row.separator) {
            // With a height of 7 and a top of 42 the rule covers y 45 alone, as 7 / 2 is 3.
            RECT rule{4, row.top + row.height / 2, t.width - 4, row.top + row.height / 2 + 1};
            FillRect(dc, &rule, line);
            continue;
        }
        if (int(r) == t.hover)
            FillRect(dc, &box, lit);
        // A greyed item has an id and turns grey; a submenu's title has none and stays black
        // although it cannot be chosen either.
        SetTextColor(dc, !row.choosable && row.id ? RGB(150, 150, 150)
                         : int(r) == t.hover      ? RGB(255, 255, 255)
                                                  : RGB(0, 0, 0));
        std::string text = row.id || row.text.empty() ? row.text : row.text + " >";
        ExtTextOutA(dc, 8 + row.depth * kIndent, row.top + 3, 0, nullptr, text.c_str(), UINT(text.size()), nullptr);
    }
    DeleteObject(back);
    DeleteObject(lit);
    DeleteObject(line);
    EndPaint(window, &paint);
}

LRESULT MenuProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT && tTracking) {
        Paint(window, *tTracking);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Steps to the next choosable row and wraps at both ends; adding n keeps the remainder from going
// negative. Of 3 rows, down from row 2 gives (2 + 1 + 3) % 3 = 0. With no row lit, down starts at
// row 0 and up at row 2. The hover stays as it is when no row is choosable or the menu is empty.
void MoveHover(Tracking& t, int step)
{
    int n = int(t.rows.size());
    for (int k = 1; k <= n; ++k) {
        int r = ((t.hover < 0 ? (step > 0 ? -1 : 0) : t.hover) + step * k % n + n) % n;
        if (t.rows[size_t(r)].choosable) {
            t.hover = r;
            return;
        }
    }
}

}  // namespace

bool TrackInteractively_(HMENU menu, int x, int y, HWND owner, UINT_PTR& chosen)
{
    // Cleared first, so that each early return leaves no choice behind. A true result with 0 means
    // the menu was shown and closed without one.
    chosen = 0;
    // Nobody can pick from a menu that no display shows.
    if (Win32ActivePresenter() != kWin32PresenterSdl)
        return false;
    Tracking t;
    Flatten(menu, 0, t.rows);
    int top = 2;
    size_t widest = 0;
    for (Row& row : t.rows) {
        row.top = top;
        row.height = row.separator ? kSeparatorHeight : kRowHeight;
        top += row.height;
        // Counted in characters: two spare ones leave room for a title's " >", two more per level
        // for the indent. "Open" at depth 1 needs 4 + 2 + 2 = 8, which makes 8 * 8 + 16 = 80
        // pixels. Longer texts stop widening the window at 80 characters.
        widest = std::max(widest, row.text.size() + 2 + size_t(row.depth) * 2);
    }
    t.width = int(std::min<size_t>(widest, 80)) * kCharWidth + 16;
    t.height = top + 2;

    static std::once_flag registered;
    std::call_once(registered, [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = MenuProc;
        wc.lpszClassName = "#32768";
        RegisterClassA(&wc);
    });
    HWND window = CreateWindowExA(WS_EX_TOPMOST, "#32768", "", WS_POPUP | WS_BORDER, x, y, t.width, t.height, owner,
                                  nullptr, nullptr, nullptr);
    if (!window)
        return false;
    // Kept because a message dispatched by the loop below may open another menu on this thread.
    Tracking* previous = tTracking;
    tTracking = &t;
    ShowWindow(window, SW_SHOWNORMAL);
    HWND oldCapture = SetCapture(window);
    InvalidateRect(window, nullptr, FALSE);

    bool done = false;
    // Also ends when a dispatched message has destroyed the window, for instance along with its
    // owner.
    while (!done && IsWindow(window)) {
        MSG msg{};
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            Sleep(10);
            continue;
        }
        if (msg.message == WM_QUIT) {
            // Put back for the caller's own message loop, which would otherwise never learn that
            // the program is to end.
            PostQuitMessage(int(msg.wParam));
            break;
        }
        bool ours = msg.hwnd == window;
        if (ours && msg.message == WM_MOUSEMOVE) {
            int hover = RowAt(t, GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam));
            if (hover != t.hover) {
                t.hover = hover;
                InvalidateRect(window, nullptr, FALSE);
            }
            continue;
        }
        if (msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN) {
            // A press outside the menu closes it.
            if (!ours || RowAt(t, GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)) < 0) {
                // A press on a separator or greyed row gives -1 too but lies inside the bounds and
                // leaves the menu open. Captured presses beyond the window still carry its handle,
                // hence the test of the coordinates.
                int x0 = GET_X_LPARAM(msg.lParam), y0 = GET_Y_LPARAM(msg.lParam);
                if (!ours || x0 < 0 || y0 < 0 || x0 >= t.width || y0 >= t.height)
                    done = true;
            }
            continue;
        }
        if (ours && (msg.message == WM_LBUTTONUP || msg.message == WM_RBUTTONUP)) {
            // The release chooses, so pressing, dragging and letting go works as well as a click.
            // A release elsewhere is ignored, so that letting go of the button that opened the
            // menu does not close it.
            int r = RowAt(t, GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam));
            if (r >= 0) {
                chosen = t.rows[size_t(r)].id;
                done = true;
            }
            continue;
        }
        // Keys steer the menu whichever window they were sent to, and do not reach that window.
        if (msg.message == WM_KEYDOWN) {
            if (msg.wParam == WPARAM(VK_ESCAPE)) {
                done = true;
            } else if (msg.wParam == WPARAM(VK_RETURN) && t.hover >= 0) {
                chosen = t.rows[size_t(t.hover)].id;
                done = true;
            } else if (msg.wParam == WPARAM(VK_DOWN) || msg.wParam == WPARAM(VK_UP)) {
                MoveHover(t, msg.wParam == WPARAM(VK_DOWN) ? 1 : -1);
                InvalidateRect(window, nullptr, FALSE);
            }
            continue;
        }
        // Everything else goes its normal way, so the thread's other windows keep painting while
        // the menu is open.
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    ReleaseCapture();
    if (oldCapture)
        SetCapture(oldCapture);
    // The pointer must not outlive t, and messages sent while the window is destroyed must no
    // longer find it.
    tTracking = previous;
    DestroyWindow(window);
    return true;
}

}  // namespace win32

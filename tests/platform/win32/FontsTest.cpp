// Fonts through the GDI calls: faces chosen by fontconfig, extents, glyphs
// drawn in the text colour at the text alignment's reference point.
#include "WindowTestSupport.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace orvane::test {
namespace {

using Fonts = WindowTest;

// A memory DC on a white 32-bit DIB section, top-down.
struct Canvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    uint32_t* bits = nullptr;
    int width, height;
    Canvas(int w, int h) : width(w), height(h)
    {
        BITMAPINFO info{};
        info.bmiHeader = {40, w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* p = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint32_t*>(p);
        dc = CreateCompatibleDC(nullptr);
        SelectObject(dc, bitmap);
        for (int i = 0; i < w * h; ++i)
            bits[i] = 0xFFFFFF;
    }
    ~Canvas()
    {
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    uint32_t At(int x, int y) const { return bits[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFF; }
    // The box of the pixels that are not white, or an empty one.
    RECT Ink() const
    {
        RECT r{width, height, 0, 0};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (At(x, y) != 0xFFFFFF) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        return r;
    }
};

HFONT Font(const char* face, int height, int weight = FW_NORMAL, BYTE italic = 0)
{
    LOGFONTA f{};
    f.lfHeight = height;
    f.lfWeight = weight;
    f.lfItalic = italic;
    std::strncpy(f.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectA(&f);
}

std::string FileOf(HFONT font)
{
    char path[512] = {};
    return Win32FontFile(font, path, sizeof path) ? std::string(path) : std::string();
}

TEST_F(Fonts, FacesMissingHereFallBackToMetricTwins)
{
    HFONT liberation = Font("Liberation Sans", -20);
    std::string file = FileOf(liberation);
    ASSERT_NE(file.find("LiberationSans-Regular"), std::string::npos) << file;
    EXPECT_NE(FileOf(Font("Liberation Sans", -20, FW_BOLD)).find("LiberationSans-Bold"), std::string::npos);
    EXPECT_NE(FileOf(Font("Liberation Sans", -20, FW_NORMAL, 1)).find("LiberationSans-Italic"), std::string::npos);

    // Arial and Helvetica are not installed: whatever face stands in must
    // lay text out as wide as Liberation Sans does, as they are metric twins.
    Canvas c(8, 8);
    const char* text = "The quick brown fox 123";
    SelectObject(c.dc, liberation);
    SIZE reference{};
    ASSERT_TRUE(GetTextExtentPoint32A(c.dc, text, int(std::strlen(text)), &reference));
    for (const char* face : {"Arial", "Helvetica"}) {
        SelectObject(c.dc, Font(face, -20));
        SIZE s{};
        ASSERT_TRUE(GetTextExtentPoint32A(c.dc, text, int(std::strlen(text)), &s));
        EXPECT_NEAR(s.cx, reference.cx, reference.cx / 50) << face;
    }
    // A family nobody has still draws.
    EXPECT_FALSE(FileOf(Font("No Such Family 42", -12)).empty());
}

TEST_F(Fonts, ExtentsFollowTheHeightAndTheText)
{
    Canvas c(8, 8);
    SelectObject(c.dc, Font("Liberation Sans", -20));
    SIZE one{}, two{}, none{};
    ASSERT_TRUE(GetTextExtentPoint32A(c.dc, "W", 1, &one));
    ASSERT_TRUE(GetTextExtentPoint32A(c.dc, "WW", 2, &two));
    ASSERT_TRUE(GetTextExtentPoint32A(c.dc, "", 0, &none));
    EXPECT_EQ(two.cx, 2 * one.cx);
    EXPECT_EQ(none.cx, 0);
    // Liberation Sans: the cell (ascent + descent) is about 1.15 em.
    EXPECT_GE(one.cy, 22);
    EXPECT_LE(one.cy, 24);
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(c.dc, &tm));
    EXPECT_EQ(tm.tmHeight, one.cy);
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    // A positive height asks for the cell.
    SelectObject(c.dc, Font("Liberation Sans", 23));
    SIZE cell{};
    ASSERT_TRUE(GetTextExtentPoint32A(c.dc, "W", 1, &cell));
    EXPECT_NEAR(cell.cy, 23, 1);
    EXPECT_FALSE(GetTextExtentPoint32A(nullptr, "W", 1, &cell));
}

TEST_F(Fonts, TextOutDrawsAtTheAlignedReferencePoint)
{
    HFONT font = Font("Liberation Sans", -20);
    TEXTMETRICA tm{};
    RECT top{}, baseline{}, centred{};
    for (UINT align : {UINT(TA_TOP), UINT(TA_BASELINE), UINT(TA_BASELINE | TA_CENTER)}) {
        Canvas c(120, 60);
        SelectObject(c.dc, font);
        GetTextMetricsA(c.dc, &tm);
        SetBkMode(c.dc, TRANSPARENT);
        SetTextColor(c.dc, RGB(0, 0, 0));
        SetTextAlign(c.dc, align);
        ASSERT_TRUE(TextOutA(c.dc, 60, 30, "Hx", 2));
        (align == TA_TOP ? top : align == TA_BASELINE ? baseline : centred) = c.Ink();
    }
    ASSERT_LT(top.left, top.right);
    // "H" stands on the baseline: its bottom is the baseline.
    EXPECT_EQ(baseline.bottom, 30);
    EXPECT_EQ(top.bottom, 30 + tm.tmAscent);
    EXPECT_EQ(top.left, baseline.left);
    EXPECT_NEAR(centred.left + (centred.right - centred.left) / 2, 60, 3);
}

TEST_F(Fonts, GlyphsTakeTheTextColourAndOpaqueModeFillsTheCell)
{
    Canvas c(80, 40);
    SelectObject(c.dc, Font("Liberation Sans", -24, FW_BOLD));
    SetTextColor(c.dc, RGB(0, 0, 255));
    SetBkColor(c.dc, RGB(255, 0, 0));
    SetBkMode(c.dc, OPAQUE);
    ASSERT_TRUE(TextOutA(c.dc, 2, 2, "I", 1));
    SIZE s{};
    GetTextExtentPoint32A(c.dc, "I", 1, &s);
    // The cell is red where no glyph is, the stem of the I pure blue.
    EXPECT_EQ(c.At(2, 2), 0xFF0000u);
    EXPECT_EQ(c.At(2 + s.cx - 1, 2 + s.cy - 1), 0xFF0000u);
    EXPECT_EQ(c.At(2 + s.cx, 2), 0xFFFFFFu);
    bool blue = false;
    for (int x = 2; x < 2 + s.cx; ++x)
        blue = blue || c.At(x, 2 + s.cy / 2) == 0x0000FFu;
    EXPECT_TRUE(blue);

    // ExtTextOutA clips to its rectangle with ETO_CLIPPED.
    Canvas d(80, 40);
    SelectObject(d.dc, Font("Liberation Sans", -24));
    SetBkMode(d.dc, TRANSPARENT);
    RECT clip{0, 0, 6, 40};
    ASSERT_TRUE(ExtTextOutA(d.dc, 0, 0, ETO_CLIPPED, &clip, "MMMM", 4, nullptr));
    RECT ink = d.Ink();
    EXPECT_LE(ink.right, 6);
    EXPECT_LT(ink.left, ink.right);
}

int CollectFamily(const LOGFONTA* font, const TEXTMETRICA*, DWORD type, LPARAM data)
{
    auto* names = reinterpret_cast<std::vector<std::pair<std::string, DWORD>>*>(data);
    names->emplace_back(font->lfFaceName, type);
    return names->size() < 1000 ? 1 : 0;
}

TEST_F(Fonts, FamiliesAreTheOutlineFacesOnceEachSortedWithTheirMetricTwinsNames)
{
    HDC screen = GetDC(nullptr);
    std::vector<std::pair<std::string, DWORD>> names;
    ASSERT_EQ(EnumFontFamiliesA(screen, nullptr, CollectFamily, LPARAM(&names)), 1);
    ASSERT_FALSE(names.empty());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(names[i].second, TRUETYPE_FONTTYPE) << names[i].first;
        EXPECT_LT(names[i].first.size(), size_t(LF_FACESIZE)) << names[i].first;
        if (i) {
            EXPECT_LT(names[i - 1].first, names[i].first) << "sorted, each once";
        }
    }
    auto listed = [&](const std::string& name) {
        for (auto& [n, type] : names)
            if (n == name)
                return true;
        return false;
    };
    EXPECT_TRUE(listed("Liberation Sans"));
    EXPECT_TRUE(listed("DejaVu Sans"));
    // Not installed, but drawn by a metric twin: documents that name them
    // find them.
    EXPECT_TRUE(listed("Arial"));
    EXPECT_TRUE(listed("Helvetica"));
    EXPECT_FALSE(listed("No Such Family 42"));

    // A zero from the procedure ends the walk and is the result.
    struct Stop {
        static int Proc(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM data)
        {
            ++*reinterpret_cast<int*>(data);
            return 0;
        }
    };
    int calls = 0;
    EXPECT_EQ(EnumFontFamiliesA(screen, nullptr, Stop::Proc, LPARAM(&calls)), 0);
    EXPECT_EQ(calls, 1);
    // A family by name, and one that is not there.
    names.clear();
    EnumFontFamiliesA(screen, "Liberation Sans", CollectFamily, LPARAM(&names));
    ASSERT_EQ(names.size(), 1u);
    names.clear();
    EXPECT_EQ(EnumFontFamiliesA(screen, "No Such Family 42", CollectFamily, LPARAM(&names)), 1);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(EnumFontFamiliesA(nullptr, nullptr, CollectFamily, LPARAM(&names)), 0);
    ReleaseDC(nullptr, screen);
}

TEST_F(Fonts, CharacterWidthsAddUpToTheAdvance)
{
    Canvas c(8, 8);
    SelectObject(c.dc, Font("Liberation Sans", -40));
    for (char ch : {'W', 'i', 'j', 'f', '.', ' '}) {
        ABC abc{};
        const UINT code = static_cast<unsigned char>(ch);
        ASSERT_TRUE(GetCharABCWidthsA(c.dc, code, code, &abc));
        SIZE s{};
        ASSERT_TRUE(GetTextExtentPoint32A(c.dc, &ch, 1, &s));
        EXPECT_EQ(abc.abcA + int(abc.abcB) + abc.abcC, s.cx) << ch;
        if (ch == ' ') {
            EXPECT_EQ(abc.abcB, 0u) << "a space has no black box";
        } else {
            EXPECT_GT(abc.abcB, 0u) << ch;
        }
    }
    // A range fills one record per character.
    ABC range[3] = {};
    ASSERT_TRUE(GetCharABCWidthsA(c.dc, 'a', 'c', range));
    ABC b{};
    GetCharABCWidthsA(c.dc, 'b', 'b', &b);
    EXPECT_EQ(range[1].abcB, b.abcB);
    EXPECT_EQ(range[1].abcA, b.abcA);
    EXPECT_FALSE(GetCharABCWidthsA(c.dc, 'c', 'a', range));
    EXPECT_FALSE(GetCharABCWidthsA(nullptr, 'a', 'a', range));
}

TEST_F(Fonts, TextIntoAMonochromeBitmapIsDrawnWithoutAntialiasing)
{
    // Bottom-up, black and white, as a text renderer makes it.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[2];
    } info{{40, 96, 64, 1, 1, BI_RGB, 0, 0, 0, 2, 0}, {{0, 0, 0, 0}, {255, 255, 255, 0}}};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, bitmap);
    SelectObject(dc, Font("Liberation Sans", -48));
    SetBkColor(dc, RGB(0, 0, 0));
    SetTextColor(dc, RGB(255, 255, 255));
    SetTextAlign(dc, TA_BOTTOM);
    ASSERT_TRUE(TextOutA(dc, 4, 60, "O", 1));
    auto* b = static_cast<const uint8_t*>(bits);
    const size_t stride = 12;  // 96 bits
    auto set = [&](int x, int y) { return (b[size_t(63 - y) * stride + size_t(x >> 3)] >> (7 - (x & 7))) & 1; };
    int on = 0, top = 64, bottom = -1;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x)
            if (set(x, y)) {
                ++on;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_GT(on, 100);
    EXPECT_LT(bottom, 60) << "the cell's bottom on the reference point";
    // The middle of the O is background, its left stroke is text.
    SIZE s{};
    GetTextExtentPoint32A(dc, "O", 1, &s);
    const int middle = (top + bottom) / 2;
    EXPECT_EQ(set(4 + s.cx / 2, middle), 0);
    bool stroke = false;
    for (int x = 4; x < 4 + s.cx / 3; ++x)
        stroke = stroke || set(x, middle);
    EXPECT_TRUE(stroke);
    // White on a white background stays white: each colour is the nearer
    // of the two.
    SetBkColor(dc, RGB(250, 250, 250));
    SetTextColor(dc, RGB(10, 10, 10));
    std::memset(bits, 0xFF, stride * 64);
    ASSERT_TRUE(TextOutA(dc, 4, 60, "O", 1));
    EXPECT_EQ(set(4 + s.cx / 2, middle), 1);
    bool cleared = false;
    for (int x = 4; x < 4 + s.cx / 3; ++x)
        cleared = cleared || !set(x, middle);
    EXPECT_TRUE(cleared) << "dark text clears its bits";
    DeleteDC(dc);
    DeleteObject(bitmap);
}

}  // namespace
}  // namespace orvane::test

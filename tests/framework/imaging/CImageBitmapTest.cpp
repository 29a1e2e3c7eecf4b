/*
 * Tests the exchange between CImage and Windows bitmaps in both directions. Bmp builds small DIBs,
 * with a file header or without, whose pixels encode their own position, and tests damage single
 * header fields through Put32. For output, an image is blitted into a memory bitmap or a window
 * and the pixels are read back. For input, bitmaps come from memory, files and resources, and the
 * tests check size, placement, alpha and the refusal of bad headers with the target left
 * unchanged.
 */
#include "ImageTestSupport.h"

#include "TestSupport.h"

#include "foundation/CWindowsEnv.h"

#include <gtest/gtest.h>

#include <win32/Win32.h>

#include <cstring>
#include <functional>

using namespace orvane::test;

namespace {

// A BMP file or a bitmap in memory: file header (in files), info header,
// colour entries, bottom-up rows.
struct Bmp {
    std::vector<unsigned char> bytes;
    // Offset of the info header, 14 in a file and 0 in memory. Tests add it to a field offset, so
    // one change works on both forms.
    size_t info = 0;

    Bmp(long width, long height, int bits, bool file, std::function<uint32_t(long, long)> pixel)
    {
        // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits take 15 bytes, and (120
        // + 31) / 32 x 4 gives 16.
        const size_t row = ((size_t(bits) * size_t(width) + 31) / 32) * 4;
        info = file ? 14 : 0;
        bytes.assign(info + 40 + row * size_t(std::labs(height)), 0);
        if (file) {
            bytes[0] = 'B';
            bytes[1] = 'M';
        }
        // Fields not set here stay zero, which means uncompressed pixels, no stated image size and
        // no colour table. In a file header nothing but the two letters is filled in.
        Put32(info + 0, 40);
        Put32(info + 4, uint32_t(width));
        Put32(info + 8, uint32_t(height));
        bytes[info + 12] = 1;
        bytes[info + 14] = uint8_t(bits);
        for (long y = 0; y < std::labs(height); ++y)
            for (long x = 0; x < width; ++x) {
                const uint32_t v = pixel(x, y);
                // Picture row 0 goes to the end of the data, because a positive height means rows
                // stored from the bottom up. The low byte is written first, so blue leads, and at
                // 24 bits the fourth byte of the value is dropped.
                unsigned char* p = &bytes[info + 40 + row * size_t(std::labs(height) - 1 - y) + size_t(x) * (bits / 8)];
                for (int i = 0; i < bits / 8; ++i)
                    p[i] = uint8_t(v >> (8 * i));
            }
    }
    void Put32(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = uint8_t(v >> (8 * i));
    }
    // The info header and what follows, aligned.
    std::vector<uint32_t> Memory() const
    {
        // Words instead of bytes give the header the alignment it needs when it is read through a
        // pointer. The size is rounded up, so a caller that needs the exact length has to take it
        // from bytes.
        std::vector<uint32_t> m((bytes.size() - info + 3) / 4);
        std::memcpy(m.data(), bytes.data() + info, bytes.size() - info);
        return m;
    }
};

// The pointer leads into the vector's own storage, so the vector has to outlive it and must not be
// resized meanwhile.
const BITMAPINFOHEADER* Header(const std::vector<uint32_t>& m)
{
    return reinterpret_cast<const BITMAPINFOHEADER*>(m.data());
}

// Column goes into the blue byte and row into the green, so a pixel in the wrong place is visible
// from its value: (2, 1) is 0x102132. Up to 100 by 100, the largest size used with it, neither
// byte overflows into the next.
uint32_t Colour(long x, long y) { return uint32_t(0x00102030 + x + (y << 8)); }

// A memory bitmap of the given size filled with a marker, drawn into by
// draw, read back top-down.
std::vector<uint32_t> DrawnInto(int width, int height, const std::function<void(HDC)>& draw, LONG order = 0)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all { 0, 0, width, height };
    HBRUSH marker = CreateSolidBrush(RGB(0xEE, 0xEE, 0xEE));
    // The background has three equal bytes, so it reads the same in either channel order, and it
    // equals kMarker. Pixels that draw leaves alone can be told by it.
    FillRect(dc, &all, marker);
    DeleteObject(marker);
    draw(dc);
    // The bitmap is taken out of the device context first, because GetDIBits requires a bitmap
    // that is not selected into one.
    SelectObject(dc, old);
    BITMAPINFO info {};
    // A negative height asks for rows from the top down. A caller that passes a positive order
    // gets them from the bottom up, and they are turned over below so that both ways return the
    // same layout.
    const LONG rows = order ? order : -height;
    info.bmiHeader = { 40, width, rows, 1, 32, BI_RGB, 0, 0, 0, 0, 0 };
    std::vector<uint32_t> out(size_t(width) * size_t(height));
    EXPECT_EQ(GetDIBits(dc, bitmap, 0, UINT(height), out.data(), &info, DIB_RGB_COLORS), height);
    if (rows > 0)
        for (int y = 0; y < height / 2; ++y)
            std::swap_ranges(out.begin() + y * width, out.begin() + (y + 1) * width, out.end() - (y + 1) * width);
    // The fourth byte is not part of the colour, so it is cleared before comparing.
    for (auto& v : out)
        v &= 0x00FFFFFF;
    DeleteObject(bitmap);
    DeleteDC(dc);
    return out;
}

constexpr uint32_t kMarker = 0xEEEEEE;

} // namespace

TEST_F(ImageTest, BlitDrawsTheClippedSourceWhereItWouldHaveBeen)
{
    auto image = Plain(10, 10);
    Fill(*image, [](unsigned long x, unsigned long y) { return 0xFF000000u | Colour(long(x), long(y)); });
    image->SetLogicalOrigin(C2iVector(3, 2));
    // Rectangles are given as top, left, bottom, right. Here the active area is columns and rows 1
    // to 8, and the origin differs in x and y so that swapped axes would show.
    image->SetActiveArea(CiRect(1, 1, 9, 9));
    // The place functions state the rule for each form. With a point, the corner of the active
    // area lands on it, so pixel (1, 1) goes to (20, 30). With two rectangles, source corner -5
    // goes to 100, so pixel 0 lands at 105. The one-pixel target there neither scales nor clips,
    // and the active area plays no part.
    struct Case {
        const char* name;
        std::function<unsigned char(HDC)> blit;
        // Where image pixel (x, y) lands, or nothing.
        std::function<bool(long x, long y, long& at, long& down)> place;
    } cases[] = {
        { "logical place", [&](HDC dc) { return image->Blit(dc); },
            [](long x, long y, long& at, long& down) {
                at = x + 3;
                down = y + 2;
                return x >= 1 && x < 9 && y >= 1 && y < 9;
            } },
        { "at a point", [&](HDC dc) { return image->Blit(dc, C2iVector(20, 30)); },
            [](long x, long y, long& at, long& down) {
                at = x - 1 + 20;
                down = y - 1 + 30;
                return x >= 1 && x < 9 && y >= 1 && y < 9;
            } },
        { "partly outside", [&](HDC dc) { return image->Blit(dc, CiRect(-5, -5, 10, 10), CiRect(100, 100, 101, 101)); },
            [](long x, long y, long& at, long& down) {
                at = x + 105;
                down = y + 105;
                return true;
            } },
        { "one rectangle", [&](HDC dc) { return image->Blit(dc, CiRect(2, 3, 4, 7)); },
            [](long x, long y, long& at, long& down) {
                at = x;
                down = y;
                return x >= 3 && x < 7 && y >= 2 && y < 4;
            } },
        { "wholly outside", [&](HDC dc) { return image->Blit(dc, CiRect(20, 20, 30, 30)); },
            [](long, long, long&, long&) { return false; } },
    };
    for (LONG order : { 0L, 120L })
        for (auto& c : cases) {
            unsigned char result = 0;
            const std::vector<uint32_t> got = DrawnInto(
                120, 120, [&](HDC dc) { result = c.blit(dc); }, order);
            // A blit with nothing left to draw still counts as done, as the case wholly outside
            // the image shows.
            EXPECT_EQ(result, 1) << c.name;
            std::vector<uint32_t> want(120 * 120, kMarker);
            for (long y = 0; y < 10; ++y)
                for (long x = 0; x < 10; ++x) {
                    long at = 0, down = 0;
                    if (c.place(x, y, at, down))
                        want[size_t(down * 120 + at)] = Colour(x, y);
                }
            EXPECT_EQ(got, want) << c.name << " read back " << (order ? "bottom-up" : "top-down");
        }
}

TEST_F(ImageTest, BlitIntoAWindowAndThroughDrawDibOnPaletteScreens)
{
    auto image = Plain(6, 4);
    // The alpha of 0x80 has no effect on the screen: the window is expected to show the plain
    // colours, not a mix.
    Fill(*image, [](unsigned long x, unsigned long y) { return 0x80000000u | Colour(long(x), long(y)); });
    WNDCLASSA wc {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "blit target";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND w
        = CreateWindowExA(0, "blit target", "", WS_POPUP | WS_VISIBLE, 0, 0, 16, 8, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    const std::vector<uint32_t> before = Pixels(*image);
    for (int depth : { 32, 8 }) {
        Win32SetScreenDepth(depth);
        // The stock has to be taken after the depth changes, since this call is what brings the
        // DrawDib handle in line with the screen. At 8 bits a handle exists, at 32 there is none.
        CWindowsEnv::TakeScreenStock();
        EXPECT_EQ(CWindowsEnv::OSDrawDibHandle() != nullptr, depth == 8);
        HDC dc = GetDC(w);
        // The second picture goes to column 9, so the results of both paths lie side by side in
        // the 16-pixel window, in columns 1 to 6 and 9 to 14.
        EXPECT_EQ(image->Blit(dc, C2iVector(depth == 8 ? 9 : 1, 2)), 1);
        ReleaseDC(w, dc);
        EXPECT_EQ(Pixels(*image), before) << "rows turned back after DrawDib";
    }
    // The depth is global, so it is reset and stock is taken again before the window is examined,
    // and later tests do not start on an 8-bit screen.
    Win32SetScreenDepth(0);
    CWindowsEnv::TakeScreenStock();
    int width = 0, height = 0;
    const DWORD* fb = Win32WindowPixels(w, &width, &height);
    ASSERT_NE(fb, nullptr);
    ASSERT_EQ(width, 16);
    for (long y = 0; y < 4; ++y)
        for (long x = 0; x < 6; ++x) {
            EXPECT_EQ(fb[(y + 2) * 16 + x + 1] & 0xFFFFFF, Colour(x, y)) << x << "," << y;
            EXPECT_EQ(fb[(y + 2) * 16 + x + 9] & 0xFFFFFF, Colour(x, y)) << "DrawDib " << x << "," << y;
        }
    DestroyWindow(w);
    UnregisterClassA("blit target", nullptr);
}

TEST_F(ImageTest, BlitOfPaddedRowsAndRasterisingTheActiveArea)
{
    CImCreation padded(Env(), 5, 3);
    // Five pixels take 20 bytes and 12 more make the row 32, or eight pixels. A blit that took the
    // width for the stride would slant the picture from the second row on.
    padded.SetBytesPerRow(5 * 4 + 12);
    CImage image(padded);
    ASSERT_EQ(image.BytesPerRow(), 32u);
    Fill(image, [](unsigned long x, unsigned long y) { return Colour(long(x), long(y)); });
    const std::vector<uint32_t> got = DrawnInto(5, 3, [&](HDC dc) { EXPECT_EQ(image.Blit(dc, C2iVector(0, 0)), 1); });
    for (long y = 0; y < 3; ++y)
        for (long x = 0; x < 5; ++x)
            EXPECT_EQ(got[size_t(y * 5 + x)], Colour(x, y)) << x << "," << y;

    auto picture = Plain(6, 6);
    Fill(*picture, [](unsigned long x, unsigned long y) { return Colour(long(x), long(y)); });
    // Rows 2 to 4 and columns 1 to 3, so the bitmap is 3 by 3 and its pixel (0, 0) is image pixel
    // (1, 2).
    picture->SetActiveArea(CiRect(2, 1, 5, 4));
    HBITMAP bitmap = picture->RasterizePicture();
    ASSERT_NE(bitmap, nullptr);
    BITMAP b {};
    ASSERT_NE(GetObjectA(bitmap, sizeof b, &b), 0);
    EXPECT_EQ(b.bmWidth, 3);
    EXPECT_EQ(b.bmHeight, 3);
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info {};
    info.bmiHeader = { 40, 3, -3, 1, 32, BI_RGB, 0, 0, 0, 0, 0 };
    std::vector<uint32_t> back(9);
    ASSERT_EQ(GetDIBits(dc, bitmap, 0, 3, back.data(), &info, DIB_RGB_COLORS), 3);
    for (long y = 0; y < 3; ++y)
        for (long x = 0; x < 3; ++x)
            EXPECT_EQ(back[size_t(y * 3 + x)] & 0xFFFFFF, Colour(x + 1, y + 2)) << x << "," << y;
    DeleteDC(dc);
    DeleteObject(bitmap);
}

TEST_F(ImageTest, BitmapsInMemoryFillTheActiveAreaFromItsTopLeft)
{
    // With processAlpha set, a bitmap whose fourth bytes are zero, or that has none, becomes
    // opaque, while one that carries alpha, such as 0x5A, keeps it. Without it zero alpha stays
    // zero. The last case is larger than the area and has to be cut.
    struct Case {
        const char* name;
        int bits;
        long width, height;
        uint32_t alpha; // the fourth byte stored in 32-bit bitmaps
        unsigned char processAlpha;
        uint32_t wantAlpha;
    } cases[] = {
        { "24 bits", 24, 4, 3, 0, 0, 0x00 },
        { "24 bits made opaque", 24, 4, 3, 0, 1, 0xFF },
        { "32 bits keep alpha", 32, 4, 3, 0x5A, 1, 0x5A },
        { "32 bits without alpha made opaque", 32, 4, 3, 0, 1, 0xFF },
        { "32 bits without alpha kept", 32, 4, 3, 0, 0, 0 },
        { "cut at the right and the bottom", 24, 100, 100, 0, 0, 0x00 },
    };
    for (auto& c : cases) {
        Bmp bmp(c.width, c.height, c.bits, false, [&](long x, long y) { return (c.alpha << 24) | Colour(x, y); });
        // The words are kept in a variable because Header returns a pointer into them.
        const auto memory = bmp.Memory();
        auto image = Plain(8, 6);
        Fill(*image, [](unsigned long, unsigned long) { return 0x00777777u; });
        image->SetActiveArea(CiRect(1, 2, 6, 8)); // 6 x 5 from (2, 1)
        ASSERT_EQ(image->From(Header(memory), c.processAlpha), 1) << c.name;
        const std::vector<uint32_t> got = Pixels(*image);
        for (long y = 0; y < 6; ++y)
            for (long x = 0; x < 8; ++x) {
                const long bx = x - 2, by = y - 1;
                const bool active = bx >= 0 && by >= 0 && bx < 6 && by < 5;
                // The bitmap starts at the corner of the active area and is not scaled, so a 4 by
                // 3 bitmap covers columns 2 to 5 and rows 1 to 3 of the image.
                const bool covered = active && bx < c.width && by < c.height;
                // Making the picture opaque takes in the whole active area.
                const uint32_t rest = active && c.wantAlpha == 0xFF ? 0xFF777777u : 0x00777777u;
                const uint32_t want = covered ? (c.wantAlpha << 24) | Colour(bx, by) : rest;
                EXPECT_EQ(got[size_t(y * 8 + x)], want) << c.name << " " << x << "," << y;
            }
    }
}

TEST_F(ImageTest, RefusedBitmapsChangeNothing)
{
    struct Case {
        const char* fault;
        std::function<void(Bmp&)> change;
    } cases[] = {
        { "8 bits", [](Bmp& b) { b.bytes[b.info + 14] = 8; } },
        { "run-length coded", [](Bmp& b) { b.Put32(b.info + 16, BI_RLE8); } },
        { "top-down", [](Bmp& b) { b.Put32(b.info + 8, uint32_t(-3)); } },
        { "header size 39", [](Bmp& b) { b.Put32(b.info + 0, 39); } },
        // Beyond the bytes there are: caught where the length is known.
        { "image size past the end", [](Bmp& b) { b.Put32(b.info + 20, 0x10000000); } },
        { "colour table past the end", [](Bmp& b) { b.Put32(b.info + 32, 0x01000000); } },
        { "rows cut short", [](Bmp& b) { b.bytes.resize(b.bytes.size() - 1); } },
        { "header size past the end", [](Bmp& b) { b.Put32(b.info + 0, 0xFFFFFF00); } },
    };
    TempDir dir;
    for (auto& c : cases) {
        for (bool file : { false, true }) {
            Bmp bmp(4, 3, 24, file, Colour);
            c.change(bmp);
            auto image = Plain(4, 3);
            Fill(*image, [](unsigned long, unsigned long) { return 0x77777777u; });
            unsigned char done = 0;
            if (file) {
                WriteBytes(dir.File("bad.bmp"), bmp.bytes);
                done = image->From(CFile(CFileSp(dir.File("bad.bmp").c_str())), 1);
            } else {
                const auto memory = bmp.Memory();
                // The exact byte count goes along with the pointer. In the case with the rows cut
                // short, 75 bytes are copied into 19 words, so the buffer holds 76 and the length
                // alone tells that a byte is lacking.
                done = image->From(Header(memory), (unsigned long)(bmp.bytes.size()), 1);
            }
            EXPECT_EQ(done, 0) << c.fault << (file ? " file" : " memory");
            // The fill value survives in the 12 pixels, which shows that the checks come before
            // the first write to the image.
            EXPECT_EQ(Pixels(*image), std::vector<uint32_t>(12, 0x77777777u)) << c.fault;
        }
    }
}

TEST_F(ImageTest, BmpFilesGiveTheirSizeAndPicture)
{
    TempDir dir;
    const Bmp big(640, 480, 24, true, [](long, long) { return 0u; });
    WriteBytes(dir.File("big.bmp"), big.bytes);
    unsigned long w = 0, h = 0;
    EXPECT_EQ(CImage::PictDimensions(CFile(CFileSp(dir.File("big.bmp").c_str())), w, h), 1);
    EXPECT_EQ(w, 640u);
    EXPECT_EQ(h, 480u);
    // The two headers take 14 + 40 = 54 bytes, so 53 is one short of what the size can be read
    // from.
    std::vector<unsigned char> short53(big.bytes.begin(), big.bytes.begin() + 53);
    WriteBytes(dir.File("short.bmp"), short53);
    EXPECT_EQ(CImage::PictDimensions(CFile(CFileSp(dir.File("short.bmp").c_str())), w, h), 0);
    std::vector<unsigned char> notBm = big.bytes;
    notBm[0] = 'X';
    WriteBytes(dir.File("notbm.bmp"), notBm);
    EXPECT_EQ(CImage::PictDimensions(CFile(CFileSp(dir.File("notbm.bmp").c_str())), w, h), 0);
    EXPECT_EQ(CImage::PictDimensions(CFile(CFileSp(dir.File("missing.bmp").c_str())), w, h), 0);

    for (int bits : { 24, 32 }) {
        const Bmp bmp(5, 3, bits, true, [](long x, long y) { return 0x40000000u | Colour(x, y); });
        WriteBytes(dir.File("pic.bmp"), bmp.bytes);
        // The creation asks for 1 by 1, and the image nevertheless has to take its size from the
        // file.
        CImCreation creation(Env(), 1, 1);
        std::unique_ptr<CImage> image(
            CImage::CreateFrom(creation, CImParms(), CFile(CFileSp(dir.File("pic.bmp").c_str())), 1));
        ASSERT_TRUE(image) << bits;
        EXPECT_EQ(image->Width(), 5u);
        EXPECT_EQ(image->Height(), 3u);
        const std::vector<uint32_t> got = Pixels(*image);
        // At 32 bits the stored alpha of 0x40 is kept. At 24 bits that byte is not in the file,
        // and the last argument makes the picture opaque. Index 14 is the last pixel of 5 by 3.
        EXPECT_EQ(got[0], (bits == 32 ? 0x40000000u : 0xFF000000u) | Colour(0, 0)) << bits;
        EXPECT_EQ(got[14], (bits == 32 ? 0x40000000u : 0xFF000000u) | Colour(4, 2)) << bits;
    }
    CImCreation creation(Env(), 1, 1);
    EXPECT_EQ(CImage::CreateFrom(creation, CImParms(), CFile(CFileSp(dir.File("notbm.bmp").c_str())), 1), nullptr);
}

TEST_F(ImageTest, BitmapResourcesAreBoundedByTheirSize)
{
    // The address of a static serves as a module handle that is not null and not used by anything
    // else. It is a key for the resource calls and is not a loaded module.
    static int module;
    HMODULE self = reinterpret_cast<HMODULE>(&module);
    const Bmp good(3, 2, 32, false, [](long x, long y) { return 0xFF000000u | Colour(x, y); });
    Bmp lying(3, 2, 32, false, Colour);
    // The field at offset 20 states the image size. The real length of the resource has to win
    // over it, or the reader would run past the end.
    lying.Put32(20, 0x00100000); // an image size far beyond the resource
    ASSERT_TRUE(Win32AddResource(self, RT_BITMAP, MAKEINTRESOURCE(7001), good.bytes.data(), DWORD(good.bytes.size())));
    ASSERT_TRUE(
        Win32AddResource(self, RT_BITMAP, MAKEINTRESOURCE(7002), lying.bytes.data(), DWORD(lying.bytes.size())));
    // Resource numbers are looked up without naming a module, so the module has to be registered
    // first. The reference is removed at the end.
    ASSERT_NE(CWindowsEnv::AddResReference(intptr_t(self)), 0);
    unsigned long w = 0, h = 0;
    EXPECT_EQ(CImage::PictDimensions(7001L, w, h), 1);
    EXPECT_EQ(w, 3u);
    EXPECT_EQ(h, 2u);
    EXPECT_EQ(CImage::PictDimensions(7999L, w, h), 0);
    auto image = Plain(3, 2);
    EXPECT_EQ(image->From(7001L, 0), 1);
    EXPECT_EQ(Pixels(*image)[5], 0xFF000000u | Colour(2, 1));
    auto other = Plain(3, 2);
    EXPECT_EQ(other->From(7002L, 0), 0);
    EXPECT_EQ(other->From(7999L, 0), 0);
    // Neither the oversized claim nor the unknown number may touch the image, which still holds
    // the zeros it started with.
    EXPECT_EQ(Pixels(*other), std::vector<uint32_t>(6, 0));
    CWindowsEnv::RemoveResReference(intptr_t(self));
}

TEST_F(ImageTest, CreateFromWithAShadowTellsWhereThePictureLies)
{
    const Bmp bmp(4, 3, 32, false, [](long x, long y) { return 0xFF000000u | Colour(x, y); });
    const auto memory = bmp.Memory();
    // The area says where the picture lies in the enlarged image. Offset (3, 4) leaves it at the
    // top left, and offset (-2, -3) moves it to row 3 and column 2. The width grows by the size of
    // the x offset in both cases, 4 + 3 = 7 and 4 + 2 = 6.
    struct Case {
        C2iVector offset;
        CiRect area;
    } cases[] = {
        { C2iVector(3, 4), CiRect(0, 0, 3, 4) },
        // The shadow reaches up and left: the picture moves down and right.
        { C2iVector(-2, -3), CiRect(3, 2, 6, 6) },
    };
    for (auto& c : cases) {
        CImCreation creation(Env(), 1, 1);
        CiRect area;
        std::unique_ptr<CImage> image(CImage::CreateFrom(creation, CImParms(),
            CShadowData(c.offset, 0, 1.0f, CiRect(), 0, CShadowData::kComposite, 0), Header(memory), 1, &area));
        ASSERT_TRUE(image);
        EXPECT_EQ(area, c.area);
        EXPECT_EQ(image->Width(), 4u + unsigned(std::abs(c.offset.x)));
        const std::vector<uint32_t> got = Pixels(*image);
        // For the second case this is index 3 x 6 + 2 = 20, where the first picture pixel has to
        // appear at full alpha.
        EXPECT_EQ(got[size_t(area.top) * image->Width() + size_t(area.left)], 0xFF000000u | Colour(0, 0));
    }
    CImCreation creation(Env(), 1, 1);
    std::vector<uint32_t> topDown = memory;
    // A negative height marks rows stored from the top down, which CreateFrom refuses with and
    // without a shadow.
    reinterpret_cast<BITMAPINFOHEADER*>(topDown.data())->biHeight = -3;
    EXPECT_EQ(CImage::CreateFrom(creation, CImParms(), Header(topDown), 1), nullptr);
    // The rectangle starts with values no result would have here, so the last check shows that a
    // failed call does not write to it.
    CiRect untouched(1, 2, 3, 4);
    EXPECT_EQ(CImage::CreateFrom(creation, CImParms(),
                  CShadowData(C2iVector(1, 1), 0, 1.0f, CiRect(), 0, CShadowData::kInAlpha, 0), Header(topDown), 1,
                  &untouched),
        nullptr);
    EXPECT_EQ(untouched, CiRect(1, 2, 3, 4));
}

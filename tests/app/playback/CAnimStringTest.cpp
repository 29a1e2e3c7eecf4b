// Animated text: the layout of lines and glyphs, spacing, alignment, the
// two boxes, drawing, and ReplaceText reusing the images of the old text.
// Liberation Sans at size 18 draws at an em of 72 bitmap pixels: a cell of
// 80 pixels, a line height of 20 image pixels, and advances (in image
// pixels, (n + 2) / 4 of the bitmap's) of m 15, i 4, A 12, W 17.
#include "playback/CAnimString.h"

#include "ShowPageTestSupport.h"

#include <foundation/UlvraErrors.h>

namespace orvane::test {
namespace {

// The layout cases compare exact places and widths, while the drawing cases go through Near and
// Covered, which allow for blended edges.
class AnimStringTest : public ShowPageTest {
protected:
    // One scale serves both axes. EXPECT is used because ASSERT cannot leave a function that
    // returns a value.
    std::unique_ptr<CAnimString> Laid(const std::string& s, const CTextInfo& style, float scale = 1.0f)
    {
        auto text = std::make_unique<CAnimString>(style, Text(s));
        EXPECT_TRUE(text->IsValid());
        const float scales[2] = {scale, scale};
        EXPECT_EQ(text->BuildGlyphs(scales, true), 0) << s;
        return text;
    }
    std::vector<float> Xs(const CAnimString& t)
    {
        std::vector<float> out;
        for (unsigned long i = 0; i < t.GlyphCount(); ++i)
            out.push_back(t.Glyph(i)->X());
        return out;
    }
    static const float kOne[2];
    // A pixel of about that colour (blending rounds by a step or two).
    static std::function<bool(uint32_t)> Near(uint32_t rgb)
    {
        // Each of the three low bytes may differ by up to 4 and the top byte is ignored. For
        // 0x0000FF, 0x0400FB passes and 0x0000FA does not, since 255 - 250 is 5.
        return [rgb](uint32_t v) {
            for (int shift = 0; shift < 24; shift += 8)
                if (std::abs(int((v >> shift) & 255) - int((rgb >> shift) & 255)) > 4)
                    return false;
            return true;
        };
    }
    // The box of an image's pixels that are not transparent, where the
    // image stands.
    static CiRect Covered(CImage* image, const C2iVector& at)
    {
        const std::vector<uint32_t> p = Pixels(image);
        // The box starts inside out so that the first covered pixel sets all four sides. Bottom
        // and right are one past the last pixel: a single pixel at x 3, y 2 gives top 2, left 3,
        // bottom 3, right 4. An image without covered pixels leaves the box inside out.
        CiRect box(10000, 10000, -10000, -10000);
        for (unsigned long y = 0; y < image->Height(); ++y)
            for (unsigned long x = 0; x < image->Width(); ++x)
                if (p[y * image->Width() + x] >> 24)
                    box = CiRect(std::min<long>(box.top, long(y)), std::min<long>(box.left, long(x)),
                                 std::max<long>(box.bottom, long(y) + 1), std::max<long>(box.right, long(x) + 1));
        return CiRect(box.top + at.y, box.left + at.x, box.bottom + at.y, box.right + at.x);
    }
};
const float AnimStringTest::kOne[2] = {1.0f, 1.0f};

TEST_F(AnimStringTest, AnEmptyTextHasNoGlyphsAndEmptyBoxes)
{
    std::unique_ptr<CAnimString> text = Laid("", Style(18));
    EXPECT_EQ(text->GlyphCount(), 0u);
    // An empty text still has one line width, of 0, while its line count is 0. The two numbers
    // agree only once there is text, so neither can stand in for the other.
    ASSERT_EQ(text->LineWidths().Count(), 1u);
    EXPECT_EQ(text->LineWidths()[0], 0.0f);
    EXPECT_EQ(text->LineCount(), 0);
    EXPECT_EQ(text->LayoutBox(), CiRect(0, 0, 0, 0));
    EXPECT_EQ(text->InkBox(), CiRect(0, 0, 0, 0));
    CAnimString fresh;
    // A text made without style or characters must be valid too, with an empty string and not a
    // null pointer.
    EXPECT_TRUE(fresh.IsValid());
    EXPECT_STREQ(fresh.Characters(), "");
}

TEST_F(AnimStringTest, LinesAndGlyphsFollowTheSpacing)
{
    const struct {
        float letter, line;
        const char* text;
        std::vector<float> x, y;
        std::vector<float> widths;
    } cases[] = {
        {1.0f, 1.0f, "mi\r\nA", {0, 15, 0}, {0, 0, 20}, {19, 12}},
        // (1.5 - 1) x 20 x 0.8 = 8 after every glyph.
        {1.5f, 1.0f, "mi\r\nA", {0, 23, 0}, {0, 0, 20}, {35, 20}},
        {0.5f, 1.0f, "mi", {0, 7}, {0, 0}, {3}},
        {1.0f, 1.5f, "m\ri\rA", {0, 0, 0}, {0, 30, 60}, {15, 4, 12}},
        {1.0f, 1.0f, "\r\rm", {0}, {40}, {0, 0, 15}},
    };
    for (const auto& c : cases) {
        CTextInfo style = Style(18);
        style.letterSpacing = c.letter;
        style.lineSpacing = c.line;
        std::unique_ptr<CAnimString> text = Laid(c.text, style);
        EXPECT_EQ(text->LineHeight(), 20) << c.text;
        ASSERT_EQ(text->GlyphCount(), c.x.size()) << c.text << ": the line breaks make no glyphs";
        for (size_t i = 0; i < c.x.size(); ++i) {
            EXPECT_EQ(text->Glyph(i)->X(), c.x[i]) << c.text << " glyph " << i;
            EXPECT_EQ(text->Glyph(i)->Y(), c.y[i]) << c.text << " glyph " << i;
        }
        ASSERT_EQ(text->LineWidths().Count(), c.widths.size()) << c.text;
        for (size_t i = 0; i < c.widths.size(); ++i)
            EXPECT_EQ(text->LineWidths()[i], c.widths[i]) << c.text << " line " << i;
        // For a text that is not empty the line count is the number of widths, lines without
        // glyphs included.
        EXPECT_EQ(text->LineCount(), long(c.widths.size()));
    }
}

TEST_F(AnimStringTest, LinesAlignLeftCentredOrRightOnTheWidestLine)
{
    // "mi" is 19 wide, "A" 12: the spare width is 7.
    const struct {
        // Centring gives half the spare width, 3.5, without rounding, and right alignment gives
        // all of it. The value 5 gets the same places as kLeft.
        long alignment;
        float shift;
    } cases[] = {{CTextInfo::kLeft, 0}, {CTextInfo::kCentre, 3.5f}, {CTextInfo::kRight, 7}, {5, 0}};
    for (const auto& c : cases) {
        CTextInfo style = Style(18);
        style.alignment = c.alignment;
        std::unique_ptr<CAnimString> text = Laid("mi\rA", style);
        ASSERT_EQ(text->GlyphCount(), 3u);
        EXPECT_EQ(Xs(*text), (std::vector<float>{0, 15, c.shift})) << "alignment " << c.alignment;
        // The boxes take each place truncated.
        EXPECT_EQ(text->LayoutBox().left, 0);
        EXPECT_EQ(text->LayoutBox().top, 0);
        // The height comes from the lines and cells, so the alignment does not change it.
        EXPECT_EQ(text->LayoutBox().bottom, 40) << "two lines of cell height 20";
    }
}

TEST_F(AnimStringTest, TheLayoutBoxStartsAtTheOriginAndTheInkBoxTakesTheShadows)
{
    CTextInfo style = Style(18);
    style.shadowOffset = C2iVector(4, 5);
    style.shadowBlur = 2;
    std::unique_ptr<CAnimString> text = Laid("A", style);
    const CAnimChar* glyph = text->Glyph(0);
    ASSERT_NE(glyph->GlyphWithShadow(), nullptr);
    const long w = long(glyph->Glyph()->Width()), h = long(glyph->Glyph()->Height());
    // The division is between whole numbers: 20 / 3 is 6, and with the advance of 12 the image is
    // 18 wide. The extra third is room beside the advance, so an image is wider than the step to
    // the next glyph.
    EXPECT_EQ(w, 20 / 3 + 12) << "a third of the cell beside the advance";
    EXPECT_EQ(h, 20);
    EXPECT_EQ(text->LayoutBox(), CiRect(0, 0, h, w));
    // The ink box holds the glyph's covered pixels moved by the offset.
    const CiRect ink = text->InkBox();
    // The ink box has to reach at least as far as the glyph's own pixels and those pixels moved by
    // the shadow offset. These are inequalities because the blur spreads the shadow further.
    const CiRect covered = Covered(glyph->Glyph(), C2iVector(0, 0));
    EXPECT_LE(ink.left, covered.left);
    EXPECT_LE(ink.top, covered.top);
    EXPECT_GE(ink.right, covered.right + 4);
    EXPECT_GE(ink.bottom, covered.bottom + 5);
    const CImage* shadow = glyph->GlyphWithShadow();
    const C2iVector o = shadow->LogicalOrigin();
    EXPECT_EQ(ink, CiRect(o.y, o.x, o.y + long(shadow->Height()), o.x + long(shadow->Width())))
        << "one glyph at (0, 0): its shadow image where its origin puts it";
    float tl[2], br[2];
    // The overhangs say how far the ink box passes the layout box. At the top left the value is
    // negative or 0, as ink that starts right of the origin counts as 0; at the bottom right it is
    // the ink's edge less the glyph's size.
    text->OverhangTopLeft(tl);
    text->OverhangBottomRight(br);
    EXPECT_EQ(tl[0], float(std::min(0L, long(ink.left))));
    EXPECT_EQ(br[0], float(ink.right - w));
    EXPECT_EQ(br[1], float(ink.bottom - h));

    // Glyphs moved away from the origin: the layout box still holds it.
    text->Glyph(0)->SetPlace(50.7f, 30.2f);
    // The places are truncated, not rounded: 50.7 counts as 50 and 30.2 as 30. With a glyph of 18
    // by 20 the box ends at right 68 and bottom 50.
    CiRect layout, shadowed;
    ASSERT_EQ(text->ComputeBounds(layout, shadowed), 0);
    EXPECT_EQ(layout, CiRect(0, 0, 30 + h, 50 + w));
    // Without glyphs the boxes keep their starting values.
    CAnimString empty;
    // ComputeBounds succeeds without glyphs, but what it gives is inside out and no usable
    // rectangle. LayoutBox and InkBox of an empty text that was laid out are all zeros instead.
    ASSERT_EQ(empty.ComputeBounds(layout, shadowed), 0);
    EXPECT_EQ(layout, CiRect(0, 0, -10000, -10000));
    EXPECT_EQ(shadowed, CiRect(10000, 10000, -10000, -10000));
}

TEST_F(AnimStringTest, AGlyphImageIsAtLeastFourPixelsWide)
{
    // A space at size 1 would come out far narrower by the usual sum of a third of the cell and
    // the advance, so the lower limit decides here.
    std::unique_ptr<CAnimString> text = Laid(" ", Style(1));
    ASSERT_EQ(text->GlyphCount(), 1u);
    EXPECT_EQ(text->Glyph(0)->Glyph()->Width(), 4u);
}

TEST_F(AnimStringTest, GlyphsDrawAtTheirPlacesInTheirColourOrRecoloured)
{
    CTextInfo style = Style(18);
    style.colour = 0xFF0000FF;
    style.shadowOffset = C2iVector(2, 2);
    // Full opacity makes the shadow solid, so that the search for nearly black pixels further down
    // can find it.
    style.shadowOpacity = 1.0f;
    std::unique_ptr<CAnimString> text = Laid("H", style);
    auto white = [](unsigned long, unsigned long) { return 0xFFFFFFFFu; };
    std::unique_ptr<CImage> page = Picture(60, 40, white);
    page->SetLogicalOrigin(C2iVector(-10, -5));  // the element sits at (10, 5)
    ASSERT_EQ(text->DrawGlyphs(page.get()), 0);
    const std::vector<uint32_t> p = Pixels(page.get());
    unsigned long blue = 0, outside = 0;
    const CiRect ink = text->InkBox();
    for (unsigned long y = 0; y < 40; ++y)
        for (unsigned long x = 0; x < 60; ++x) {
            const uint32_t v = p[y * 60 + x];
            blue += Near(0x0000FF)(v);
            // Page pixels are taken back to the text's own coordinates first: with the origin at
            // (-10, -5), page pixel (10, 5) is the text's (0, 0). A pixel that changed outside the
            // ink box would be missed by a redraw of that box alone.
            const bool inside = long(x) - 10 >= ink.left && long(x) - 10 < ink.right && long(y) - 5 >= ink.top &&
                                long(y) - 5 < ink.bottom;
            outside += !inside && v != 0xFFFFFFFFu;
        }
    EXPECT_GT(blue, 10u) << "the stems in the text colour";
    EXPECT_EQ(outside, 0u);
    EXPECT_EQ(text->Glyph(0)->Glyph()->LogicalOrigin(), C2iVector(0, 0)) << "origins are put back";

    std::unique_ptr<CImage> again = Picture(60, 40, white);
    // The colour is changed in the glyph images themselves, so later draws of this text use it
    // too. The shadow keeps its black.
    ASSERT_EQ(text->DrawRecoloured(again.get(), 0xFF00FF00), 0);
    const std::vector<uint32_t> q = Pixels(again.get());
    EXPECT_GT(std::count_if(q.begin(), q.end(), Near(0x00FF00)), 10);
    EXPECT_EQ(std::count_if(q.begin(), q.end(), Near(0x0000FF)), 0);
    EXPECT_GT(std::count_if(q.begin(), q.end(), Near(0x000000)), 10) << "the shadow in black";
    // Just the colour bytes are compared, because the corner pixel of a glyph may be transparent
    // and still has to carry the new colour.
    EXPECT_EQ(Pixels(text->Glyph(0)->Glyph())[0] & 0xFFFFFFu, 0x00FF00u) << "the image keeps the new colour";
}

TEST_F(AnimStringTest, ReplaceTextReusesTheImagesOfTheOldCharacters)
{
    CAnimString text(Style(18), Text(""));
    // The call succeeds and makes nothing, so a caller that forgot PrepareOffscreen gets no error
    // to tell it.
    ASSERT_EQ(text.ReplaceText(kOne, Text("aa"), false), 0);
    EXPECT_EQ(text.GlyphCount(), 0u) << "nothing without a prepared offscreen";
    ASSERT_EQ(text.PrepareOffscreen(kOne, Text("aa")), 0);
    EXPECT_EQ(text.LineHeight(), 20);

    // Both characters new: two images of their own.
    ASSERT_EQ(text.ReplaceText(kOne, Text("aa"), false), 0);
    ASSERT_EQ(text.GlyphCount(), 2u);
    // The pointer is kept to recognise the image later. It stays good as long as some glyph holds
    // the image, and the texts compared with it below all contain an "a".
    CRefImage* first = text.Glyph(0)->Glyph();
    EXPECT_NE(first, text.Glyph(1)->Glyph());
    // The count covers the holders beyond the first one: 0 with one glyph, 1 when two share the
    // image.
    EXPECT_EQ(first->UseCount(), 0);

    // The same text again: both new glyphs share the first old one's images.
    ASSERT_EQ(text.ReplaceText(kOne, Text("aa"), false), 0);
    ASSERT_EQ(text.GlyphCount(), 2u);
    // An old glyph is looked up by its character and the first match is taken for both, so the
    // image of the second old "a" is not used again.
    EXPECT_EQ(text.Glyph(0)->Glyph(), first);
    EXPECT_EQ(text.Glyph(1)->Glyph(), first);
    EXPECT_EQ(first->UseCount(), 1) << "one more glyph holds it";
    EXPECT_EQ(text.Glyph(0)->Advance(), text.Glyph(1)->Advance());
    EXPECT_EQ(text.Glyph(1)->X(), text.Glyph(0)->Advance());

    // A new character is rendered; the old one's images move on.
    ASSERT_EQ(text.ReplaceText(kOne, Text("ba\rab"), false), 0);
    ASSERT_EQ(text.GlyphCount(), 4u);
    // The old text has no "b", so the two in the new one are rendered one by one and do not share
    // an image, although they are the same character. Both "a"s still find the first old image.
    CRefImage* b = text.Glyph(0)->Glyph();
    EXPECT_NE(b, first);
    EXPECT_EQ(text.Glyph(1)->Glyph(), first);
    EXPECT_EQ(text.Glyph(2)->Glyph(), first);
    EXPECT_NE(text.Glyph(3)->Glyph(), b) << "only the old text's images are reused";
    EXPECT_EQ(text.Glyph(2)->Y(), 20.0f);
    EXPECT_STREQ(text.Characters(), "ba\rab");
    EXPECT_EQ(text.LineCount(), 2);

    ASSERT_EQ(text.ReplaceText(kOne, Text(""), false), 0);
    EXPECT_EQ(text.GlyphCount(), 0u);
    EXPECT_EQ(text.LineCount(), 0);
}

TEST_F(AnimStringTest, GlyphsTypedWithOptionHeldHaveNoShadow)
{
    CAnimString text(Style(18), Text(""));
    ASSERT_EQ(text.PrepareOffscreen(kOne, Text("x")), 0);
    Win32InjectKey(VK_MENU, TRUE);
    // This makes sure that the application sees the injected key as Option; otherwise the missing
    // shadows below would have another cause.
    ASSERT_TRUE(app->OptionDown());
    ASSERT_EQ(text.ReplaceText(kOne, Text("xy"), false), 0);
    Win32InjectKey(VK_MENU, FALSE);
    ASSERT_EQ(text.GlyphCount(), 2u);
    EXPECT_EQ(text.Glyph(0)->GlyphWithShadow(), nullptr);
    EXPECT_EQ(text.Glyph(1)->GlyphWithShadow(), nullptr);
    // Without shadows the ink box is made of the glyph images' own rectangles, so it falls
    // together with the layout box.
    EXPECT_EQ(text.InkBox(), text.LayoutBox());
    // Typed on without Option: the new character has its shadow.
    ASSERT_EQ(text.ReplaceText(kOne, Text("xyz"), false), 0);
    // Reuse carries over the lack of a shadow too. Typing on without Option therefore does not
    // give x and y shadows; just the new z is rendered.
    EXPECT_EQ(text.Glyph(0)->GlyphWithShadow(), nullptr) << "reused";
    EXPECT_NE(text.Glyph(2)->GlyphWithShadow(), nullptr);
}

TEST_F(AnimStringTest, WaitingInputInterruptsReplaceTextAndKeepsTheOldGlyphs)
{
    CAnimString text(Style(18), Text(""));
    ASSERT_EQ(text.PrepareOffscreen(kOne, Text("ab")), 0);
    // The last argument lets waiting input break the work off. With nothing in the queue the call
    // runs to its end.
    ASSERT_EQ(text.ReplaceText(kOne, Text("ab"), true), 0);
    const std::vector<float> widths{text.LineWidths()[0]};
    Win32InjectAppActivation(TRUE);
    PostMessageA(app->AppWindow(), WM_KEYDOWN, 'C', 0);
    // The posted key must count as an interruption before the next call relies on it.
    ASSERT_TRUE(app->InterruptionInQueue());
    // A cancelled call leaves the text in two states: the characters are the new three, the glyphs
    // and widths still those of the old two. Another ReplaceText has to follow before the two
    // agree.
    EXPECT_EQ(text.ReplaceText(kOne, Text("abc"), true), kUlvraErrCancelled);
    // The posted key is removed so that it cannot reach the calls and cases that follow.
    app->FlushQueue();
    EXPECT_EQ(text.GlyphCount(), 2u);
    EXPECT_STREQ(text.Characters(), "abc") << "the new text is kept";
    ASSERT_EQ(text.LineWidths().Count(), 1u);
    EXPECT_EQ(text.LineWidths()[0], widths[0]) << "the old glyphs keep their layout";
    // With false the same text is finished, although its characters were already stored by the
    // cancelled call.
    EXPECT_EQ(text.ReplaceText(kOne, Text("abc"), false), 0);
    EXPECT_EQ(text.GlyphCount(), 3u);
}

TEST_F(AnimStringTest, RelayoutPlacesTheGlyphsAgainFromTheirAdvances)
{
    std::unique_ptr<CAnimString> text = Laid("mi\rA", Style(18));
    // The style is changed in place and moves nothing by itself; the places stay as they were
    // until RelayoutGlyphs runs.
    text->Style()->letterSpacing = 1.5f;
    text->Style()->lineSpacing = 2.0f;
    ASSERT_EQ(text->RelayoutGlyphs(kOne), 0);
    // Worked from the kept advances: i stands at 15 + 8 = 23 and the first line ends at 23 + 4 + 8
    // = 35. The second line starts at 20 x 2 = 40.
    EXPECT_EQ(Xs(*text), (std::vector<float>{0, 23, 0}));
    EXPECT_EQ(text->Glyph(2)->Y(), 40.0f);
    EXPECT_EQ(text->LineWidths()[0], 35.0f);
    EXPECT_EQ(text->WidestLine(), 35);
    EXPECT_EQ(text->LastLineTop(), 40);
    // Characters without glyphs: the spacing alone moves the pen.
    CTextInfo spaced = Style(18);
    spaced.letterSpacing = 2.0f;
    CAnimString bare(spaced, Text("mim"));
    // PrepareOffscreen supplies the line height of 20 that the spacing is worked out from, without
    // making glyphs.
    ASSERT_EQ(bare.PrepareOffscreen(kOne, Text("m")), 0);
    ASSERT_EQ(bare.RelayoutGlyphs(kOne), 0);
    ASSERT_EQ(bare.LineWidths().Count(), 1u);
    // Three characters at 16 each give 48; the advances of m and i play no part, as they belong to
    // glyphs that do not exist.
    EXPECT_EQ(bare.LineWidths()[0], 3 * 16.0f) << "(2 - 1) x 20 x 0.8 for each character";
}

}  // namespace
}  // namespace orvane::test

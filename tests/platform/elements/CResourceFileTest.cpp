#include "elements/CResPicture.h"
#include "elements/CResourceFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using orvane::test::InputDir;
using orvane::test::TempDir;

long Parse(const std::string& text, CResourceSet& set, CResError* error = nullptr)
{
    return CResourceFile::Parse(text.data(), text.size(), set, error);
}

const char* kRoomFile = R"(orvane-resources 1
# Lists may come after the elements that use them.
element "map room" {
    kind room
    rect 0 0 640 480
    userdata 3 2
    userdata 0 4294967295
    element "pebbles" {
        rect 0 60 640 420
        element "in pebbles" {
            kind text
            rect 0 0 640 360
            texts "pebble names"
            index 1
            font "Helvetica" 10.5 bold italic
            textorigin 4 2.5
            colour 0x336699
        }
    }
    element "roomLabel1" {
        kind image
        class "label"
        group "room labels"
        rect 20 440 120 470
        image 2001 2002
        image 2003
        positioner anchor 1 0.5 offset -18 0 flags 0 0 1 1
        opacity 0.25
        priority -7
        state 1
        hidden
        attr "tip" "Sort room"
    }
    element "_strings" {
        kind text
        texts {
            0 "seconds"
            1 "Caf\xE9 \"quoted\""    # \xE9 is the Mac byte, not U+00E9
        }
    }
}

texts 180 {
    0 "Printing"
    1 "Reading "   "and more"
}
texts 7 "pebble names" {
    0 ""
    1 "Café – ¼"
}
image 2001 "labels/one.png"
image 2002 "labels/two.png"
image 2003 "labels/three.png"
)";

TEST(CResourceFile, ReadsListsImagesAndTemplates)
{
    CResourceSet set;
    CResError error;
    // "¼" has no Mac form: the fixture must first be refused on that line.
    ASSERT_EQ(Parse(kRoomFile, set, &error), kResErrDamaged);
    EXPECT_EQ(error.line, 49);
    EXPECT_NE(error.message.find("U+00BC"), std::string::npos) << error.message;

    std::string text = kRoomFile;
    text.replace(text.find(" ¼"), std::string(" ¼").size(), "");
    ASSERT_EQ(Parse(text, set, &error), 0) << error.Describe();

    // Lists by number and by name; a missing list or entry gives null.
    ASSERT_NE(set.TextList(180), nullptr);
    EXPECT_EQ(set.TextList(180)->Entries(), 2);
    EXPECT_STREQ(set.Text(180, 1), "Reading and more");
    EXPECT_EQ(set.Text(180, 2), nullptr);
    EXPECT_EQ(set.Text(180, -1), nullptr);
    EXPECT_EQ(set.Text(181, 0), nullptr);
    EXPECT_EQ(set.TextList(7), set.TextList("pebble names"));
    EXPECT_STREQ(set.Text("pebble names", 0), "");
    EXPECT_STREQ(set.Text("pebble names", 1), "Caf\x8E \xD0") << "kept in Mac characters";
    EXPECT_EQ(set.Text("Pebble Names", 1), nullptr) << "names are compared exactly";

    // Templates by path name.
    const CResElementTemplate* room = set.FindTemplate("map room");
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->kind, EResElementKind::kRoom);
    EXPECT_EQ(room->userData[3], 2);
    EXPECT_EQ(room->userData[0], 4294967295LL);
    EXPECT_EQ(room->rect.right, 640);
    const CResElementTemplate* names = set.FindTemplate("map room|pebbles|in pebbles");
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names, room->FindByPathName("pebbles|in pebbles"));
    EXPECT_EQ(room->FindByPathName(""), room);
    EXPECT_EQ(set.List(names->textList), set.TextList("pebble names"));
    EXPECT_EQ(names->textIndex, 1);
    EXPECT_TRUE(names->hasFont);
    EXPECT_EQ(names->font.family, "Helvetica");
    EXPECT_FLOAT_EQ(names->font.size, 10.5f);
    EXPECT_TRUE(names->font.bold && names->font.italic && !names->font.underline);
    EXPECT_FLOAT_EQ(names->textOrigin[1], 2.5f);
    EXPECT_EQ(names->colour, 0xFF336699u) << "six digits are opaque";
    for (const char* missing : {"map room|", "map room|pebbles|", "map room||pebbles", "pebbles", "map room|in pebbles", ""})
        EXPECT_EQ(set.FindTemplate(missing), nullptr) << missing;

    const CResElementTemplate* label = set.FindTemplate("map room|roomLabel1");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->images, (std::vector<long>{2001, 2002, 2003}));
    EXPECT_EQ(label->className, "label");
    EXPECT_EQ(label->group, "room labels");
    ASSERT_TRUE(label->hasPositioner);
    EXPECT_FLOAT_EQ(label->positioner.anchor[0], 1.0f);
    EXPECT_FLOAT_EQ(label->positioner.anchor[1], 0.5f);
    EXPECT_FLOAT_EQ(label->positioner.offset[0], -18.0f);
    EXPECT_EQ(label->positioner.flags[3], 1);
    EXPECT_FLOAT_EQ(label->positioner.reference[0], 0.0f) << "parts left out are 0";
    EXPECT_FLOAT_EQ(label->opacity, 0.25f);
    EXPECT_EQ(label->priority, -7);
    EXPECT_EQ(label->state, 1);
    EXPECT_TRUE(label->hidden);
    ASSERT_NE(label->Attribute("tip"), nullptr);
    EXPECT_EQ(*label->Attribute("tip"), "Sort room");
    EXPECT_EQ(label->Attribute("Tip"), nullptr);

    // An element's own list is not reachable as a numbered or named list.
    const CResElementTemplate* strings = set.FindTemplate("map room|_strings");
    ASSERT_NE(strings, nullptr);
    const CResTextList* own = set.List(strings->textList);
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->inlineList);
    EXPECT_STREQ(own->Text(1), "Caf\xE9 \"quoted\"");

    EXPECT_EQ(set.Image(2002)->file, "labels/two.png");
    EXPECT_EQ(set.Image(2004), nullptr);
}

TEST(CResourceFile, RefusesMalformedLinesPrecisely)
{
    const std::string h = "orvane-resources 1\n";
    struct Case {
        const char* name;
        std::string text;
        long code;
        long line;
        const char* message;  // a part of the message
    } cases[] = {
        {"empty file", "", kResErrFormat, 0, "must begin with"},
        {"only comments", "# nothing\n\n", kResErrFormat, 2, "must begin with"},
        {"wrong magic", "resources 1\n", kResErrFormat, 1, "must begin with"},
        {"newer version", "orvane-resources 2\n", kResErrVersion, 1, "version 2"},
        {"statement before header", "texts 1 {\n", kResErrFormat, 1, "must begin with"},
        {"unknown statement", h + "\n\nsound 1 \"a.wav\"\n", kResErrFormat, 4, "unknown statement 'sound'"},
        {"stray close", h + "}\n", kResErrFormat, 2, "closes no block"},
        {"list not closed", h + "texts 1 {\n0 \"a\"\n", kResErrFormat, 2, "not closed"},
        {"element not closed", h + "element \"a\" {\nelement \"b\" {\n}\n", kResErrFormat, 2, "not closed"},
        {"list without id", h + "texts {\n}\n", kResErrFormat, 2, "number, a name or both"},
        {"list id out of range", h + "texts 2147483648 {\n}\n", kResErrDamaged, 2, "out of range"},
        {"negative list", h + "texts -1 {\n}\n", kResErrDamaged, 2, "out of range"},
        {"duplicate list number", h + "texts 5 {\n}\ntexts 5 \"x\" {\n}\n", kResErrDuplicated, 4, "line 2"},
        {"duplicate list name", h + "texts \"a\" {\n}\ntexts 9 \"a\" {\n}\n", kResErrDuplicated, 4, "line 2"},
        {"entry gap", h + "texts 1 {\n0 \"a\"\n2 \"c\"\n}\n", kResErrFormat, 4, "entry 1 expected"},
        {"entry not from 0", h + "texts 1 {\n1 \"a\"\n}\n", kResErrFormat, 3, "entry 0 expected"},
        {"entry without text", h + "texts 1 {\n0\n}\n", kResErrFormat, 3, "quoted texts"},
        {"entry with a word", h + "texts 1 {\n0 \"a\" b\n}\n", kResErrFormat, 3, "'b'"},
        {"open string", h + "texts 1 {\n0 \"abc\n}\n", kResErrFormat, 3, "not closed"},
        {"bad escape", h + "texts 1 {\n0 \"a\\q\"\n}\n", kResErrFormat, 3, "\\q"},
        {"short hex escape", h + "texts 1 {\n0 \"\\x4\"\n}\n", kResErrFormat, 3, "two hexadecimal"},
        {"zero byte escape", h + "texts 1 {\n0 \"\\x00\"\n}\n", kResErrDamaged, 3, "byte 0"},
        {"raw control", h + "texts 1 {\n0 \"a\x01\"\n}\n", kResErrDamaged, 3, "control character"},
        {"raw nul", h + std::string("texts 1 {\n0 \"a\0\"\n}\n", 19), kResErrDamaged, 3, "control character"},
        {"bad utf8", h + "texts 1 {\n0 \"\xC3(\"\n}\n", kResErrDamaged, 3, "UTF-8"},
        {"stray byte outside text", h + "\xC3\xA9\n", kResErrFormat, 2, "0xC3"},
        {"image not png", h + "image 1 \"a.gif\"\n", kResErrDamaged, 2, ".png"},
        {"image absolute", h + "image 1 \"/etc/a.png\"\n", kResErrDamaged, 2, "relative"},
        {"image escapes folder", h + "image 1 \"x/../../a.png\"\n", kResErrDamaged, 2, "inside"},
        {"image backslash", h + "image 1 \"x\\\\a.png\"\n", kResErrDamaged, 2, "ASCII"},
        {"image empty part", h + "image 1 \"x//a.png\"\n", kResErrDamaged, 2, "inside"},
        {"duplicate image", h + "image 1 \"a.png\"\nimage 1 \"b.png\"\n", kResErrDuplicated, 3, "line 2"},
        {"missing image", h + "element \"a\" {\nimage 4\n}\n", kResErrNotFound, 3, "image 4"},
        {"missing list", h + "element \"a\" {\ntexts 9\n}\n", kResErrNotFound, 3, "list 9"},
        {"missing named list", h + "element \"a\" {\ntexts \"q\"\n}\n", kResErrNotFound, 3, "'q'"},
        {"duplicate top element", h + "element \"a\" {\n}\nelement \"a\" {\n}\n", kResErrDuplicated, 4, "line 2"},
        {"duplicate sibling", h + "element \"a\" {\nelement \"b\" {\n}\nelement \"b\" {\n}\n}\n", kResErrDuplicated, 5,
         "already has"},
        {"bar in name", h + "element \"a|b\" {\n}\n", kResErrDamaged, 2, "'|'"},
        {"empty name", h + "element \"\" {\n}\n", kResErrDamaged, 2, "empty"},
        {"unknown property", h + "element \"a\" {\ncolr 0x000000\n}\n", kResErrFormat, 3, "'colr'"},
        {"unknown kind", h + "element \"a\" {\nkind button\n}\n", kResErrFormat, 3, "'button'"},
        {"property twice", h + "element \"a\" {\nrect 0 0 1 1\n\nrect 0 0 2 2\n}\n", kResErrDuplicated, 5, "line 3"},
        {"rect short", h + "element \"a\" {\nrect 0 0 1\n}\n", kResErrFormat, 3, "rect"},
        {"rect inverted", h + "element \"a\" {\nrect 10 0 5 5\n}\n", kResErrDamaged, 3, "inverted"},
        {"rect too far", h + "element \"a\" {\nrect 0 0 1000001 5\n}\n", kResErrDamaged, 3, "out of range"},
        {"rect fraction", h + "element \"a\" {\nrect 0 0 1.5 5\n}\n", kResErrFormat, 3, "whole number"},
        {"huge decimal", h + "element \"a\" {\npriority 99999999999999999999\n}\n", kResErrDamaged, 3, "out of range"},
        {"priority over 32 bits", h + "element \"a\" {\npriority 4294967296\n}\n", kResErrDamaged, 3, "out of range"},
        {"userdata slot", h + "element \"a\" {\nuserdata 4 1\n}\n", kResErrDamaged, 3, "slot"},
        {"userdata twice", h + "element \"a\" {\nuserdata 1 1\nuserdata 0 1\nuserdata 1 2\n}\n", kResErrDuplicated, 5,
         "line 3"},
        {"opacity over 1", h + "element \"a\" {\nopacity 1.5\n}\n", kResErrDamaged, 3, "out of range"},
        {"opacity not finite", h + "element \"a\" {\nopacity -inf\n}\n", kResErrFormat, 3, "not a number"},
        {"colour digits", h + "element \"a\" {\ncolour 0x12345\n}\n", kResErrFormat, 3, "0xRRGGBB"},
        {"colour decimal", h + "element \"a\" {\ncolour 16777215\n}\n", kResErrFormat, 3, "0xRRGGBB"},
        {"font style", h + "element \"a\" {\nfont \"x\" 12 heavy\n}\n", kResErrFormat, 3, "'heavy'"},
        {"font size", h + "element \"a\" {\nfont \"x\" 0\n}\n", kResErrDamaged, 3, "out of range"},
        {"positioner part", h + "element \"a\" {\npositioner middle 1 1\n}\n", kResErrFormat, 3, "'middle'"},
        {"positioner short", h + "element \"a\" {\npositioner anchor 1\n}\n", kResErrFormat, 3, "2 numbers"},
        {"positioner twice", h + "element \"a\" {\npositioner size 1 1 size 2 2\n}\n", kResErrDuplicated, 3, "twice"},
        {"positioner flag", h + "element \"a\" {\npositioner flags 0 0 0 256\n}\n", kResErrDamaged, 3, "out of range"},
        {"state range", h + "element \"a\" {\nstate 256\n}\n", kResErrDamaged, 3, "out of range"},
        {"hidden with value", h + "element \"a\" {\nhidden 1\n}\n", kResErrFormat, 3, "too many"},
        {"attr twice", h + "element \"a\" {\nattr \"k\" \"1\"\nattr \"k\" \"2\"\n}\n", kResErrDuplicated, 4, "'k'"},
        {"texts and list", h + "element \"a\" {\ntexts {\n}\ntexts 1\n}\ntexts 1 {\n}\n", kResErrDuplicated, 5,
         "line 3"},
        {"element without brace", h + "element \"a\"\n", kResErrFormat, 2, "element"},
    };
    for (const auto& c : cases) {
        CResourceSet set;
        CResError error;
        EXPECT_EQ(Parse(c.text, set, &error), c.code) << c.name << ": " << error.Describe();
        EXPECT_EQ(error.code, c.code) << c.name;
        EXPECT_EQ(error.line, c.line) << c.name << ": " << error.Describe();
        EXPECT_NE(error.message.find(c.message), std::string::npos) << c.name << ": " << error.message;
        EXPECT_TRUE(set.Lists().empty() && set.Templates().empty() && set.Images().empty())
            << c.name << ": a refused file leaves the set empty";
    }
}

TEST(CResourceFile, AcceptsLayoutVariants)
{
    // CR LF, a byte-order mark, tabs, comments after values and '#' inside texts.
    std::string text = "\xEF\xBB\xBForvane-resources 1\r\n"
                       "texts 3 {\t# note\r\n"
                       "\t0 \"a # b\"  # c\r\n"
                       "\t1 \"\\t\\n\\r\\\\\\x7F\\xff\"\r\n"
                       "}\r\n";
    CResourceSet set;
    CResError error;
    ASSERT_EQ(Parse(text, set, &error), 0) << error.Describe();
    EXPECT_STREQ(set.Text(3, 0), "a # b");
    EXPECT_STREQ(set.Text(3, 1), "\t\n\r\\\x7F\xFF");
}

TEST(CResourceFile, EnforcesSizeLimits)
{
    const std::string h = "orvane-resources 1\n";
    struct Case {
        const char* name;
        std::string text;
        long line;
    } cases[] = {
        {"file", h + std::string(CResourceFile::kMaxFileBytes, '#'), 0},
        {"line", h + "#" + std::string(CResourceFile::kMaxLineBytes, 'x') + "\n", 2},
        {"text", h + "texts 1 {\n0 \"" + std::string(CResourceFile::kMaxTextBytes + 1, 'x') + "\"\n}\n", 3},
        {"joined text", h + "texts 1 {\n0 \"" + std::string(20000, 'x') + "\" \"" + std::string(20000, 'y') + "\"\n}\n", 3},
    };
    for (const auto& c : cases) {
        CResourceSet set;
        CResError error;
        EXPECT_EQ(Parse(c.text, set, &error), kResErrInvalidSize) << c.name;
        EXPECT_EQ(error.line, c.line) << c.name;
    }

    // Nesting: the limit holds, one more is refused, and a deep file does not
    // recurse the reader.
    auto nested = [&](long depth) {
        std::string t = h;
        for (long i = 0; i < depth; ++i)
            t += "element \"e\" {\n";
        for (long i = 0; i < depth; ++i)
            t += "}\n";
        return t;
    };
    CResourceSet set;
    CResError error;
    ASSERT_EQ(Parse(nested(CResourceFile::kMaxDepth), set, &error), 0) << error.Describe();
    std::string deepest(size_t(CResourceFile::kMaxDepth) * 2 - 1, 'e');
    for (size_t i = 1; i < deepest.size(); i += 2)
        deepest[i] = '|';
    EXPECT_NE(set.FindTemplate(deepest), nullptr);
    EXPECT_EQ(Parse(nested(CResourceFile::kMaxDepth + 1), set, &error), kResErrInvalidSize);
    EXPECT_EQ(error.line, CResourceFile::kMaxDepth + 2);
    EXPECT_EQ(Parse(nested(200000), set, &error), kResErrInvalidSize);

    // Entries: the last allowed number parses, the next is refused.
    std::string list = h + "texts 1 {\n";
    for (long i = 0; i < CResourceFile::kMaxEntries; ++i)
        list += std::to_string(i) + " \"\"\n";
    ASSERT_EQ(Parse(list + "}\n", set, &error), 0) << error.Describe();
    EXPECT_EQ(set.TextList(1)->Entries(), CResourceFile::kMaxEntries);
    EXPECT_EQ(Parse(list + std::to_string(CResourceFile::kMaxEntries) + " \"\"\n}\n", set, &error), kResErrInvalidSize);
}

// Each bound at its value and one past it, the refusal's code and line.
TEST(CResourceFile, EachBoundAtItsValueAndOnePast)
{
    const std::string h = "orvane-resources 1\n";
    auto element = [&](const std::string& body) { return h + "element \"a\" {\n" + body + "\n}\n"; };
    auto imaged = [&](const std::string& body) {
        return h + "image 1 \"a.png\"\nelement \"a\" {\n" + body + "\n}\n";
    };
    // A file of exactly n bytes, of comment lines within the line limit.
    auto fileOf = [&](size_t n) {
        std::string t = h;
        while (t.size() < n) {
            const size_t line = std::min(n - t.size(), CResourceFile::kMaxLineBytes);
            t += "#" + std::string(line - 1, 'x');
            t.back() = '\n';
        }
        return t;
    };
    // 1000 top elements with their children, n elements in all.
    auto elements = [&](long n) {
        std::string t = h;
        for (long top = 0; n > 0; ++top) {
            t += "element \"t" + std::to_string(top) + "\" {\n";
            --n;
            for (long k = 0; k < 99 && n > 0; ++k, --n)
                t += "element \"c" + std::to_string(k) + "\" {\n}\n";
            t += "}\n";
        }
        return t;
    };
    auto numbers = [](long n) {
        std::string t;
        for (long i = 0; i < n; ++i)
            t += " 1";
        return t;
    };
    auto attributes = [](long n) {
        std::string t;
        for (long i = 0; i < n; ++i)
            t += "attr \"k" + std::to_string(i) + "\" \"v\"\n";
        return t;
    };
    // An atom of n bytes of zeros, in quoted lines within the text limit.
    auto atom = [&](size_t bytes) {
        std::string t = h + "atom \"T\" \"n\" {\n";
        size_t chars = bytes / 3 * 4;
        while (chars > 0) {
            const size_t piece = std::min<size_t>(chars, 32000);
            t += "\"" + std::string(piece, 'A') + "\"\n";
            chars -= piece;
        }
        return t + "}\n";
    };
    const std::string name255(255, 'n');
    const size_t text = CResourceFile::kMaxTextBytes;
    struct Case {
        const char* name;
        std::string atLimit;
        std::string past;
        long code;
        long line;
    } const cases[] = {
        {"file bytes", fileOf(CResourceFile::kMaxFileBytes), fileOf(CResourceFile::kMaxFileBytes + 1),
         kResErrInvalidSize, 0},
        {"line bytes", h + "#" + std::string(CResourceFile::kMaxLineBytes - 1, 'x') + "\n",
         h + "#" + std::string(CResourceFile::kMaxLineBytes, 'x') + "\n", kResErrInvalidSize, 2},
        {"text bytes", h + "texts 1 {\n0 \"" + std::string(text, 'x') + "\"\n}\n",
         h + "texts 1 {\n0 \"" + std::string(text + 1, 'x') + "\"\n}\n", kResErrInvalidSize, 3},
        {"joined entry bytes", h + "texts 1 {\n0 \"" + std::string(text - 1, 'x') + "\" \"y\"\n}\n",
         h + "texts 1 {\n0 \"" + std::string(text, 'x') + "\" \"y\"\n}\n", kResErrInvalidSize, 3},
        {"elements in all", elements(CResourceFile::kMaxElements), elements(CResourceFile::kMaxElements + 1),
         kResErrInvalidSize, 2 * CResourceFile::kMaxElements + 2},
        {"images of an element", imaged("image" + numbers(256)),
         imaged("image" + numbers(257)), kResErrInvalidSize, 4},
        {"images of an element, over lines", imaged("image" + numbers(255) + "\nimage 1"),
         imaged("image" + numbers(256) + "\nimage 1"), kResErrInvalidSize, 5},
        {"attributes of an element", element(attributes(64)), element(attributes(65)), kResErrInvalidSize, 67},
        {"atom bytes", atom(size_t(3) << 20), atom((size_t(3) << 20) + 3), kResErrInvalidSize,
         2 + long((size_t(4) << 20) / 32000) + 1},
        {"element name", h + "element \"" + name255 + "\" {\n}\n", h + "element \"" + name255 + "n\" {\n}\n",
         kResErrInvalidSize, 2},
        {"list name", h + "texts \"" + name255 + "\" {\n}\n", h + "texts \"" + name255 + "n\" {\n}\n",
         kResErrInvalidSize, 2},
        {"image file name", h + "image 1 \"" + std::string(251, 'f') + ".png\"\n",
         h + "image 1 \"" + std::string(252, 'f') + ".png\"\n", kResErrDamaged, 2},
        {"atom type", h + "atom \"" + name255 + "\" \"n\" {\n}\n", h + "atom \"" + name255 + "n\" \"n\" {\n}\n",
         kResErrDamaged, 2},
        {"list number", h + "texts 2147483647 {\n}\n", h + "texts 2147483648 {\n}\n", kResErrDamaged, 2},
        {"image number", h + "image 2147483647 \"a.png\"\n", h + "image 2147483648 \"a.png\"\n", kResErrDamaged, 2},
        {"text index", element("index 32767"), element("index 32768"), kResErrDamaged, 3},
        {"rect, highest", element("rect 0 0 1000000 1000000"), element("rect 0 0 1000000 1000001"), kResErrDamaged,
         3},
        {"rect, lowest", element("rect -1000000 -1000000 0 0"), element("rect -1000001 -1000000 0 0"),
         kResErrDamaged, 3},
        {"font size, largest", element("font \"x\" 1000"), element("font \"x\" 1000.001"), kResErrDamaged, 3},
        {"font size, smallest", element("font \"x\" 1"), element("font \"x\" 0.999"), kResErrDamaged, 3},
        {"opacity, largest", element("opacity 1"), element("opacity 1.0001"), kResErrDamaged, 3},
        {"opacity, smallest", element("opacity 0"), element("opacity -0.0001"), kResErrDamaged, 3},
        {"shadow offset, largest", element("shadow 1000 1000 0 0"), element("shadow 1000 1001 0 0"),
         kResErrDamaged, 3},
        {"shadow offset, smallest", element("shadow -1000 -1000 0 0"), element("shadow -1001 -1000 0 0"),
         kResErrDamaged, 3},
        {"shadow blur", element("shadow 0 0 100 1"), element("shadow 0 0 101 1"), kResErrDamaged, 3},
        {"shadow blur, smallest", element("shadow 0 0 0 1"), element("shadow 0 0 -1 1"), kResErrDamaged, 3},
        {"state", element("state 255"), element("state 256"), kResErrDamaged, 3},
        {"user data slot", element("userdata 3 0"), element("userdata 4 0"), kResErrDamaged, 3},
        {"user data, largest", element("userdata 0 4294967295"), element("userdata 0 4294967296"), kResErrDamaged,
         3},
        {"user data, smallest", element("userdata 0 -2147483648"), element("userdata 0 -2147483649"),
         kResErrDamaged, 3},
        {"priority, largest", element("priority 4294967295"), element("priority 4294967296"), kResErrDamaged, 3},
        {"priority, smallest", element("priority -2147483648"), element("priority -2147483649"), kResErrDamaged,
         3},
        {"positioner flags", element("positioner flags 255 255 255 255"), element("positioner flags 255 255 255 256"),
         kResErrDamaged, 3},
        {"positioner reference, smallest", element("positioner reference 0 0"),
         element("positioner reference 0 -1"), kResErrDamaged, 3},
        {"positioner offset, largest", element("positioner offset 1000000 0"),
         element("positioner offset 1000001 0"), kResErrDamaged, 3},
    };
    for (const auto& c : cases) {
        CResourceSet set;
        CResError error;
        EXPECT_EQ(Parse(c.atLimit, set, &error), 0) << c.name << ": " << error.Describe();
        EXPECT_EQ(Parse(c.past, set, &error), c.code) << c.name << ": " << error.Describe();
        EXPECT_EQ(error.line, c.line) << c.name << ": " << error.Describe();
    }
}

// The entries of a list at their limit, and one past: a size refusal, as
// for every other count.
TEST(CResourceFile, ListEntriesAtTheirLimit)
{
    const std::string h = "orvane-resources 1\n";
    for (const bool inlineList : {false, true}) {
        SCOPED_TRACE(inlineList ? "a list of an element" : "a list of the file");
        std::string list = h + (inlineList ? "element \"a\" {\ntexts {\n" : "texts 1 {\n");
        for (long i = 0; i < CResourceFile::kMaxEntries; ++i)
            list += std::to_string(i) + " \"\"\n";
        const std::string close = inlineList ? "}\n}\n" : "}\n";
        CResourceSet set;
        CResError error;
        ASSERT_EQ(Parse(list + close, set, &error), 0) << error.Describe();
        EXPECT_EQ(Parse(list + std::to_string(CResourceFile::kMaxEntries) + " \"\"\n" + close, set, &error),
                  kResErrInvalidSize);
        EXPECT_EQ(error.line, CResourceFile::kMaxEntries + (inlineList ? 4 : 3));
        // A number past the limit where another is due is still out of order.
        EXPECT_EQ(Parse(h + "texts 1 {\n" + std::to_string(CResourceFile::kMaxEntries) + " \"\"\n}\n", set, &error),
                  kResErrDamaged);
    }
}

TEST(CResourceFile, WriterRoundTrips)
{
    std::string text = kRoomFile;
    text.replace(text.find(" ¼"), std::string(" ¼").size(), "");
    // Every Mac byte, including the ones the writer escapes.
    text += "texts \"all bytes\" {\n0 \"";
    for (int b = 1; b < 256; ++b) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\x%02X", b);
        text += escape;
    }
    text += "\"\n}\n";
    text += "element \"odd values\" {\nrect -5 -5 -5 -5\npositioner anchor 0.1 0.2 offset 1e-7 -123456.789 "
            "size 0.333333343 1 pixels 2 3 reference 800 600 flags 255 0 1 2\nopacity 0\n"
            "priority 4294967295\nuserdata 2 -2147483648\n}\n";

    CResourceSet first;
    CResError error;
    ASSERT_EQ(Parse(text, first, &error), 0) << error.Describe();
    std::string written = CResourceFile::Format(first);
    CResourceSet second;
    ASSERT_EQ(Parse(written, second, &error), 0) << error.Describe() << "\n" << written;
    EXPECT_EQ(CResourceFile::Format(second), written);

    ASSERT_EQ(second.TextList("all bytes")->Entries(), 1);
    EXPECT_EQ(std::string(second.Text("all bytes", 0)), std::string(first.Text("all bytes", 0)));
    EXPECT_EQ(std::string(second.Text("all bytes", 0)).size(), 255u);
    const CResElementTemplate* odd = second.FindTemplate("odd values");
    ASSERT_NE(odd, nullptr);
    const CResElementTemplate* oddFirst = first.FindTemplate("odd values");
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(odd->positioner.anchor[i], oddFirst->positioner.anchor[i]);
        EXPECT_EQ(odd->positioner.offset[i], oddFirst->positioner.offset[i]);
        EXPECT_EQ(odd->positioner.size[i], oddFirst->positioner.size[i]);
    }
    EXPECT_EQ(odd->positioner.flags[0], 255);
    EXPECT_EQ(odd->opacity, 0.0f);
    EXPECT_EQ(odd->priority, 4294967295LL);
    EXPECT_EQ(odd->userData[2], -2147483648LL);
    const CResElementTemplate* strings = second.FindTemplate("map room|_strings");
    ASSERT_NE(strings, nullptr);
    EXPECT_TRUE(second.List(strings->textList)->inlineList);
    EXPECT_STREQ(second.List(strings->textList)->Text(1), "Caf\xE9 \"quoted\"");
    EXPECT_EQ(second.List(second.FindTemplate("map room|pebbles|in pebbles")->textList),
              second.TextList("pebble names"));
}

TEST(CResourceFile, LoadFindsPicturesBesideTheFile)
{
    TempDir dir;
    std::filesystem::create_directories(dir.Path() / "labels");
    std::filesystem::copy_file(InputDir("respictures") / "rgba_2x2.png", dir.Path() / "labels" / "one.png");
    std::string text = "orvane-resources 1\nimage 5 \"labels/one.png\"\nimage 6 \"labels/missing.png\"\n";
    std::ofstream(dir.File("res.dat"), std::ios::binary) << text;

    CResourceSet set;
    CResError error;
    ASSERT_EQ(CResourceFile::Load(dir.File("res.dat"), set, &error), 0) << error.Describe();
    EXPECT_EQ(set.Folder(), dir.Path().string());
    EXPECT_EQ(set.ImagePath(5), (dir.Path() / "labels" / "one.png").string());
    CResPicture picture;
    EXPECT_EQ(set.LoadImage(5, picture), 0);
    EXPECT_EQ(picture.Width(), 2u);
    EXPECT_EQ(set.LoadImage(6, picture), kResErrFileNotFound);
    EXPECT_EQ(picture.Width(), 0u) << "a failed load leaves the picture empty";
    EXPECT_EQ(set.LoadImage(7, picture), kResErrNotFound);

    EXPECT_EQ(CResourceFile::Load(dir.File("none.dat"), set, &error), kResErrFileNotFound);
    EXPECT_EQ(CResourceFile::Load(dir.Path().string(), set, &error), kResErrIO) << "a folder is not a file";
}

TEST(CResourceFile, SaveReplacesTheFileOnlyWhenWritten)
{
    TempDir dir;
    CResourceSet set;
    CResTextList list;
    list.number = 1;
    list.texts = {"one", "two"};
    ASSERT_TRUE(set.AddTextList(list));
    EXPECT_FALSE(set.AddTextList(list)) << "number taken";

    std::string path = dir.File("out.dat");
    ASSERT_EQ(CResourceFile::Save(path, set), 0);
    CResourceSet back;
    ASSERT_EQ(CResourceFile::Load(path, back), 0);
    EXPECT_STREQ(back.Text(1, 1), "two");
    EXPECT_FALSE(std::filesystem::exists(path + ".new"));

    // A folder where the new file would go: the old file stays as it was.
    std::filesystem::create_directory(path + ".new");
    set.AddTextList(CResTextList{2, "", {"three"}, false, 0});
    EXPECT_NE(CResourceFile::Save(path, set), 0);
    ASSERT_EQ(CResourceFile::Load(path, back), 0);
    EXPECT_EQ(back.TextList(2), nullptr);
    EXPECT_STREQ(back.Text(1, 0), "one");

    EXPECT_EQ(CResourceFile::Save(dir.File("no/such/folder.dat"), set), kResErrFileNotFound);

    // Sets built in code that the format cannot carry are not written.
    CResourceSet bad;
    CResElementTemplate element;
    element.name = "a|b";
    ASSERT_TRUE(bad.AddTemplate(element));
    EXPECT_EQ(CResourceFile::Save(path, bad), kResErrDamaged);
    CResourceSet dangling;
    element.name = "a";
    element.images = {77};
    ASSERT_TRUE(dangling.AddTemplate(element));
    EXPECT_EQ(CResourceFile::Save(path, dangling), kResErrNotFound);
    ASSERT_EQ(CResourceFile::Load(path, back), 0);
    EXPECT_STREQ(back.Text(1, 0), "one") << "the old file stays";
}

TEST(CResourceFile, MalformedInputsAreRefused)
{
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(InputDir("resources") / "malformed")) {
        std::string bytes;
        std::ifstream in(entry.path(), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        CResourceSet set;
        CResError error;
        EXPECT_NE(Parse(bytes, set, &error), 0) << entry.path().filename();
        EXPECT_FALSE(error.message.empty()) << entry.path().filename();
        ++count;
    }
    EXPECT_GT(count, 0u);
}

TEST(CResPicture, DecodesToArgb)
{
    struct Case {
        const char* file;
        uint32_t width, height;
        std::vector<uint32_t> pixels;
    } cases[] = {
        {"rgba_2x2.png", 2, 2, {0xFFFF0000, 0x8000FF00, 0x000000FF, 0xFFFFFFFF}},
        {"palette_trns_2x1.png", 2, 1, {0x400A141E, 0xFFC86432}},
        {"grey16_1x1.png", 1, 1, {0xFF808080}},
    };
    for (const auto& c : cases) {
        CResPicture picture;
        ASSERT_EQ(picture.Load((InputDir("respictures") / c.file).string()), 0) << c.file;
        EXPECT_EQ(picture.Width(), c.width) << c.file;
        EXPECT_EQ(picture.Height(), c.height) << c.file;
        EXPECT_EQ(picture.Pixels(), c.pixels) << c.file;
    }
}

// A PNG of 8-bit grey rows, all 0x80, in stored deflate blocks; rows
// leaves out rows from the data, so that a large header can come with
// little data.
std::vector<uint8_t> GreyPng(uint32_t w, uint32_t h, uint32_t rows)
{
    auto crc = [](const uint8_t* p, size_t n) {
        uint32_t c = 0xFFFFFFFFu;
        for (size_t i = 0; i < n; ++i) {
            c ^= p[i];
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return ~c;
    };
    auto be32 = [](std::vector<uint8_t>& b, uint32_t v) {
        for (int i = 3; i >= 0; --i)
            b.push_back(uint8_t(v >> (8 * i)));
    };
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        be32(png, uint32_t(data.size()));
        std::vector<uint8_t> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        png.insert(png.end(), body.begin(), body.end());
        be32(png, crc(body.data(), body.size()));
    };
    std::vector<uint8_t> ihdr;
    be32(ihdr, w);
    be32(ihdr, h);
    ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});
    chunk("IHDR", ihdr);
    std::vector<uint8_t> raw;
    for (uint32_t y = 0; y < rows; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), w, 0x80);
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t at = 0;
    do {
        const size_t n = std::min<size_t>(raw.size() - at, 65535);
        z.push_back(at + n == raw.size() ? 1 : 0);
        z.insert(z.end(), {uint8_t(n), uint8_t(n >> 8), uint8_t(~n), uint8_t(~n >> 8)});
        z.insert(z.end(), raw.begin() + long(at), raw.begin() + long(at + n));
        at += n;
    } while (at < raw.size());
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    be32(z, b << 16 | a);
    chunk("IDAT", z);
    chunk("IEND", {});
    return png;
}

// Sides and pixel count at their limits and one past. A picture at the
// pixel limit gets past the size check and is refused only for its data
// being far too short for its rows (2), where one past is refused for its
// size (22).
TEST(CResPicture, SidesPixelsAndFileBytesAtTheirLimits)
{
    const uint32_t side = CResPicture::kMaxSide;
    const uint32_t most = uint32_t(CResPicture::kMaxPixels / side);
    struct Case {
        const char* name;
        std::vector<uint8_t> png;
        long result;
    } const cases[] = {
        {"width at the limit", GreyPng(side, 1, 1), 0},
        {"width one past", GreyPng(side + 1, 1, 1), kResErrInvalidSize},
        {"height at the limit", GreyPng(1, side, side), 0},
        {"height one past", GreyPng(1, side + 1, side + 1), kResErrInvalidSize},
        {"pixels at the limit, rows missing", GreyPng(side, most, 1), kResErrFormat},
        {"pixels one row past", GreyPng(side, most + 1, 1), kResErrInvalidSize},
    };
    for (const auto& c : cases) {
        CResPicture picture;
        EXPECT_EQ(picture.Decode(c.png.data(), c.png.size()), c.result) << c.name;
        if (c.result == 0) {
            EXPECT_EQ(uint64_t(picture.Width()) * picture.Height(), side) << c.name;
            EXPECT_EQ(picture.Pixels().back(), 0xFF808080u) << c.name;
        }
    }
    // A file of the largest size is read (what follows the picture's end is
    // never decoded); a byte more is refused before it is read.
    TempDir dir;
    const std::string path = dir.File("large.png");
    std::vector<uint8_t> small = GreyPng(2, 2, 2);
    for (const auto& [extra, result] : {std::pair{uint64_t(0), kResNoError}, std::pair{uint64_t(1), kResErrInvalidSize}}) {
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(small.data()), std::streamsize(small.size()));
        }
        std::filesystem::resize_file(path, CResPicture::kMaxFileBytes + extra);
        CResPicture picture;
        EXPECT_EQ(picture.Load(path), result) << extra;
        EXPECT_EQ(picture.Width(), result == 0 ? 2u : 0u) << extra;
    }
}

TEST(CResPicture, RefusesDamagedPictures)
{
    struct Case {
        const char* file;
        long code;
    } cases[] = {
        {"not_a_png.png", kResErrFormat},     {"truncated_idat.png", kResErrFormat},
        {"bad_ihdr_crc.png", kResErrFormat},  {"huge_dimensions.png", kResErrInvalidSize},
        {"zero_width.png", kResErrFormat},    {"short_pixel_data.png", kResErrFormat},
        {"empty.png", kResErrFormat},
    };
    for (const auto& c : cases) {
        CResPicture picture;
        EXPECT_EQ(picture.Load((InputDir("respictures") / "malformed" / c.file).string()), c.code) << c.file;
        EXPECT_EQ(picture.Width(), 0u) << c.file;
        EXPECT_TRUE(picture.Pixels().empty()) << c.file;
    }
    CResPicture picture;
    EXPECT_EQ(picture.Decode(nullptr, 0), kResErrFormat);
    EXPECT_EQ(picture.Load("/no/such/picture.png"), kResErrFileNotFound);
}

}  // namespace

// The reading of what the slide viewer's programs print: pdfinfo's text and
// pdftoppm's pages, real ones and damaged ones.
#include "TestSupport.h"

#include "SlideToolOutput.h"

#include <outsidein/SccViewer.h>

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using orvane::test::InputDir;

std::string ReadAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

fs::path Corpus() { return InputDir("slideoutput").parent_path().parent_path().parent_path() / "fuzz/corpus/slideoutput"; }

TEST(SlideToolOutput, WhatTheRealProgramsPrintIsRead)
{
    SSlideInfo info;
    ASSERT_EQ(ReadSlideInfo(ReadAll(Corpus() / "pdfinfo_two_pages.txt"), info), 0);
    EXPECT_EQ(info.pages, 2);
    EXPECT_DOUBLE_EQ(info.pageWidth, 720);
    EXPECT_DOUBLE_EQ(info.pageHeight, 540);
    // The second page: green, a yellow square from (400, 50) points up.
    std::vector<uint32_t> pixels;
    long w = 0, h = 0;
    ASSERT_EQ(ReadSlidePage(ReadAll(Corpus() / "pdftoppm_page_64x48.ppm"), 640, 480, pixels, w, h), 0);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    ASSERT_EQ(pixels.size(), 64u * 48u);
    EXPECT_EQ(pixels[size_t(2 * 64 + 2)], 0x00FF00u);
    EXPECT_EQ(pixels[size_t(24 * 64 + 45)], 0xFFFF00u);
    // Comments may stand between the numbers of a header.
    ASSERT_EQ(ReadSlidePage(ReadAll(InputDir("slideoutput") / "ppm_comments_between_numbers.ppm"), 4, 3, pixels, w, h),
              0);
    EXPECT_EQ(pixels[1], (37u * 3) << 16 | (37u * 4) << 8 | (37u * 5));
}

TEST(SlideToolOutput, PagesAreReadUpToTheSizeAskedFor)
{
    struct Case {
        long width, height;  // of the picture
        long maxWidth, maxHeight;
        long result;
    } const cases[] = {
        {640, 480, 640, 480, 0},
        {641, 480, 640, 480, kSccVwErrRender},
        {640, 481, 640, 480, kSccVwErrRender},
        {1, 1, 1, 1, 0},
    };
    for (const Case& c : cases) {
        const std::string page = "P6\n" + std::to_string(c.width) + " " + std::to_string(c.height) + "\n255\n" +
                                 std::string(size_t(c.width * c.height * 3), '\x7f');
        std::vector<uint32_t> pixels{1, 2};
        long w = -1, h = -1;
        EXPECT_EQ(ReadSlidePage(page, c.maxWidth, c.maxHeight, pixels, w, h), c.result) << c.width << "x" << c.height;
        EXPECT_EQ(pixels.size(), c.result ? 0u : size_t(c.width * c.height));
        EXPECT_EQ(w, c.result ? 0 : c.width);
    }
}

TEST(SlideToolOutput, DamagedOutputIsRefusedOrTakenForWhatItSays)
{
    // pdfinfo's texts give their page count (0: refused) and a size of 0
    // when theirs is no size; pages are refused whole.
    struct Expected {
        long result;
        long pages;
        double width = 0;
    };
    const std::map<std::string, Expected> expected = {
        {"pages_missing.txt", {kSccVwErrCannotOpen, 0}},
        {"pages_zero.txt", {kSccVwErrCannotOpen, 0}},
        {"pages_negative.txt", {kSccVwErrCannotOpen, 0}},
        {"pages_not_a_number.txt", {kSccVwErrCannotOpen, 0}},
        {"pages_past_32_bits.txt", {0, LONG_MAX, 720}},  // the viewer draws its first 100
        {"page_size_not_finite.txt", {0, 3}},
        {"page_size_negative.txt", {0, 3}},
        {"page_size_one_number.txt", {0, 3}},
        {"ppm_plain_p3.ppm", {kSccVwErrRender, 0}},
        {"ppm_maxval_65535.ppm", {kSccVwErrRender, 0}},
        {"ppm_width_past_limit.ppm", {kSccVwErrRender, 0}},
        {"ppm_width_eight_digits.ppm", {kSccVwErrRender, 0}},
        {"ppm_width_zero.ppm", {kSccVwErrRender, 0}},
        {"ppm_pixels_cut_short.ppm", {kSccVwErrRender, 0}},
        {"ppm_header_only.ppm", {kSccVwErrRender, 0}},
        {"ppm_junk_after_maxval.ppm", {kSccVwErrRender, 0}},
        {"ppm_number_runs_into_a_word.ppm", {kSccVwErrRender, 0}},
        {"ppm_magic_runs_into_the_width.ppm", {kSccVwErrRender, 0}},
    };
    size_t seen = 0;
    for (const auto& file : fs::directory_iterator(InputDir("slideoutput") / "malformed")) {
        const std::string name = file.path().filename().string();
        auto it = expected.find(name);
        ASSERT_NE(it, expected.end()) << name << " has no expected result";
        ++seen;
        const std::string bytes = ReadAll(file.path());
        if (file.path().extension() == ".txt") {
            SSlideInfo info;
            EXPECT_EQ(ReadSlideInfo(bytes, info), it->second.result) << name;
            EXPECT_EQ(info.pages, it->second.pages) << name;
            EXPECT_EQ(info.pageWidth, it->second.width) << name;
            EXPECT_EQ(info.pageHeight, it->second.width ? 540 : 0) << name;
            continue;
        }
        std::vector<uint32_t> pixels;
        long w = 0, h = 0;
        EXPECT_EQ(ReadSlidePage(bytes, 640, 480, pixels, w, h), it->second.result) << name;
        EXPECT_TRUE(pixels.empty()) << name;
    }
    EXPECT_EQ(seen, expected.size());
}

}  // namespace

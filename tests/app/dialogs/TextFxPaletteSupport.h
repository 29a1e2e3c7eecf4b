// The directory palette's elements as a dialog's resource holds them, for
// the tests: "palette" with its six categories (each built on demand: a
// select layer whose texts are the cells' file names, a description list),
// five category buttons named by their texts, the title, the name line, the
// back button, the include-background toggle and the 20 cell shadows (a
// 5 x 4 grid of 20 x 20 cells from (100, 100), 24 apart). Images 1 and 2 of
// the file are used for every look.
#pragma once

#include <string>
#include <vector>

namespace orvane::test {

inline constexpr long kPaletteCellLeft = 100;
inline constexpr long kPaletteCellTop = 100;
inline constexpr long kPaletteCellPitch = 24;
inline constexpr long kPaletteCellSize = 20;

// The file names and descriptions of a category's cells, by cell number.
struct PaletteCategory {
    std::vector<std::string> names;
    std::vector<std::string> descriptions;
};

inline std::string PaletteTexts(const std::vector<std::string>& entries)
{
    std::string s = "texts {\n";
    for (size_t i = 0; i < entries.size(); ++i)
        s += std::to_string(i) + " \"" + entries[i] + "\"\n";
    return s + "}\n";
}

// A named list of the file's top level.
inline std::string PaletteList(const std::string& name, const std::vector<std::string>& entries)
{
    return "texts \"" + name + "\" " + PaletteTexts(entries.empty() ? std::vector<std::string>{""} : entries).substr(6);
}

// The palette's template, to go inside the dialog's element; the lists its
// elements name go to lists, for the file's top level.
inline std::string PaletteTemplate(const std::vector<PaletteCategory>& categories, std::string& lists)
{
    std::string s = "element \"palette\" {\nkind element\nrect 0 0 640 480\nhidden\n";
    for (size_t n = 0; n < 6; ++n) {
        const PaletteCategory empty{{""}, {""}};
        const PaletteCategory& c = n < categories.size() ? categories[n] : empty;
        s += "element \"category" + std::to_string(n) + "\" {\nkind element\nrect 0 0 640 480\nhidden\nlazy\n";
        const std::string names = "palette names " + std::to_string(n);
        const std::string descriptions = "palette descriptions " + std::to_string(n);
        lists += PaletteList(names, c.names) + PaletteList(descriptions, c.descriptions);
        s += "element \"selectLayer\" {\nkind text\nrect 100 100 220 196\nimage 1 2\ncolour 0x00000000\ntexts \"" +
             names + "\"\n}\n";
        s += "element \"description\" {\nkind text\nrect 0 0 10 10\nhidden\ntexts \"" + descriptions + "\"\n}\n";
        s += "}\n";
    }
    s += "element \"shadowLayer\" {\nkind element\nrect 0 0 640 480\n";
    for (long i = 0; i < 20; ++i) {
        const long left = kPaletteCellLeft + (i % 5) * kPaletteCellPitch;
        const long top = kPaletteCellTop + (i / 5) * kPaletteCellPitch;
        s += "element \"shadow" + std::to_string(i) + "\" {\nkind image\nrect " + std::to_string(left) + " " +
             std::to_string(top) + " " + std::to_string(left + kPaletteCellSize) + " " +
             std::to_string(top + kPaletteCellSize) + "\nimage 1\n}\n";
    }
    s += "}\n";
    const char* names[] = {"Skies", "Paper", "Nature", "Colours", "Patterns"};
    for (long i = 0; i < 5; ++i)
        s += "element \"cat" + std::to_string(i) + "\" {\nkind text\nrect 10 " + std::to_string(100 + i * 30) +
             " 90 " + std::to_string(124 + i * 30) + "\nimage 1 2\nfont \"Liberation Sans\" 12\n" +
             PaletteTexts({names[i]}) + "}\n";
    s += "element \"cellName\" {\nkind text\nrect 100 300 400 320\nfont \"Liberation Sans\" 12\n}\n";
    s += "element \"backButton\" {\nkind image\nrect 500 400 560 430\nimage 1 2\n}\n";
    s += "element \"paletteTitle\" {\nkind image\nrect 100 40 400 80\nimage 1 2 1 2 1 2\n}\n";
    s += "element \"includeBackground\" {\nkind image\nrect 10 300 30 320\nimage 1 2\n}\n";
    return s + "}\n";
}

}  // namespace orvane::test

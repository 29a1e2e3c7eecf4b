// The parts of the edit room that its dialogs and favourite panels find by
// name, as a room's resources supply them in the program: "map room" with
// "animate room", its four corner containers with their dot panels (five
// dots each, with the three looks highlighted, empty and stored), the
// central panel with its frame and the page preview (320 x 240, with its
// overlay and its text layer), the projector, the fade toggles and the
// animation names of the text fx dialog, and the two templates the
// text fx dialog makes from the projector's environment. Written as a
// resource file into the test's folder, with the program's button images.
#pragma once

#include "TestSupport.h"

#include <elements/CElement.h>
#include <elements/CResourceEnv.h>

#include <foundation/CFileSp.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {

// The five dots of a corner panel, top to bottom, each 10 x 10 in a column.
inline std::string DotTemplates(const std::vector<std::string>& names)
{
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string top = std::to_string(i * 12);
        out += "                element \"" + names[i] + "\" {\n                    kind image\n";
        out += "                    rect 0 " + top + " 10 " + std::to_string(i * 12 + 10) + "\n";
        out += "                    image 1 2 3\n                }\n";
    }
    return out;
}

inline std::string CornerTemplate(const char* container, const char* panel, const char* rect,
                                  const std::vector<std::string>& dots)
{
    return std::string("        element \"") + container + "\" {\n            kind element\n            rect " + rect +
           "\n            element \"" + panel + "\" {\n                kind element\n                rect 0 0 10 60\n" +
           DotTemplates(dots) + "            }\n        }\n";
}

inline std::string EditRoomResources()
{
    std::string s = "orvane-resources 1\n"
                    "image 1 \"button.png\"\n"
                    "image 2 \"button-pressed.png\"\n"
                    "image 3 \"progress.png\"\n"
                    "element \"map room\" {\n"
                    "    kind room\n"
                    "    rect 0 0 640 480\n"
                    "    element \"animate room\" {\n"
                    "    kind element\n"
                    "    rect 0 0 640 480\n";
    s += CornerTemplate("up left container", "up left dot panel", "10 10 20 70",
                        {"red dot top", "red dot 2", "red dot 3", "red dot 4", "red dot bot"});
    s += CornerTemplate("up right container", "up right dot panel", "610 10 620 70",
                        {"green dot top", "green dot 2", "green dot 3", "green dot 4", "green dot bot"});
    s += CornerTemplate("low left container", "low left dot panel", "10 400 20 460",
                        {"blue dot top", "blue dot 2", "blue dot 3", "blue dot 4", "blue dot bot"});
    s += CornerTemplate("low right container", "low right dot panel", "610 400 620 460",
                        {"left blue dot top", "left blue dot 2", "left blue dot 3", "left blue dot 4",
                         "left blue dot bot"});
    s += "        element \"central panel\" {\n"
         "            kind element\n"
         "            rect 160 100 480 340\n"
         "            element \"central imel\" {\n"
         "                kind image\n"
         "                rect 0 0 320 240\n"
         "                element \"central imel overlay\" {\n"
         "                    kind image\n"
         "                    rect 0 0 320 240\n"
         "                }\n"
         "                element \"central imel pebbles\" {\n"
         "                    kind element\n"
         "                    rect 0 0 320 240\n"
         "                }\n"
         "            }\n"
         "            element \"left\" {\n                kind element\n                rect 0 0 4 240\n            }\n"
         "            element \"top\" {\n                kind element\n                rect 0 0 320 4\n            }\n"
         "            element \"right\" {\n                kind element\n                rect 316 0 320 240\n"
         "            }\n"
         "            element \"bottom\" {\n                kind element\n                rect 0 236 320 240\n"
         "            }\n"
         "        }\n"
         "        element \"text fx dialog\" {\n"
         "            kind element\n"
         "            rect 0 0 640 480\n"
         "            element \"projector\" {\n"
         "                kind image\n"
         "                rect 600 440 630 470\n"
         "                image 1 2\n"
         "            }\n"
         "            element \"fx in fade\" {\n                kind image\n                rect 500 440 520 460\n"
         "                image 1 2\n            }\n"
         "            element \"fx out fade\" {\n                kind image\n                rect 530 440 550 460\n"
         "                image 1 2\n            }\n"
         "            element \"current fx in\" {\n                kind text\n                rect 20 440 200 460\n"
         "                font \"Liberation Sans\" 12\n            }\n"
         "            element \"current fx out\" {\n                kind text\n                rect 220 440 400 460\n"
         "                font \"Liberation Sans\" 12\n            }\n"
         "        }\n"
         "    }\n"
         "}\n"
         "element \"animate element\" {\n"
         "    kind colour\n"
         "    rect 0 0 10 10\n"
         "    colour 0x00000000\n"
         "    positioner flags 1 1 1 1\n"
         "}\n"
         "element \"text editor\" {\n"
         "    kind text\n"
         "    rect 0 0 300 24\n"
         "    font \"Liberation Sans\" 14\n"
         "    colour 0x000000\n"
         "    attr \"background\" \"0xFFFFFF\"\n"
         "}\n";
    return s;
}

// The resource file and the map room made from it under a parent (the main
// canvas's root).
class EditRoomElements {
public:
    EditRoomElements()
    {
        namespace fs = std::filesystem;
        const fs::path images = fs::read_symlink("/proc/self/exe").parent_path() / "keloos" / "data" / "orvane";
        for (const char* name : {"button.png", "button-pressed.png", "progress.png"})
            fs::copy_file(images / name, fs::path(dir.Path()) / name);
        path = dir.File("editroom.dat");
        const std::string text = EditRoomResources();
        WriteBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
    }
    // The map room below parent; null when it cannot be made.
    CElement* Make(CElement* parent)
    {
        // The canvas's own map room would be found first by its name.
        if (CElement* shipped = parent->FindChild("map room"))
            parent->DestroyDescendent(shipped, 1, 0);
        CFileSp spec;
        spec.Set(path.c_str());
        env = std::make_unique<CResourceEnv>(spec);
        EXPECT_TRUE(env->IsValid()) << "the edit room elements: " << env->Result();
        CElement* made = nullptr;
        EXPECT_EQ(CElement::CreateFromRes(made, env.get(), "map room"), 0);
        if (!made)
            return nullptr;
        EXPECT_EQ(parent->AddDescendent(made, 1000), 0);
        mapRoom = made;
        return made;
    }
    // The map room goes before its environment; the environment before the
    // application.
    void Close()
    {
        if (mapRoom && mapRoom->Parent())
            mapRoom->Parent()->DestroyDescendent(mapRoom, 1, 0);
        mapRoom = nullptr;
        env.reset();
    }
    CElement* Find(const char* path) const { return mapRoom ? mapRoom->FindByPathName(path) : nullptr; }

    TempDir dir;
    std::string path;
    std::unique_ptr<CResourceEnv> env;
    CElement* mapRoom = nullptr;
};

}  // namespace orvane::test

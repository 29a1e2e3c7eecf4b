// The elements that playback and its keys panel need and that a room's
// resources supply in the program: the playback shortcuts panel (its
// buttons with a normal and a pressed look), "blackout" with "player imel",
// and a "map room" showing a room beside "pebbles" and "floater". Written as
// a resource file into the test's folder, with the program's button images.
#pragma once

#include "TestSupport.h"

#include <elements/CElement.h>
#include <elements/CResourceEnv.h>
#include <elements/CRoomElement.h>

#include <foundation/CFileSp.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace orvane::test {

inline constexpr const char* kPlayElementsFile = R"(orvane-resources 1
image 1 "button.png"
image 2 "button-pressed.png"
element "playback shortcuts" {
    kind element
    rect 100 100 500 460
    hidden
    element "dialog base" {
        kind element
        rect 0 0 400 360
        element "ok button" {
            kind image
            rect 280 310 390 344
            image 1 2
        }
        element "cancel button" {
            kind image
            rect 160 310 270 344
            image 1 2
        }
    }
    element "squirly" {
        kind element
        rect 10 10 60 60
    }
    element "hitAnyKey" {
        kind element
        rect 10 300 150 320
    }
    element "back" {
        kind image
        rect 280 250 390 284
        image 1 2
    }
}
element "blackout" {
    kind element
    rect 0 0 1024 768
    hidden
    element "player imel" {
        kind image
        rect 0 0 16 16
    }
}
element "map room" {
    kind room
    rect 0 0 1024 768
    element "sort room" {
        kind element
        rect 0 0 1024 700
    }
    element "pebbles" {
        kind element
        rect 0 700 1024 768
    }
    element "floater" {
        kind element
        rect 900 0 1000 100
    }
}
)";

// The resource file of the elements, and elements made from it.
class PlayElements {
public:
    PlayElements()
    {
        namespace fs = std::filesystem;
        const fs::path images = fs::read_symlink("/proc/self/exe").parent_path() / "keloos" / "data" / "orvane";
        for (const char* name : {"button.png", "button-pressed.png"})
            fs::copy_file(images / name, fs::path(dir.Path()) / name);
        path = dir.File("play.dat");
        WriteBytes(path, std::vector<unsigned char>(kPlayElementsFile, kPlayElementsFile + std::strlen(kPlayElementsFile)));
    }
    // The environment lives while the application does: opened with the
    // first element, closed before the application ends (and after the
    // elements made from it went with their canvas).
    void Close() { env.reset(); }
    // The template made below parent, in front of the rest.
    template <class T = CElement> T* Make(CElement* parent, const char* name)
    {
        if (!env) {
            CFileSp spec;
            spec.Set(path.c_str());
            env = std::make_unique<CResourceEnv>(spec);
            EXPECT_TRUE(env->IsValid()) << "the play elements: " << env->Result();
        }
        T* made = nullptr;
        EXPECT_EQ(T::CreateFromRes(made, env.get(), name), 0) << name;
        if (!made)
            return nullptr;
        // One of the canvas's own (its map room) would be found first by name.
        if (CElement* shipped = parent->FindChild(name))
            parent->DestroyDescendent(shipped, 1, 0);
        EXPECT_EQ(parent->AddDescendent(made, 1000), 0);
        return made;
    }

    TempDir dir;
    std::string path;
    std::unique_ptr<CResourceEnv> env;
};

}  // namespace orvane::test

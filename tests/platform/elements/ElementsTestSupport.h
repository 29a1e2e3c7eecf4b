// A window system, an application and a small resource file of element
// templates for the element layer's tests.
#pragma once

#include "elements/CElement.h"
#include "elements/CHoCanvas.h"
#include "elements/CResourceEnv.h"

#include <foundation/CFileSp.h>
#include <foundation/CSpoolSys.h>
#include <foundation/UlvraSys.h>
#include <imaging/CImage.h>

#include "TestPlatform.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <win32/Win32.h>

#include <memory>
#include <string>

namespace orvane::test {

// The elements each test loads: SetUp writes this text to a temporary file, a CResourceEnv reads
// it back, and MakeCanvas builds the "main" tree from it. Names need not be unique in the tree:
// "deep button" stands both under "row" and under "inside". Changing a rectangle, colour or name
// here changes what every test on this fixture sees.
inline constexpr const char* kElementsFile = R"(orvane-resources 1
texts "labels" {
    0 "Hello"
    1 "World"
}

element "main" {
    kind canvas
    rect 0 0 320 240
    colour 0x000000
    element "root" {
        kind element
        rect 0 0 320 240
        element "back" {
            kind colour
            rect 0 0 320 240
            colour 0x0000FF
            priority 1
        }
        element "panel" {
            kind colour
            rect 20 20 220 180
            colour 0x00FF00
            priority 5
            userdata 0 7
            userdata 3 4294967295
            element "row" {
                kind element
                rect 0 0 200 40
                element "deep button" {
                    kind colour
                    rect 10 10 60 30
                    colour 0xFFFFFF
                }
            }
        }
        element "label" {
            kind text
            rect 10 200 200 230
            texts "labels"
            index 1
            font "Liberation Sans" 16
            colour 0xFFFFFF
            textorigin 4 20
            priority 6
        }
        element "lazy panel" {
            kind colour
            rect 240 20 300 80
            priority 7
            lazy
            hidden
            element "inside" {
                kind colour
                rect 0 0 10 10
                element "deep button" {
                    kind colour
                    rect 0 0 5 5
                }
            }
        }
        element "anchored" {
            kind colour
            rect 0 0 30 10
            positioner anchor 1 1 offset -5 -5 align 1 1
        }
    }
    element "pointers" {
        kind element
        element "drop pointer" {
            kind colour
            rect 0 0 8 8
        }
    }
}
)";

// The platform with a data environment of its own for the pictures, as a
// run makes before the program builds its canvases.
class ElementsPlatform : public TestPlatform {
public:
    ElementsPlatform()
    {
        data = std::make_unique<CSpoolEnv>(nullptr, nullptr, CDynParms(16, 16), CSpoolSys::kSortByAccess, 0);
        spoolEnv = data.get();
    }
    // The body runs before the members and the base are destroyed, so spoolEnv is null by the time
    // data frees the environment it pointed to.
    ~ElementsPlatform() override { spoolEnv = nullptr; }

private:
    // Owns the environment; the inherited spoolEnv only borrows it.
    std::unique_ptr<CSpoolEnv> data;
};

class ElementsTest : public testing::Test {
protected:
    void SetUp() override
    {
        Win32ResetWindows();
        Win32SetDesktopSize(640, 480);
        UlvraSysInitialize_(0, 1);
        app = std::make_unique<ElementsPlatform>();
        path = dir.File("elements.dat");
        // strlen leaves out the closing zero, so the file holds the text alone.
        WriteBytes(path, std::vector<unsigned char>(kElementsFile, kElementsFile + std::strlen(kElementsFile)));
        CFileSp spec;
        spec.Set(path.c_str());
        env = std::make_unique<CResourceEnv>(spec);
        // A failure here makes gtest skip the test body but still run TearDown, which therefore
        // has to cope with a canvas that was never made.
        ASSERT_TRUE(env->IsValid()) << env->Result();
    }
    void TearDown() override
    {
        // Reset by hand, users before what they use: left to the member destructors, these objects
        // would outlive UlvraSysTerminate_ below.
        canvas.reset();
        env.reset();
        app.reset();
        UlvraSysTerminate_(0);
        Win32ResetWindows();
        Win32SetDesktopSize(0, 0);
    }

    // The fixture keeps ownership, so callers must not delete the result. A second call destroys
    // the canvas of the first, once the new one has been made.
    CHoCanvas* MakeCanvas()
    {
        // Stays null if creation fails without setting it; EXPECT_EQ does not stop the test, so
        // the caller may then get null.
        CHoCanvas* made = nullptr;
        EXPECT_EQ(CHoCanvas::CreateFromRes(made, env.get(), "main"), 0);
        canvas.reset(made);
        return made;
    }

    // The composed pixel of the screen image at a point of the root.
    static CImage* NewImage(unsigned long w, unsigned long h)
    {
        // The caller owns the image. The application must exist already, since its spool
        // environment is used.
        return new CImage(CImCreation(CAppl::Appl()->SpoolEnv(), w, h));
    }

    static uint32_t ScreenPixel(CElement* root, long x, long y)
    {
        CImage* image = root->BlitImage();
        // The rectangle takes top, left, bottom, right, so y comes first: x 25, y 30 gives (30,
        // 25, 31, 26), a single pixel.
        CiRect one(y, x, y + 1, x + 1);
        CImNavigator nav(image, &one);
        // The fallback differs from every colour in kElementsFile, so an invalid navigator shows
        // up as a failed colour comparison.
        return nav.IsValid() ? nav.View().Words(0)[0] : 0xDEADBEEFu;
    }

    TempDir dir;
    std::string path;
    std::unique_ptr<ElementsPlatform> app;
    std::unique_ptr<CResourceEnv> env;
    std::unique_ptr<CHoCanvas> canvas;
};

}  // namespace orvane::test

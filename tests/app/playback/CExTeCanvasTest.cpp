// The program's text editor: made with the room system from its template,
// and shown always without margins.
#include "playback/CExTeCanvas.h"

#include "shell/DataResourceEnv.h"

#include "ZavidezaTestSupport.h"

#include <elements/CHoCanvas.h>
#include <elements/CResourceEnv.h>

namespace orvane::test {
namespace {

using ExTeCanvasTest = ZavidezaTest;

TEST_F(ExTeCanvasTest, EveryShowSetsBothMarginsToZero)
{
    BringUp();
    CExTeCanvas* editor = GetTextEditorCanvas();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->TeBegun());
    // The margins are made non-zero before each Show, so the zeros afterwards must come from Show
    // itself. The second round shows that this is not done on the first showing alone.
    for (int round = 0; round < 2; ++round) {
        SendMessageA(editor->DestWindow(), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(6, 9));
        ASSERT_EQ(editor->LeftMargin(), 6);
        ASSERT_EQ(editor->RightMargin(), 9);
        editor->Show(1);
        EXPECT_EQ(editor->LeftMargin(), 0) << round;
        EXPECT_EQ(editor->RightMargin(), 0) << round;
    }
    // The editor goes down with the room system, and the global getter returns null from then on.
    app->TakeDownRoomSystem();
    EXPECT_EQ(GetTextEditorCanvas(), nullptr);
}

TEST_F(ExTeCanvasTest, AnEnvironmentWithoutTheTemplateMakesNoEditor)
{
    // The first environment has no template for the editor, so making one fails and the getter
    // stays null. That failure does not stand in the way of a later attempt with the application's
    // own environment.
    CResourceEnv* env = nullptr;
    ASSERT_EQ(LoadDataResourceEnv(kDataFolder, "prompt.dat", &env), 0);
    std::unique_ptr<CResourceEnv> owner(env);
    EXPECT_NE(MakeTextEditorCanvas(env), 0);
    EXPECT_EQ(GetTextEditorCanvas(), nullptr);
    ASSERT_EQ(MakeTextEditorCanvas(CResourceEnv::ApplicationEnv()), 0);
    EXPECT_NE(GetTextEditorCanvas(), nullptr);
    DeleteTextEditorCanvas();
    EXPECT_EQ(GetTextEditorCanvas(), nullptr);
}

}  // namespace
}  // namespace orvane::test

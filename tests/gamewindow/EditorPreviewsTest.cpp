// The editors' 3-D previews as their windows come up over the game, on the screen as the X server shows it: every
// editor window that holds a scene viewer, found from the program (the map editor and each window its Editors menu
// opens), opened over the game's view as a designer opens it. Once the window is on the screen and the program has
// handled what came with it, and before anything else redraws it, the viewer's place on the screen shows the
// viewer's own frame, not what lay there before (the game's view, the window's grey). Pictures of each preview as it
// came up.
#include "EditorsMenu.h"
#include "GLWin32Viewer.h"
#include "GamePlay.h"
#include "XServer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

class EditorPreviews : public GamePlay {
protected:
    void TearDown() override
    {
        HideEditorWindows();
        GamePlay::TearDown();
    }

    // The scene viewers among the control's children, at any depth.
    static std::vector<TVAVodadViewer*> ViewersIn(const TWinControl& control)
    {
        std::vector<TVAVodadViewer*> viewers;
        for (int i = 0; i < control.ControlCount(); ++i) {
            TWinControl* child = control.Controls(i);
            if (auto* viewer = dynamic_cast<TVAVodadViewer*>(child)) viewers.push_back(viewer);
            for (TVAVodadViewer* inner : ViewersIn(*child)) viewers.push_back(inner);
        }
        return viewers;
    }

    // The viewer's place on the screen now.
    static std::unique_ptr<TBitmap> OnTheScreen(TVAVodadViewer& viewer)
    {
        auto area = std::make_unique<TBitmap>();
        area->SetPixelFormat(pf24bit);
        area->SetSize(viewer.Width(), viewer.Height());
        const std::unique_ptr<TBitmap> screen = Screen();
        const TPoint origin = viewer.ClientOrigin();
        if (origin.X < 0 || origin.Y < 0 || origin.X + area->Width() > screen->Width() ||
            origin.Y + area->Height() > screen->Height())
            return nullptr;
        for (int32_t y = 0; y < area->Height(); ++y)
            std::memcpy(area->ScanLine(y), screen->ScanLine(origin.Y + y) + 3 * origin.X, 3 * area->Width());
        return area;
    }

    TXServer X;
};

TEST_F(EditorPreviews, ShowTheirOwnFrameAsTheirWindowComesUp)
{
    OnTheStartMap();
    if (!Form2->Visible()) PressKey(VK_F1 + 3); // F4
    ASSERT_TRUE(Form2->Visible());
    StepFrames(1, cFrame);
    int previews = 0;
    for (const auto& [entry, window] : EditorsMenuWindows()) {
        const std::vector<TVAVodadViewer*> viewers = ViewersIn(*window);
        if (viewers.empty()) continue;
        ++previews;
        SCOPED_TRACE(window->Caption());
        entry->Click();
        ASSERT_TRUE(window->Visible());
        for (TVAVodadViewer* viewer : viewers) {
            // On the screen, with everything its coming up brought handled; nothing more redraws it here.
            ASSERT_TRUE(ProcessUntil([&] { return X.Viewable(NativeWindowOf(*viewer)); }));
            ASSERT_TRUE(X.Settled());
            ASSERT_TRUE(viewer->IsRenderingContextAvailable());
            const std::unique_ptr<TBitmap> shown = OnTheScreen(*viewer);
            ASSERT_TRUE(shown) << "the preview lies off the screen";
            const std::unique_ptr<TBitmap> frame(viewer->CreateSnapShotBitmap());
            SavePicture(*shown, "editor-preview-" + std::to_string(previews) + ".png");
            // The frame's rows may be cut to a multiple of four pixels: its width within the viewer's.
            ASSERT_TRUE(frame->Width() <= shown->Width() && frame->Width() + 4 > shown->Width() &&
                        frame->Height() == shown->Height())
                << "the frame is " << frame->Width() << "x" << frame->Height() << ", the viewer " << shown->Width()
                << "x" << shown->Height();
            EXPECT_LT(PixelsThatDiffer(*frame, *shown), shown->Width() * shown->Height() / 50)
                << "pixels of the preview on the screen that are not its frame";
        }
        window->Hide();
    }
    EXPECT_GT(previews, 0) << "no editor window holds a preview";
}

} // namespace

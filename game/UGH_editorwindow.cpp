#include "UGH_editorwindow.h"

#include "ExtCtrls.h"
#include "Forms.h"
#include "Menus.h"
#include "StdCtrls.h"
#include "Windows.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int32_t cCloseBarHeight = 33, cCloseButtonWidth = 75, cCloseButtonHeight = 25;

// What an editor window gets the first time it opens, owned by the window: Esc closes it, and a window without a
// menu bar has its close bar, hidden until no window manager runs.
class TEditorWindowClosing : public TComponent {
public:
    explicit TEditorWindowClosing(TForm& window) : TComponent(&window), FWindow(window)
    {
        // Esc closes it from any control of it, as the way back of a form does (TForm::DialogKey); its release stays
        // with the window it went down in.
        window.SetClosesAsCancel(true);
        if (window.Menu()) return;
        FBar = new TPanel(&window);
        FBar->SetVisible(false);
        FBar->SetParent(&window);
        FBar->SetAlign(alBottom);
        auto* button = new TButton(&window);
        button->SetParent(FBar);
        button->SetBounds(window.ClientWidth() - cCloseButtonWidth - 8, (cCloseBarHeight - cCloseButtonHeight) / 2,
                          cCloseButtonWidth, cCloseButtonHeight);
        button->SetCaption(cEditorCloseCaption);
        button->OnClick = [&window](TObject*) { window.Close(); };
    }

    // The close bar shown or not; the window grows by its height or gives it back, so that the rest stays as it is.
    void ShowCloseBar(bool shown)
    {
        if (!FBar || FBar->Visible() == shown) return;
        const int32_t height = FWindow.ClientHeight();
        if (!shown) {
            FBar->SetVisible(false);
            FWindow.SetClientHeight(height - cCloseBarHeight);
            return;
        }
        // Below the other controls aligned to the bottom, which keep their places as the window grows.
        FBar->SetBounds(0, height, FWindow.ClientWidth(), cCloseBarHeight);
        FBar->SetVisible(true);
        FWindow.SetClientHeight(height + cCloseBarHeight);
    }

    int32_t BarHeight() const { return FBar && FBar->Visible() ? cCloseBarHeight : 0; }

private:
    TForm& FWindow;
    TPanel* FBar = nullptr;
};

TEditorWindowClosing* FoundClosing(const TForm& window)
{
    for (int i = 0; i < window.ComponentCount(); ++i)
        if (auto* closing = dynamic_cast<TEditorWindowClosing*>(window.Components(i))) return closing;
    return nullptr;
}

TEditorWindowClosing& Closing(TForm& window)
{
    TEditorWindowClosing* closing = FoundClosing(window);
    return closing ? *closing : *new TEditorWindowClosing(window);
}

// A shown window's bars on the screen: its menu bar and the toolbars along the top of its client area below it (the
// map editor's rows of tools and editor buttons); and how far inside its window's place (Left, Top) its client area
// starts left and above, the menu bar not counted: the frame the window manager gives a window.
struct TMenuBar {
    TRect Bar;
    int32_t FrameLeft, FrameTop;
};

// The height of the toolbars along the top of the window's client area: the strips aligned to its top.
int32_t ToolbarsHeight(const TForm& window)
{
    int32_t bottom = 0;
    for (int i = 0; i < window.ControlCount(); ++i)
        if (const TWinControl* strip = window.Controls(i); strip->Visible() && strip->Align() == alTop)
            bottom = std::max(bottom, strip->Top() + strip->Height());
    return bottom;
}

std::vector<TMenuBar> ShownMenuBars(const TForm& except)
{
    std::vector<TMenuBar> bars;
    if (!Application) return bars;
    for (int i = 0; i < Application->ComponentCount(); ++i) {
        auto* form = dynamic_cast<TForm*>(Application->Components(i));
        if (!form || form == &except || !form->Visible() || !form->Menu() || form->WindowState() == wsMinimized)
            continue;
        const TPoint client = form->ClientOrigin();
        const int32_t height = form->Menu()->BarHeight();
        bars.push_back({TRect{client.X, client.Y - height, client.X + form->Width(), client.Y + ToolbarsHeight(*form)},
                        client.X - form->Left(), client.Y - height - form->Top()});
    }
    return bars;
}

bool Overlap(const TRect& a, const TRect& b)
{
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// The window moved down below each shown window's bars that its frame would cover. The frame it will have is taken to be as
// that of the window with the bar (one window manager frames both); its own menu bar counts in its height. Where
// its window does not know its frame yet (it has not been shown), its place is where its client area opens, and the
// frame comes above that.
void PlaceClearOfMenuBars(TForm& window)
{
    const std::vector<TMenuBar> bars = ShownMenuBars(window);
    if (bars.empty()) return;
    window.HandleNeeded();
    const int32_t ownBar = window.Menu() ? window.Menu()->BarHeight() : 0;
    const TPoint client = window.ClientOrigin();
    const int32_t knownLeft = client.X - window.Left(), knownTop = client.Y - ownBar - window.Top();
    bool placed = false;
    for (bool moved = true; moved;) {
        moved = false;
        for (const TMenuBar& bar : bars) {
            const int32_t left = window.Left() + knownLeft - bar.FrameLeft;
            const int32_t top = window.Top() + knownTop - bar.FrameTop;
            const TRect frame{left, top, left + window.Width() + 2 * bar.FrameLeft,
                              top + bar.FrameTop + ownBar + window.Height() + bar.FrameLeft};
            if (!Overlap(frame, bar.Bar)) continue;
            window.SetTop(bar.Bar.Bottom + bar.FrameTop - knownTop);
            moved = placed = true;
        }
    }
    if (!placed) return;
    // A window placed by the program is placed by its client area: its frame's left border is kept on the screen.
    const TRect area = window.OpeningWorkArea();
    const int32_t frameLeft = window.Left() + knownLeft - bars.front().FrameLeft;
    if (area.Width() > 0 && frameLeft < area.Left) window.SetLeft(window.Left() + area.Left - frameLeft);
}

} // namespace

void PrepareEditorWindow(TForm& window)
{
    if (window.Visible()) return;
    Closing(window).ShowCloseBar(!WindowManagerRuns());
    PlaceClearOfMenuBars(window);
}

int32_t EditorClientHeight(const TForm& window)
{
    const TEditorWindowClosing* closing = FoundClosing(window);
    return window.ClientHeight() - (closing ? closing->BarHeight() : 0);
}

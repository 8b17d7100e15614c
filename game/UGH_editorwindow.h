// An editor window beside the game, with a window manager or without one: it opens clear of the menu bars of the
// windows shown and of the toolbars below them (the map editor's File, Edit, Map, Editors and Help and its rows of
// tools and editor buttons stay in reach), and it closes by Esc, from any control of it, as by its title bar's close
// button. Where no window manager frames the windows, nothing draws a title bar: a window without
// a menu bar then shows a bar of its own along its bottom with a Close button (one with a menu bar closes by it, as
// the map editor's File, Close). Closing asks about the window's unsaved work first (its OnCloseQuery).
#pragma once

#include <cstdint>

class TForm;

// The caption of the close button an editor window shows where no window manager draws one.
inline constexpr const char* cEditorCloseCaption = "Close";

// Before the window opens (nothing for a shown one): from the first time on, Esc in it closes it; its close
// bar shows where no window manager runs, and not where one does; its place moves down below the menu bar and
// toolbars of each shown window it would cover, frame and all.
void PrepareEditorWindow(TForm& window);

// The height of the window's client area that its own controls lay out in: above its close bar, where that shows.
int32_t EditorClientHeight(const TForm& window);

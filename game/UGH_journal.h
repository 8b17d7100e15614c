// The journal's pages measured together: a page on screen takes the box of the journal's widest and tallest page,
// so that the box and its buttons keep their place from page to page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TGLCustomBitmapFont;

// The pixel width of the widest of the text's lines (ended by CR or LF).
int32_t WidestLine(TGLCustomBitmapFont& font, std::string_view text);

// Every page of the journal on screen as it shows, its header as wide as it gets; empty when the request on screen
// is not the journal page last queued.
const std::vector<std::string>& JournalTexts();

// The lines of the journal's longest page, its lines wrapped to the width (pixels) where they are wider.
int32_t JournalLineCount(TGLCustomBitmapFont& font, int32_t width);

// The card pictures the game shows in battle, "textures/cards/en/<id>_<variant>.png", drawn by the card editor's
// routine on the backgrounds, illustrations and effect icons already written, from the cards, names and strings
// as the game reads them: the editor's "All" in "en" draws the same files.
#pragma once

#include "DemoContent.h"
#include "DemoOutput.h"

#include <map>
#include <string>

void WriteCardPictures(const TDemoContent& content, const std::string& outputFolder, TDemoOutput& output);

// How a text names a card: its name as the game shows it and its face's lines, "Name (line; line; ...)", so that
// an offer, a find or a page tells what the card given does. By the name as the game shows it, from the cards,
// names and strings as the game reads them from the written folder.
std::map<std::string, std::string> CardQuotes(const TDemoContent& content, const std::string& outputFolder);
// The text source with each "{card Name}" replaced by its quote; a name no card has is refused, naming the file.
std::string QuoteCards(const std::string& source, const std::map<std::string, std::string>& quotes,
                       const std::string& sourceName);

/*
 * Draws each card's battle pictures and builds the quotes that name cards in texts, both from the
 * files already written to the output folder. TWrittenGame points the game's folder, quality
 * folder and item table at that folder for the length of a call and puts them back afterwards, so
 * LoadCard and GamePath read the written data. WriteCardPictures and CardQuotes each hold one
 * while they load every card by its number. QuoteCards then puts CardQuotes' map into a text
 * source.
 */
#include "DemoCards.h"

#include "DemoData.h"
#include "SysUtils.h"
#include "UGH_cardimage.h"
#include "UGH_data.h"

#include <memory>

namespace {

// The game's globals the card routine reads, set to the written data folder while this lives: gamedir, the
// texture quality folder and the item table (loaded as the game's start-up loads it).
class TWrittenGame {
public:
    // Saves gamedir, qualitydir and a full copy of the item table first, then loads the written
    // item file for each number from 0 up to one less than the content's item count into that
    // table.
    TWrittenGame(const std::string& folder, const TDemoContent& content)
        : FGameDir(gamedir), FQualityDir(qualitydir), FItems(std::make_unique<TBoundedTable<loot, 0, 1000>>(items))
    {
        gamedir = folder;
        qualitydir = "hq";
        for (std::size_t id = 0; id < content.items.size(); ++id)
            items[static_cast<int32_t>(id)] = LoadLoot(GamePath("\\items\\" + std::to_string(id) + ".lot"));
    }
    // Undoes the constructor in reverse order: the item table, then the quality folder, then the
    // game folder.
    ~TWrittenGame()
    {
        items = *FItems;
        qualitydir = FQualityDir;
        gamedir = FGameDir;
    }
    TWrittenGame(const TWrittenGame&) = delete;
    TWrittenGame& operator=(const TWrittenGame&) = delete;

private:
    std::string FGameDir, FQualityDir;
    // The saved table is kept on the heap and copied back by value in the destructor.
    std::unique_ptr<TBoundedTable<loot, 0, 1000>> FItems;
};

} // namespace

void WriteCardPictures(const TDemoContent& content, const std::string& outputFolder, TDemoOutput& output)
{
    // Text needs the graphics layer's application; without a display it draws off screen.
    InitializeGraphics();
    const TWrittenGame game(outputFolder, content);
    auto strings = std::make_unique<TBoundedTable<std::string, 0, 10000>>();
    fillstrarr("en", *strings);
    TFont title, text;
    SetDefaultCardFonts(title, text);
    // The style holds pointers to the fonts and the strings above, so those must outlive every
    // TCardImage drawn with it.
    const TCardStyle style{&title, &text, strings.get(), "en"};
    for (std::size_t id = 0; id < content.cards.size(); ++id) {
        const int32_t n = static_cast<int32_t>(id);
        TCardImage image(LoadCard(GamePath("\\cards\\" + std::to_string(id) + ".crd"), "en"), n, style);
        // One image is redrawn three times, for passes 2, 1 and 0, each published as
        // <id>_<pass>.png; card 4's pass 1 goes to textures/cards/en/4_1.png.
        for (int32_t pass = 2; pass >= 0; --pass) {
            image.Draw(pass);
            output.Publish("textures/cards/en/" + std::to_string(id) + "_" + std::to_string(pass) + ".png",
                           CardPng(image.Bitmap()));
        }
    }
}

std::map<std::string, std::string> CardQuotes(const TDemoContent& content, const std::string& outputFolder)
{
    const TWrittenGame game(outputFolder, content);
    auto strings = std::make_unique<TBoundedTable<std::string, 0, 10000>>();
    fillstrarr("en", *strings);
    // Only the face's lines are read here, so the style carries no fonts.
    const TCardStyle style{nullptr, nullptr, strings.get(), "en"};
    std::map<std::string, std::string> quotes;
    for (std::size_t id = 0; id < content.cards.size(); ++id) {
        const card c = LoadCard(GamePath("\\cards\\" + std::to_string(id) + ".crd"), "en");
        std::string lines;
        for (const TCardLine& line : CardFaceLines(c, style)) {
            // The rules that set the face's blocks apart are no words.
            if (line.Text.find_first_not_of('-') == std::string::npos) continue;
            // Lines that are empty or only dashes are skipped above; the rest are trimmed and
            // joined by "; ", so "Deals 5", "-----" and " Costs 2 " give "Deals 5; Costs 2".
            lines += (lines.empty() ? "" : "; ") + Trim(line.Text);
        }
        // emplace keeps the first card of a name when two cards share it.
        quotes.emplace(c.name, c.name + " (" + lines + ")");
    }
    return quotes;
}

std::string QuoteCards(const std::string& source, const std::map<std::string, std::string>& quotes,
                       const std::string& sourceName)
{
    static const std::string cOpen = "{card ";
    std::string text;
    size_t at = 0;
    // Each pass copies the text from at up to the next "{card ", appends the quote and moves at
    // past the closing brace; "Take {card Slash}." with the quote "Slash (Deals 5)" becomes "Take
    // Slash (Deals 5).".
    for (size_t open = source.find(cOpen); open != std::string::npos; open = source.find(cOpen, at)) {
        const size_t close = source.find('}', open);
        const std::string name = close == std::string::npos ? "" : source.substr(open + cOpen.size(), close - open - cOpen.size());
        const auto quote = quotes.find(name);
        // The error quotes the tag from its opening up to its closing brace, or to the end of the
        // source when no brace closes it.
        if (quote == quotes.end())
            throw EDemoSource(sourceName + ": \"" + source.substr(open, close == std::string::npos ? std::string::npos : close + 1 - open) +
                              "\" names no card");
        text += source.substr(at, open - at) + quote->second;
        at = close + 1;
    }
    // The text after the last tag, or the whole source when it has no tag.
    return text + source.substr(at);
}

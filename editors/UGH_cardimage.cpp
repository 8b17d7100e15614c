#include "UGH_cardimage.h"

#include "DDSImage.h"
#include "FileUtils.h"
#include "JPEG.h"
#include "PngImage.h"
#include "Streams.h"
#include "TGA.h"
#include "UGH_data.h"
#include "UGH_main.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <tuple>

namespace {

// The dashes that set the bonus block and the costs apart.
constexpr const char* cCardRule = "-------------";

// Reads the picture file relativePath into a new graphic of class T; anything that goes wrong names the file.
template <class T> std::unique_ptr<T> ReadPicture(const std::string& relativePath)
{
    auto picture = std::make_unique<T>();
    try {
        picture->LoadFromFile(GamePath(relativePath));
    } catch (const Exception& e) {
        throw ECardImage("The card picture \"" + relativePath + "\" cannot be read: " + e.Message());
    }
    return picture;
}

std::unique_ptr<TBitmap> ReadJpeg(const std::string& relativePath)
{
    const std::unique_ptr<TJPEGImage> jpeg = ReadPicture<TJPEGImage>(relativePath);
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->Assign(jpeg.get());
    return bitmap;
}

// The name of the item a card consumes: its override in the language, else the item table's; an id outside the
// table is its number.
std::string ConsumedItemName(int32_t id, const std::string& language)
{
    if (id < items.Low() || id > items.High()) return IntToStr(id);
    const std::string name = extractitemoverridename(language, id);
    return name == "-nil-" ? items[id].overridename : name;
}

} // namespace

void SetDefaultCardFonts(TFont& title, TFont& text)
{
    for (TFont* font : {&title, &text}) font->SetName("Bookman Old Style");
    title.SetHeight(-13);
    title.SetStyle(fsBold);
    text.SetHeight(-12);
    text.SetStyle(0);
}

TColor CardPassColor(int32_t pass)
{
    static constexpr std::array<TColor, 3> cColors = {clWhite, clYellow, clLime};
    return pass >= 0 && pass <= 2 ? cColors[pass] : clWhite;
}

std::string CardPngPath(const std::string& language, int32_t id, int32_t pass)
{
    return "\\textures\\cards\\" + language + "\\" + IntToStr(id) + "_" + IntToStr(pass) + ".png";
}

std::vector<TCardLine> CardFaceLines(const card& c, const TCardStyle& style)
{
    const auto str = [&style](int32_t n) -> const std::string& { return (*style.Strings)[n]; };
    std::vector<TCardLine> lines;
    const auto line = [&lines](std::string text) { lines.push_back({std::move(text), std::nullopt}); };
    // The numbers are those of the play's own account for a fighter without skill, attributes or element (the
    // side that plays the card), which skill and attributes raise ("+ bonus").
    const TPlayOutlook face = FaceOutlook(c);
    const auto span = [](int32_t least, int32_t most) {
        return least == most ? IntToStr(least) : IntToStr(least) + "-" + IntToStr(most);
    };
    const std::string bonus = str(440).empty() ? "" : " " + str(440);
    if (c.dmgph > 0) {
        // The player's area card: what its target and every other enemy take, both raised with the target's.
        const bool area = c.AOE && PlayingSide(c) == 0;
        line(str(50) + ": " + span(face.least.target, face.most.target) + bonus +
             (area ? ", " + span(face.least.others, face.most.others) + bonus + " " + str(420) : ""));
    }
    if (c.dmgperc > 0) line(str(50) + ": " + IntToStr(c.dmgperc) + "% " + str(48));
    if (c.addhp > 0) line("+" + IntToStr(face.heal) + " " + str(48) + bonus);
    if (c.addmp > 0) line("+" + IntToStr(face.mana) + " " + str(49) + bonus);
    if (c.addeffect > 0) {
        // The effect's name, strength and rounds as a play tells them; on whom it goes the card's tooltip says.
        const int32_t strength = face.effect != 0 ? face.strength : c.effstrgth != 0 ? c.effstrgth : c.efflgth;
        const std::string what = TForm1::EffectText(c.addeffect, strength, face.rounds, *style.Strings);
        lines.push_back({" " + TForm1::GetETypeName(c.addeffect, *style.Strings) + (what.empty() ? "" : ": " + what) +
                             bonus,
                         std::nullopt, true});
    }
    if (c.consumes != -1) line("-1 " + ConsumedItemName(c.consumes, style.Language));
    if (c.bonam != 0) {
        line(cCardRule);
        line(TForm1::GetEClassName(c.bont, *style.Strings));
        line(str(96) + ": " + IntToStr(c.bonam) + "%");
    }
    line(cCardRule);
    // The costs stand out in their own colours.
    for (const auto& [cost, colour, label] : {std::tuple{c.mc, clAqua, 49}, std::tuple{c.hpc, clRed, 48}})
        if (cost > 0) lines.push_back({str(52) + ": " + IntToStr(cost) + " " + str(label), colour});
    return lines;
}

TCardImage::TCardImage(const card& crd, int32_t id, const TCardStyle& style)
    : FRecord(crd), FId(id), FStyle(style), FCard(std::make_unique<TBitmap>())
{
    FBackground = ReadJpeg("\\textures\\cards\\b" + IntToStr(crd.govskill) + "_" + IntToStr(crd.element) + ".jpg");
    try {
        FPicture = ReadJpeg("\\textures\\cards\\h" + IntToStr(id) + ".jpg");
    } catch (const ECardImage&) {
        FPicture = ReadJpeg("\\textures\\cards\\noimg.jpg");
    }
    if (crd.addeffect > 0) {
        const std::string icon = "\\textures\\" + qualitydir + "\\effect_" + IntToStr(crd.addeffect);
        if (DataFileExists(GamePath(icon + ".tga")))
            FIcon = ReadPicture<TTGAImage>(icon + ".tga");
        else
            FIcon = ReadPicture<TDDSImage>(icon + ".dds");
    }
}

TCardImage::~TCardImage() = default;

TCardPass TCardImage::Draw(int32_t pass)
{
    const card& c = FRecord;
    FCard->Assign(FBackground.get());
    TCanvas& canvas = *FCard->Canvas();
    canvas.CopyRect(cCardPictureRect, FPicture->Canvas(), TRect{0, 0, FPicture->Width() - 1, FPicture->Height() - 1});
    canvas.Brush()->SetStyle(bsClear);

    TCardPass drawn;
    drawn.Pass = pass;
    const TColor color = CardPassColor(pass);
    // Every text ends at the illustration's right edge.
    const int32_t right = cCardPictureRect.Right;
    const auto width = [&canvas](std::string_view text) { return canvas.TextWidth(std::string(text)); };
    canvas.Font()->Assign(FStyle.TitleFont);
    canvas.Font()->SetColor(color);
    // A title too long for the card ("Cleaver of the Mire") is written smaller until it fits; at 9 pixels it is
    // cut rather than made unreadable.
    while (width(c.name) > right - cCardTitleX && canvas.Font()->Height() < -9)
        canvas.Font()->SetHeight(canvas.Font()->Height() + 1);
    // A text takes the height of its characters and 3 pixels beneath them, down to the next line's.
    const auto lineHeight = [&canvas] { return std::abs(canvas.Font()->Height()) + 3; };
    drawn.Title = {c.name, color, cCardTitleX, cCardTitleY, width(c.name), lineHeight()};
    canvas.TextOut(cCardTitleX, cCardTitleY, c.name);

    canvas.Font()->Assign(FStyle.TextFont);
    canvas.Font()->SetColor(color);
    const std::vector<TCardLine> faceLines = CardFaceLines(c, FStyle);
    // The pixels between one line's characters and the next line's.
    int32_t gap = 3;
    // Lays the lines out under the title, writing them when paint, and answers where the last ends.
    const auto layOut = [&](bool paint) {
        const int32_t points = canvas.Font()->Size();
        // Lines follow each other by their height: by the font's points + 2 they overlapped, and an effect icon
        // under a line covered its foot. They start under the title.
        const int32_t step = std::abs(canvas.Font()->Height()) + gap;
        int32_t y = std::max(cCardTextTop, drawn.Title.Y + drawn.Title.H);
        // A line's characters stand under the font's leading, which tops its cell: the icon stands beside them.
        const int32_t leading = canvas.TextHeight("") - std::abs(canvas.Font()->Height());
        const auto write = [&](int32_t x, const std::string& piece) {
            if (paint) {
                canvas.TextOut(x, y, piece);
                drawn.Lines.push_back({piece, canvas.Font()->Color(), x, y, width(piece), step});
            }
            y += step;
        };
        // A line wider than the card from x to the illustration's right edge goes on in the lines below; those from
        // indentUntil down start at the text's left edge again (the text beside the icon goes on under it).
        const auto line = [&](int32_t x, int32_t indentUntil, const std::string& text) {
            std::string rest = text;
            for (;;) {
                const std::string wrapped = WrapToWidth(rest, right - x, width);
                for (size_t start = 0;;) {
                    const size_t end = std::min(wrapped.find("\r\n", start), wrapped.size());
                    write(x, wrapped.substr(start, end - start));
                    if (end == wrapped.size()) return;
                    start = end + 2;
                    if (x != cCardTextX && y >= indentUntil) {
                        rest = wrapped.substr(start);
                        for (size_t at = 0; (at = rest.find("\r\n", at)) != std::string::npos;)
                            rest.replace(at, 2, " ");
                        x = cCardTextX;
                        break;
                    }
                }
            }
        };
        for (const TCardLine& text : faceLines) {
            canvas.Font()->SetColor(text.Color.value_or(color));
            if (!text.BesideIcon) {
                line(cCardTextX, 0, text.Text);
                continue;
            }
            const TRect icon{cCardTextX, y + leading, cCardTextX + 2 * points, y + leading + 2 * points};
            if (paint) {
                canvas.StretchDraw(icon, FIcon.get());
                drawn.Icon = icon;
            }
            line(2 * points + 26, icon.Bottom + 2, text.Text);
            // The lines below start under the icon, however few lines its text took.
            y = std::max(y, icon.Bottom + 2);
        }
        return y;
    };
    // The lines end inside the writing area: where they would run past it (a card of many lines whose costs came
    // last), they stand closer, down to the font's height apart (its leading still parts them), and only then are
    // written smaller, down to 9 pixels.
    const int32_t bottom = CardWritingArea(FCard->Width(), FCard->Height()).Bottom;
    for (;;) {
        if (layOut(false) <= bottom) break;
        if (gap > 0) {
            --gap;
        } else if (canvas.Font()->Height() < -9) {
            canvas.Font()->SetHeight(canvas.Font()->Height() + 1);
        } else {
            break;
        }
    }
    drawn.TextHeight = std::abs(canvas.Font()->Height());
    layOut(true);
    return drawn;
}

std::string CardPng(TBitmap& bitmap)
{
    TPngImage png;
    png.Assign(&bitmap);
    TStringStream stream;
    png.SaveToStream(stream);
    return stream.DataString();
}

std::vector<TCardPass> RenderCard(const card& crd, int32_t id, bool save, const TCardStyle& style,
                                  const std::function<void(TBitmap&)>& shown)
{
    TCardImage image(crd, id, style);
    std::vector<TCardPass> passes;
    for (int32_t pass = 2; pass >= 0; --pass) {
        passes.push_back(image.Draw(pass));
        if (shown) shown(image.Bitmap());
        if (!save) continue;
        const std::string folder = GamePath("\\textures\\cards\\" + style.Language);
        if (!ForceDirectories(folder)) throw ECardImage("The folder \"" + folder + "\" cannot be made");
        const std::string file = GamePath(CardPngPath(style.Language, id, pass));
        try {
            ReplaceFileAtomically(file, CardPng(image.Bitmap()));
        } catch (const Exception& e) {
            throw ECardImage("The card picture \"" + file + "\" cannot be written: " + e.Message());
        }
    }
    return passes;
}

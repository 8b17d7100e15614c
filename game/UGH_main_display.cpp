// The battle screen laid out every frame from the battle's state, and the character screen laid out when the
// interface asks for a refresh.
#include "UGH_main.h"

#include "GLBitmapFont.h"
#include "GLCoordinates.h"
#include "GLHUDObjects.h"
#include "GLMaterial.h"
#include "GLShadowVolume.h"
#include "GLSkyBox.h"
#include "GLWindowsFont.h"
#include "UGH_data.h"
#include "UGH_hudwrites.h"
#include "UGH_main_scene.h"
#include "UGH_viewfit.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <utility>

bool monsterplayed = false;

double ratio(int32_t a, int32_t b)
{
    return b > 0 ? static_cast<double>(a) / b : 0.0;
}

// A fighter's hit points as the battle screen shows them, appended to text: a blow that goes past the last point
// leaves none, not a debt.
namespace {
std::string& AppendHitPoints(std::string& text, const character& fighter)
{
    return text.append(std::to_string(std::max(0, fighter.hp))).append("/").append(std::to_string(fighter.hpmax));
}

// The battle slot of the fighter shown: the enemy acting, or else the one targeted. Each came from its own entry
// of the pending list, which tells them apart when several of one kind fight.
int32_t ShownSlot()
{
    for (int32_t s = btlslots.Low(); s <= btlslots.High(); ++s)
        if (btlslots[s].name != "nil" && btlslots[s].blind == opponent.blind) return s;
    return btltarget;
}

// The player's maximum hit points as the battle screen tells them: his own, the one shown outside battles, and the
// share the battle's enemies beyond the first add to it, so much for each. The share is what the maximum holds of
// it: a maximum set otherwise (a script) is shown as it is.
struct TMaxHPShown {
    int32_t Own = 0, Added = 0, Each = 0;
};
TMaxHPShown MaxHPShown(TForm1& form)
{
    const int32_t own = form.CalcMaxHP(player, 1, true, true);
    const int32_t share = form.CalcMaxHP(player, 1, false, true) - own;
    const int32_t added = std::clamp(player.hpmax - own, 0, std::max(0, share));
    return {player.hpmax - added, added, pendingcount() > 0 ? share / pendingcount() : 0};
}

// The hit points' tooltip: the points left of the maximum, and where the maximum comes from.
std::string HitPointsTip(TForm1& form)
{
    const TMaxHPShown shown = MaxHPShown(form);
    std::string tip = strarr[48] + ": " + std::to_string(std::max(0, player.hp)) + "/" + std::to_string(player.hpmax) +
                      "\r\n" + strarr[cOwnMaxHPText] + ": " + std::to_string(shown.Own);
    if (shown.Added <= 0) return tip;
    std::string battle = strarr[cBattleMaxHPText];
    if (const size_t at = battle.find('#'); at != std::string::npos) battle.replace(at, 1, std::to_string(shown.Each));
    return tip + "\r\n+" + std::to_string(shown.Added) + ": " + battle;
}

} // namespace

TViewBox TextBox(const TGLHUDText& text)
{
    TGLCustomBitmapFont* font = text.BitmapFont();
    if (!font) return {};
    const std::string& shown = text.Text();
    int32_t widest = 0, lines = 0;
    for (size_t start = 0; start <= shown.size(); ++lines) {
        const size_t end = std::min(shown.find('\n', start), shown.size());
        std::string_view line(shown.data() + start, end - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        widest = std::max(widest, font->CalcStringWidth(line));
        start = end + 1;
    }
    const double scale = text.Scale()->X();
    const double w = widest * scale, h = (lines * (font->CharHeight() + font->VSpace()) - font->VSpace()) * scale;
    const double left = text.Position()->X() - (text.Alignment() == taCenter ? w / 2 : text.Alignment() == taRightJustify ? w : 0);
    const double top = text.Position()->Y() - (text.Layout() == tlCenter ? h / 2 : text.Layout() == tlBottom ? h : 0);
    return {left, top, left + w, top + h};
}

TViewBox SpriteBox(const TGLHUDSprite& sprite)
{
    const double x = sprite.Position()->X(), y = sprite.Position()->Y(), w = sprite.Width() / 2, h = sprite.Height() / 2;
    return {x - w, y - h, x + w, y + h};
}

double GrowMonsterPicture(double current, double side, double deltatime)
{
    return current < side ? std::min(current + 1000 * deltatime, side) : side;
}

TBattleLayout BattleLayoutNow()
{
    return BattleScreenLayout(scrw, scrh, cardsize + 140, cardsize + 220);
}

double ApproachBar(double width, double target, double deltatime)
{
    // A frame longer than a tenth of a second would throw the bar past its target, and from 0.2 s on ever
    // further: it closes the whole gap at most.
    return width + (target - width) * std::min(10 * deltatime, 1.0);
}

bool FlyCard(double& x, double& y, double homex, double homey, double restx, double resty, double deltatime)
{
    if (std::abs(x - restx) <= 200) {
        x = restx;
        y = resty;
        return false;
    }
    // A long frame stops the card on its rest rather than beyond it, where it would swing back and forth.
    const double step = std::min(2000 * deltatime, std::abs(restx - x));
    x += restx > x ? step : -step;
    y = restx != homex ? homey + (x - homex) * (resty - homey) / (restx - homex) : resty;
    return true;
}

std::string FitBattleLog(const std::string& text, int32_t width, int32_t lines,
                         const std::function<int32_t(std::string_view)>& lineWidth)
{
    if (lines < 1) return "";
    const std::string wrapped = WrapToWidth(text, width, lineWidth);
    // The last lines are those after the lines-th break from the end; the text's own last break ends no line.
    size_t end = wrapped.size();
    if (wrapped.ends_with("\r\n")) end -= 2;
    size_t start = end;
    for (int32_t n = 0; n < lines; ++n) {
        const size_t brk = start == 0 ? std::string::npos : wrapped.rfind("\r\n", start - 1);
        if (brk == std::string::npos) return wrapped.substr(0, end);
        start = brk;
    }
    std::string shown = wrapped.substr(start + 2, end - start - 2);
    // An entry cut at its top is left out, unless the newest alone fills the box.
    if (!shown.starts_with("* "))
        if (const size_t entry = shown.find("\r\n* "); entry != std::string::npos) shown.erase(0, entry + 2);
    return shown;
}

std::string CharacterValueText(const std::string& label, int32_t value, int32_t base, bool showDifference)
{
    // The value in force, then what it is made of: "11 (10 +1)" for a base of 10 and a bonus of 1.
    std::string text = label + ": " + std::to_string(value);
    if (!showDifference || value == base) return text;
    const int64_t bonus = int64_t(value) - base;
    return text + " (" + std::to_string(base) + (bonus > 0 ? " +" : " -") + std::to_string(bonus > 0 ? bonus : -bonus) + ")";
}

std::string CharacterEffectsText(const character& chr)
{
    std::string text = strarr[236] + "\r\n";
    for (int32_t type = 1; type <= 100; ++type)
        if (chr.e[type - 1] > 0) text += " - " + TForm1::GetETypeName(type, strarr) + "\r\n";
    return text;
}

std::string MonsterDescription(int32_t id)
{
    try {
        TLineBuffer lines;
        lines.LoadFromFile(GamePath("\\text\\" + lng + "\\desc\\monster_" + std::to_string(id) + ".txt"));
        return lines.Text();
    } catch (const std::exception&) {
        return "-";
    }
}

namespace {

float FontPoints(const TGLWindowsBitmapFont* font)
{
    return static_cast<float>(font->Font()->Size());
}

// A bar on its background: as high as the font, its left edge on the background's, its width one step closer
// to the share of the background's width.
void LayOutBar(TGLHUDSprite* bar, const TGLHUDSprite* background, double share, float height, double deltatime)
{
    const double width = ApproachBar(bar->Width(), background->Width() * share, deltatime);
    SizeHUD(bar, static_cast<float>(width), height);
    PlaceHUD(bar, LeftEdge(background) + bar->Width() / 2, background->Position()->Y());
}

// A darkening (the battle's or the request form's, one picture) shows over the whole view and lets nothing through.
// The picture is looked at again only when a material changed.
bool DarkeningCovers(TGLHUDSprite& darkening)
{
    static const TGLLibMaterial* lib = nullptr;
    static uint32_t revision = 0;
    static bool opaque = false;
    if (darkening.Material()->GetLibMaterial() != lib || TGLMaterial::Revision() != revision) {
        lib = darkening.Material()->GetLibMaterial();
        revision = TGLMaterial::Revision();
        opaque = PaintsOpaque(*darkening.Material());
    }
    return opaque && darkening.AlphaChannel() == 1 && darkening.Visible() && darkening.Rotation() == 0 &&
           LeftEdge(&darkening) <= 0 && RightEdge(&darkening) >= scrw && TopEdge(&darkening) <= 0 &&
           TopEdge(&darkening) + darkening.Height() >= scrh;
}

// Where the short log begins: at x 90, or right of the enemy's effect counters, which run down the view's left
// side, where one reaches that far ("3/2" in the larger font lay over the log's first line).
float ShortLogLeft(const TForm1& form)
{
    float right = 0;
    for (const TGLHUDText* counter : form.effecttexts[1])
        if (counter && counter->Visible() && counter->BitmapFont())
            right = std::max(right, counter->Position()->X() + counter->BitmapFont()->CalcStringWidth(counter->Text()));
    return std::max(90.0f, right + 8);
}

// The short log within its box: from where it stands (right of the enemy's effect counters, 35) to the target
// button left of the enemy's picture, and down to the hand, or to the special card over its first card. Its
// entries are wrapped to the box's width alone: the log's own breaks, made for a wider box, left short lines that
// pushed the older play of the turn out. It is fitted again only when the log or the box changes.
const std::string& ShortLogShown(const TForm1& form, const TBattleLayout& layout)
{
    static std::string fitted, source, entries;
    static int32_t fittedWidth = -1, fittedLines = -1;
    TGLCustomBitmapFont* font = form.battle_message->BitmapFont();
    if (!font || btlmsgtext.empty()) return btlmsgtext;
    entries.clear();
    for (const std::string& entry : btlmsgs) entries.append("* ").append(entry).append("\r\n");
    const float left = form.battle_message->Position()->X(), top = form.battle_message->Position()->Y();
    const double right = layout.Picture.X - layout.Picture.W / 2 - 1.5 * gbuttons[59].w - 5;
    const gamebutton& special = gbuttons[53];
    const double bottom = special.visible ? std::min(layout.SideBottom, special.y - special.h / 2.0 - 5) : layout.SideBottom;
    const int32_t width = std::max(1, static_cast<int32_t>(right - left));
    const int32_t lines = static_cast<int32_t>((bottom - top) / (font->CharHeight() + font->VSpace()));
    if (entries != source || width != fittedWidth || lines != fittedLines) {
        source = entries;
        fittedWidth = width;
        fittedLines = lines;
        fitted = FitBattleLog(source, width, lines, [font](std::string_view line) { return font->CalcStringWidth(line); });
    }
    return fitted;
}

// A HUD sprite's place and size as the window's description makes it, for a 1024 x 768 view.
TBox DescribedBox(std::string_view name)
{
    for (const TSceneRow& row : SceneTable())
        if (name == row.Name) return {row.State.X, row.State.Y, row.State.Width, row.State.Height};
    return {};
}

} // namespace

void TForm1::ShowBattleScreen(double deltatime)
{
    if (btlmode) {
        for (TGLBaseSceneObject* object : std::initializer_list<TGLBaseSceneObject*>{
                 monster_img, monster_name, player_hp, player_mp, battle_message, pl_hpbar, pl_mpbar, pl_hpbar_bg,
                 pl_mpbar_bg, monster_hpbar, monster_hpbar_bg, monster_sign})
            ShowHUD(object, true);

        // The monster's picture fills the room above the hand, growing in when the battle opens.
        const TBattleLayout layout = BattleLayoutNow();
        const gamebutton& hand = gbuttons[10];
        const float side = static_cast<float>(Round(layout.Picture.W));
        SizeHUD(monster_img, static_cast<float>(GrowMonsterPicture(monster_img->Width(), side, deltatime)),
                static_cast<float>(GrowMonsterPicture(monster_img->Height(), side, deltatime)));
        PlaceHUD(monster_img, static_cast<float>(layout.Picture.X), static_cast<float>(layout.Picture.Y));

        // The texts are composed every frame in buffers kept between frames, and set only when they changed.
        static std::string name, hp, mp;
        name.assign(opponent.name).append(" (").append(std::to_string(ShownSlot())).append(") - ");
        name.append(GetEClassName(opponent.spec, strarr)).append(" (").append(strarr[48]).append(": ");
        SetHUDText(monster_name, AppendHitPoints(name, opponent).append(")"));
        // The title in its band above the picture, centred over it: at the picture's corner a long title ran over
        // the enemy list beside the picture.
        TGLCustomBitmapFont* titleFont = monster_name->BitmapFont();
        const double titleWidth = titleFont ? titleFont->CalcStringWidth(monster_name->Text()) : 0;
        PlaceHUD(monster_name, static_cast<float>(std::max(2.0, layout.Picture.X - titleWidth / 2)), 4);

        const float points2 = FontPoints(GLWindowsBitmapFont2), points1 = FontPoints(GLWindowsBitmapFont1);
        const float textx = hand.x - hand.w / 2.0f, texty = hand.y + hand.h / 2.0f + 5;
        PlaceHUD(player_hp, textx, texty);
        // The enemies beyond the first raise the player's maximum for the battle: the text gives his own maximum,
        // the one shown outside battles, with the share the battle added to it ("138/130+8": written apart,
        // "138/130 (+8)" read as eight points above the maximum that the first blow took away); the tooltip
        // says where the share comes from.
        const TMaxHPShown maxhp = MaxHPShown(*this);
        hp.assign(strarr[48]).append(":").append(std::to_string(std::max(0, player.hp))).append("/");
        hp.append(std::to_string(maxhp.Own));
        if (maxhp.Added > 0) hp.append("+").append(std::to_string(maxhp.Added));
        SetHUDText(player_hp, hp);
        // A line lower: one of the font's size lay over the hit points' line.
        const TGLCustomBitmapFont* lines = player_hp->BitmapFont();
        PlaceHUD(player_mp, textx, texty + (lines ? lines->CharHeight() + lines->VSpace() : points2));
        mp.assign(strarr[49]).append(":").append(std::to_string(player.mana)).append("/");
        SetHUDText(player_mp, mp.append(std::to_string(player.manamax)));

        ProcessBmsg();
        PlaceHUD(battle_message, ShortLogLeft(*this), static_cast<float>(layout.SideTop));
        SetHUDText(battle_message, ShortLogShown(*this, layout));

        ShowHUD(trbg, true);
        SizeHUD(trbg, scrw, scrh);
        PlaceHUD(trbg, scrw / 2.0f, scrh / 2.0f);

        // A dealt card shows large over its button and shrinks onto it; the button shows it from then on.
        for (int32_t i = 0; i <= 5; ++i) {
            TGLHUDSprite* card = handcards[i];
            if (!card) continue;
            const gamebutton& button = gbuttons[10 + i];
            const float cardw = static_cast<float>(button.w), cardh = static_cast<float>(button.h);
            if ((card->Width() > cardw || card->Height() > cardh) && button.visible) {
                ShowHUD(card, true);
                PlaceHUD(card, button.x, button.y);
                SizeHUD(card, card->Width() > cardw ? card->Width() - 400 * static_cast<float>(deltatime) : button.w,
                        card->Height() > cardh ? card->Height() - 400 * static_cast<float>(deltatime) : button.h);
                SetHUDMaterial(card, "card_" + std::to_string(player.hand[i]) + "_0");
            } else {
                ShowHUD(card, false);
            }
        }

        // The bars span the hand from the second card's left edge, or 8 pixels right of the longer of their texts
        // where that reaches further (a narrow hand), to the fifth card's right edge.
        const gamebutton &second = gbuttons[11], &fifth = gbuttons[14];
        const float barsleft = std::max(static_cast<float>(second.x - second.w / 2.0),
                                        static_cast<float>(std::max(TextBox(*player_hp).Right, TextBox(*player_mp).Right)) + 8);
        const float barswidth = std::max(1.0f, static_cast<float>(fifth.x + fifth.w / 2.0) - barsleft);
        SizeHUD(pl_hpbar_bg, barswidth, points2);
        PlaceHUD(pl_hpbar_bg, barsleft + barswidth / 2, player_hp->Position()->Y() + points2 / 2);
        SizeHUD(pl_mpbar_bg, barswidth, points2);
        PlaceHUD(pl_mpbar_bg, barsleft + barswidth / 2, player_mp->Position()->Y() + points2 / 2);
        SizeHUD(monster_hpbar_bg, side, points1);
        // The enemy's bar in the band between his title and his picture.
        PlaceHUD(monster_hpbar_bg, scrw / 2.0f,
                 static_cast<float>((TextBox(*monster_name).Bottom + layout.Picture.Y - layout.Picture.H / 2) / 2));
        LayOutBar(pl_hpbar, pl_hpbar_bg, ratio(player.hp, player.hpmax), points2, deltatime);
        LayOutBar(pl_mpbar, pl_mpbar_bg, ratio(player.mana, player.manamax), points2, deltatime);
        LayOutBar(monster_hpbar, monster_hpbar_bg, ratio(opponent.hp, opponent.hpmax), points1, deltatime);

        SizeHUD(monster_sign, 60, 60);
        PlaceHUD(monster_sign, monster_img->Position()->X(),
                 monster_img->Position()->Y() + monster_img->Height() / 2 - 30);

        // The played cards fly from where they were played to their resting points at the ends of the hand row.
        PlaceBox(usedcard, {usedcard->Position()->X(), usedcard->Position()->Y(), layout.EnemyCard.W, layout.EnemyCard.H});
        PlaceBox(usedcard2, {usedcard2->Position()->X(), usedcard2->Position()->Y(), layout.PlayerCard.W, layout.PlayerCard.H});
        ShowHUD(usedcard, lastmonstercard != -1);
        ShowHUD(usedcard2, lastplayercard != -1);
        // Under each played card's resting place, whose card it is, wrapped to the card's width.
        for (const auto& [label, rest, text, shown] :
             {std::tuple{usedcard_label, layout.EnemyCard, cEnemysCardText, lastmonstercard != -1},
              std::tuple{usedcard2_label, layout.PlayerCard, cYourCardText, lastplayercard != -1}}) {
            TGLCustomBitmapFont* font = label->BitmapFont();
            const auto width = [font](std::string_view line) { return font ? font->CalcStringWidth(line) : 0; };
            CentreHUDText(label);
            SetHUDText(label, WrapToWidth(strarr[text], static_cast<int32_t>(rest.W), width));
            const TViewBox box = TextBox(*label);
            PlaceHUD(label, static_cast<float>(rest.X),
                     static_cast<float>(rest.Y + rest.H / 2 + 4 + (box.Bottom - box.Top) / 2));
            ShowHUD(label, shown);
        }
        const double enemyrestx = layout.EnemyCard.X, playerrestx = layout.PlayerCard.X, resty = layout.HandY;
        enemycardflying =
            FlyCard(enemycardposx, enemycardposy, enemycardhomex, enemycardhomey, enemyrestx, resty, deltatime);
        playercardflying =
            FlyCard(playercardposx, playercardposy, playercardhomex, playercardhomey, playerrestx, resty, deltatime);
        const auto outside = [](double x, double y) { return x < 0 || x > scrw || y < 0 || y > scrh; };
        // A card off the view is put back to rest with the other by the resize step.
        if (outside(enemycardposx, enemycardposy) || outside(playercardposx, playercardposy)) {
            FormResize(this);
        } else {
            PlaceHUD(usedcard, static_cast<float>(enemycardposx), static_cast<float>(enemycardposy));
            PlaceHUD(usedcard2, static_cast<float>(playercardposx), static_cast<float>(playercardposy));
        }
        monsterplayed = usedcard->Position()->X() != static_cast<float>(enemyrestx) ||
                        usedcard->Position()->Y() != static_cast<float>(resty);
    }

    if (!btlmode || invmode || itemlistmode) {
        for (TGLBaseSceneObject* object : std::initializer_list<TGLBaseSceneObject*>{
                 monster_img, monster_name, monster_sign, player_hp, player_mp, battle_message, usedcard, usedcard2,
                 usedcard_label, usedcard2_label, pl_hpbar, pl_mpbar, monster_hpbar, pl_hpbar_bg, pl_mpbar_bg,
                 monster_hpbar_bg, trbg})
            ShowHUD(object, false);
        for (TGLHUDSprite* card : handcards)
            if (card) ShowHUD(card, false);
    }

    // What an opaque darkening covers would be drawn only to be covered: the battle's lies over the level, the
    // request form's over the level and the interface layers drawn before the form's.
    const bool request = DarkeningCovers(*reqform_dark);
    const bool covered = request || DarkeningCovers(*trbg);
    ShowHUD(shadowz, !covered);
    ShowHUD(dcgameb, !covered);
    for (TGLBaseSceneObject* layer : {dcuibg, dcuimiddle, dcuifront}) ShowHUD(layer, !request);

    ShowHUD(dccharscreen, invmode);
    // The owned perks' icons belong to the character screen.
    ShowHUD(dcperkicon, invmode);
    ShowHUD(dctextdummy, invmode);
    ShowHUD(dcmenu, mmmode);
}

namespace {

// The name a game button goes by on the battle screen.
std::string ButtonName(int32_t id)
{
    if (id >= 10 && id <= 15) return "hand card " + std::to_string(id - 9);
    switch (id) {
    case 16: return "the skip button";
    case 17: return "the flee button";
    case 31: return "the enemy button";
    case 53: return "the special card";
    case 59: return "the left target arrow";
    case 60: return "the right target arrow";
    case 62: return "the stance button";
    default: return "button " + std::to_string(id);
    }
}

} // namespace

std::vector<TBattlePart> BattleScreenParts(TForm1& form)
{
    std::vector<TBattlePart> parts;
    if (!btlmode) return parts;
    using enum TBattlePartKind;
    const auto sprite = [&parts](TBattlePartKind kind, std::string name, const TGLHUDSprite* shown, std::string tip = {},
                                 int32_t card = -1) -> TBattlePart* {
        if (!shown || !shown->Visible() || shown->Width() <= 0 || shown->Height() <= 0) return nullptr;
        parts.push_back({kind, std::move(name), SpriteBox(*shown), std::move(tip), card, -1, {shown}});
        return &parts.back();
    };
    const auto text = [&parts](std::string name, const TGLHUDText* shown, std::string tip = {}, TBattlePartKind kind = Text) {
        if (!shown || !shown->Visible() || shown->Text().empty()) return;
        parts.push_back({kind, std::move(name), TextBox(*shown), std::move(tip), -1, -1, {shown}});
    };
    sprite(Backdrop, "the darkening", form.trbg);
    if (TBattlePart* picture = sprite(Picture, "the enemy's picture", form.monster_img))
        if (form.monster_sign->Visible()) picture->Objects.push_back(form.monster_sign); // his element, on it
    text("the enemy's title", form.monster_name);
    const std::string hitpoints = HitPointsTip(form);
    for (const auto& [name, background, bar, tip] :
         {std::tuple{"the enemy's hit point bar", form.monster_hpbar_bg, form.monster_hpbar, std::string()},
          std::tuple{"the hit point bar", form.pl_hpbar_bg, form.pl_hpbar, hitpoints},
          std::tuple{"the mana bar", form.pl_mpbar_bg, form.pl_mpbar, std::string()}})
        if (TBattlePart* part = sprite(Bar, name, background, tip); part && bar->Visible()) part->Objects.push_back(bar);
    text("the hit points", form.player_hp, hitpoints);
    text("the mana", form.player_mp);
    text("the short log", form.battle_message, {}, Log);
    for (int32_t side = 0; side <= 1; ++side)
        for (int32_t p = 1; p <= 100; ++p) {
            const effectentry& entry = effectlists[side][p];
            const TGLHUDSprite* icon = form.effecticons[side][p];
            if (!icon || !icon->Visible() || entry.rounds < 1) continue;
            const std::string tip = TForm1::EffectTip(side, entry);
            const std::string name = (side == 0 ? "the player's effect " : "the enemy's effect ") + std::to_string(p);
            sprite(Icon, name, icon, tip);
            text(name + "'s rounds", form.effecttexts[side][p], tip);
        }
    for (int32_t i = 0; i <= 10; ++i) {
        sprite(Icon, "enemy " + std::to_string(i), form.enemyicons[i]);
        text("enemy " + std::to_string(i) + "'s hit points", form.enemyiconlabels[i]);
    }
    sprite(Card, "the enemy's played card", form.usedcard,
           lastmonstercard >= 0 ? form.EnemyCardTip(lastmonstercard, LastCardsEnemy()) : std::string(), lastmonstercard);
    text("the enemy's played card's label", form.usedcard_label);
    sprite(Card, "the player's played card", form.usedcard2,
           lastplayercard >= 0 ? form.HandCardTip(lastplayercard) : std::string(), lastplayercard);
    text("the player's played card's label", form.usedcard2_label);
    for (int32_t i = form.handcards.Low(); i <= form.handcards.High(); ++i)
        sprite(Floating, "the card dealt to hand card " + std::to_string(i + 1), form.handcards[i]);
    for (const TGLHUDText* number : form.dmgtexts)
        if (number && number->Visible()) parts.push_back({Floating, "a floating number", TextBox(*number), {}, -1, -1, {number}});
    for (int32_t id = gbuttons.Low(); id <= gbuttons.High(); ++id) {
        const gamebutton& b = gbuttons[id];
        if (!b.visible) continue;
        const bool hand = (id >= 10 && id <= 15) || id == 53;
        TBattlePart part{hand ? Card : Button, ButtonName(id), ButtonBox(b), b.tooltip, hand ? player.hand[id == 53 ? 6 : id - 10] : -1, id, {}};
        for (const TGLBaseSceneObject* object : {static_cast<const TGLBaseSceneObject*>(form.gbsprites[id]),
                                                 static_cast<const TGLBaseSceneObject*>(form.gbtexts[id])})
            if (object && object->Visible()) part.Objects.push_back(object);
        parts.push_back(std::move(part));
    }
    if (form.dctooltip->Visible())
        parts.push_back({Tooltip, "the tooltip", SpriteBox(*form.tooltipbg), {}, -1, -1, {form.tooltipbg, form.tooltiptxt}});
    return parts;
}

void ShowBattlePartTip(TForm1& form, int32_t x, int32_t y)
{
    for (const TBattlePart& part : BattleScreenParts(form)) {
        // A button's tooltip goes with the pointer on the button.
        if (part.Tip.empty() || part.Button >= 0) continue;
        if (part.Box.Left < x && x < part.Box.Right && part.Box.Top < y && y < part.Box.Bottom) {
            form.handletooltip(x, y, part.Tip, true, &part.Box);
            return;
        }
    }
}

void TForm1::ShowCharacterScreen()
{
    const character& shown = showenemy ? opponent : player;
    formperkvisuals(shown);
    defineparbonuses();
    if (csbackground->Index() != 0) csbackground->MoveFirst();
    // Where the window's description puts the panel, shorter on a lower view.
    static const TBox described = DescribedBox("csbackground");
    PlaceBox(csbackground, FitInView(described, scrw, scrh));

    const float left = LeftEdge(csbackground), top = TopEdge(csbackground);
    const float right = left + csbackground->Width();
    const auto row = [top](int32_t r) { return top + 30.0f * r; };
    for (int32_t k = 1; k <= 8; ++k) {
        const int32_t r = k <= 4 ? k + 1 : k + 2; // rows 2..5 and 7..10
        SizeHUD(icons[k], 30, 30);
        PlaceHUD(icons[k], left + 5, row(r) + 10);
    }

    PlaceHUD(char_name, left + 20, row(1));
    SetHUDText(char_name, shown.name + " (" + GetEClassName(shown.spec, strarr) + " " + strarr[95] + " " +
                              std::to_string(shown.lvl) + ")");

    SizeHUD(element_icon, 64, 64);
    PlaceHUD(element_icon, csbackground->Position()->X(), top);
    SetHUDMaterial(element_icon, "element_" + std::to_string(shown.element));

    struct TValueRow {
        TGLHUDText* TForm1::*text;
        int32_t label, row;
        int32_t character::*value;
        int32_t character::*base;
    };
    static constexpr TValueRow cRows[] = {
        {&TForm1::char_strength, 36, 2, &character::strength, &character::bstr},
        {&TForm1::char_intelligence, 37, 3, &character::intelligence, &character::bint},
        {&TForm1::char_speed, 38, 4, &character::speed, &character::bspd},
        {&TForm1::char_endurence, 39, 5, &character::endurance, &character::bend},
        {&TForm1::char_sword, 40, 7, &character::sword, &character::bsw},
        {&TForm1::char_bow, 41, 8, &character::bow, &character::bbw},
        {&TForm1::char_armor, 42, 9, &character::armor, &character::bar},
        {&TForm1::char_magic, 43, 10, &character::magic, &character::bmg},
    };
    // The rows end left of the column of buttons inside the panel's right edge: a row too wide for that (the
    // largest experience a game holds) breaks at its blanks onto the free line under it.
    // (Buttons not laid out yet, left of the rows, do not count.)
    float column = right;
    for (const int32_t id : {0, 19, 29, 30, 47}) {
        const float edge = static_cast<float>(gbuttons[id].x - gbuttons[id].w / 2.0);
        if (gbuttons[id].w > 0 && edge > left + 30) column = std::min(column, edge);
    }
    const auto setRow = [&](TGLHUDText* text, int32_t r, const std::string& value) {
        PlaceHUD(text, left + 30, row(r));
        TGLCustomBitmapFont* font = text->BitmapFont();
        const int32_t room = static_cast<int32_t>(column - 10 - (left + 30));
        const auto width = [font](std::string_view line) { return font ? font->CalcStringWidth(line) : 0; };
        SetHUDText(text, width(value) > room ? WrapToWidth(value, room, width) : value);
    };
    for (const TValueRow& line : cRows)
        setRow(this->*line.text, line.row,
               CharacterValueText(strarr[line.label], shown.*line.value, shown.*line.base, !showenemy));
    setRow(char_bp, 12, showenemy ? "" : strarr[44] + ": " + std::to_string(player.bonuspoints));
    setRow(char_xp, 13,
           showenemy ? "" : strarr[45] + ": " + std::to_string(player.xp) + "/" + std::to_string(player.xpreq));

    // The monster's description in a panel of the screen's own background, bottom right.
    ShowHUD(mondescbg, showenemy);
    ShowHUD(char_desc, showenemy);
    if (showenemy) {
        SizeHUD(mondescbg, csbackground->Width() * 0.8f, csbackground->Height() * 0.4f);
        SetHUDMaterial(mondescbg, csbackground->Material()->LibMaterialName());
        PlaceHUD(mondescbg, scrw - right / 2, scrh - 5 - mondescbg->Height() / 2);
        PlaceHUD(char_desc, mondescbg->Position()->X(), TopEdge(mondescbg) + 10);
        // Wrapped to stay inside its panel, measuring every word: again only when the text or the panel changes.
        static std::string described, wrapped;
        static int32_t wrappedWidth = -1;
        std::string description = MonsterDescription(shownenemy);
        const int32_t width = static_cast<int32_t>(mondescbg->Width()) - 20;
        if (description != described || width != wrappedWidth) {
            TGLCustomBitmapFont* font = char_desc->BitmapFont();
            wrapped = WrapToWidth(description, width,
                                  [font](std::string_view line) { return font ? font->CalcStringWidth(line) : 0; });
            described = std::move(description);
            wrappedWidth = width;
        }
        SetHUDText(char_desc, wrapped);
    }

    PlaceHUD(char_effects, left + 30, row(15));
    SetHUDText(char_effects, btlmode ? CharacterEffectsText(shown) : "");

    // The selected item's picture and name, placed for the item buttons under them; the buttons' pass shows
    // them.
    const float itemside = csbackground->Width() / 3;
    SizeHUD(aitem, itemside, itemside);
    PlaceHUD(aitem, right - 5 - itemside / 2, top + 90 + itemside / 2);
    SetHUDMaterial(aitem, "itm_" + std::to_string(selitem));
    if (ItemHeld(selitem)) {
        const loot& item = items[selitem];
        SetHUDText(aitem_name, (item.overridename.empty() ? item.name : item.overridename) +
                                   (item.count > 1 ? " (" + std::to_string(item.count) + ")" : ""));
    } else {
        SetHUDText(aitem_name, "");
    }
    // Under the picture: above it the name stood behind the first button of the screen (the creation's Begin).
    PlaceHUD(aitem_name, LeftEdge(aitem), TopEdge(aitem) + aitem->Height() + 5);
    ShowHUD(aitem, false);
    ShowHUD(aitem_name, false);

    // The label over the shown spell card.
    SetHUDText(spellbook_txt, strarr[169]);
    if (TGLHUDSprite* spell = gbsprites[30]) PlaceHUD(spellbook_txt, LeftEdge(spell) - 10, TopEdge(spell) - 35);
    ShowHUD(spellbook_txt, showenemy);

    // The doll made anew, or while an enemy is shown his picture alone in its place.
    ConstructCharacter();

    uirefresh = false;
}

void TForm1::ResetSkyBox()
{
    // Set only when moved: a change notifies the scene.
    const auto set = [](TGLCoordinates* coordinates, float x, float y, float z, bool vector) {
        if (coordinates->X() == x && coordinates->Y() == y && coordinates->Z() == z) return;
        if (vector)
            coordinates->SetVector(x, y, z);
        else
            coordinates->SetPoint(x, y, z);
    };
    set(GLSkyBox1->Position(), 0, 0, 0, false);
    set(GLSkyBox1->Up(), 0, 0, 1, true);
    set(GLSkyBox1->Direction(), 1, 0, 0, true);
}

// The character screen's paper doll (body parts and worn items layered beside the screen's background, or the
// enemy's picture in its place), the icons of the owned perks and the perk panel.
#include "UGH_main.h"

#include "GLBitmapFont.h"
#include "GLCoordinates.h"
#include "GLHUDObjects.h"
#include "GLMaterial.h"
#include "UGH_data.h"
#include "UGH_hudwrites.h"
#include "UGH_viewfit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

// Indexed by body-part kind 0 to 4, in the order of cKinds below. Only the kinds other than the
// torso fill their entry here; the torso gives torsoratio instead.
TBoundedTable<TBodyPartData, 0, 4> bpdata;
// The doll's width over its height. A torso file sets it, and a failed read in ConstructCharacter
// puts it back to 0.6.
double torsoratio = 0.6;

void readbpartdata(int32_t sex, int32_t bpt, int32_t id)
{
    static constexpr std::array<const char*, 5> cKinds = {"head", "hair", "hairb", "torso", "hat"};
    if (bpt < 0 || bpt > 4) throw EGameDataError("Body-part data of kind " + IntToStr(bpt) + " does not exist");
    TLineBuffer buffer;
    buffer.LoadFromFile(GamePath("\\bodypartdata\\" + IntToStr(sex) + "\\" + cKinds[static_cast<size_t>(bpt)] +
                                 "_" + IntToStr(id) + ".txt"));
    if (bpt == bptTorso) {
        const int32_t a = buffer.ReadIntLine(0), b = buffer.ReadIntLine(1);
        // A ratio of 0, below 0 or over no height would draw the whole doll nowhere.
        if (a <= 0 || b <= 0) buffer.LineError(a <= 0 ? 0 : 1, "the torso's proportions must be above 0");
        torsoratio = static_cast<double>(a) / b;
        return;
    }
    TBodyPartData part;
    double* const values[] = {&part.w, &part.h, &part.x, &part.y};
    for (int line = 0; line < 4; ++line) {
        *values[line] = buffer.ReadFloatLine(line);
        if (!std::isfinite(*values[line])) buffer.LineError(line, "the value is not finite");
    }
    if (bpt == bptHair) {
        part.eb = buffer.ReadBoolLine(4);
        part.brd = buffer.ReadBoolLine(5);
    }
    // The whole entry is replaced, so a kind other than hair keeps eb and brd as a fresh
    // TBodyPartData has them.
    bpdata[bpt] = part;
}

// Strength counts one build step per 20 points, clamped to builds 0 to 4. For example, 55 gives
// 2.75, which rounds to 3, and 100 gives 5, which is clamped to 4.
int32_t DollBuild(int32_t bstr)
{
    return static_cast<int32_t>(std::clamp<int64_t>(Round(bstr / 20.0), 0, 4));
}

// Picks the armour picture for the build when armorlayers marks that layer as present. Otherwise
// it takes the lowest present layer, and failing that the name with no layer. For example, build 3
// with only layers 1 and 4 present gives "_1". The known check keeps the armorlayers lookup to sex
// 0 to 1 and cloth 0 to 1000.
std::string ClothMaterial(const std::string& prefix, int32_t sex, int32_t cloth, int32_t build)
{
    const std::string base = prefix + "cloth_" + IntToStr(cloth);
    const bool known = sex >= 0 && sex <= 1 && cloth >= 0 && cloth <= 1000;
    const auto exists = [&](int32_t layer) { return known && armorlayers[sex][cloth][layer] != 0; };
    if (build >= 0 && build <= 4 && exists(build)) return base + "_" + IntToStr(build);
    for (int32_t layer = 0; layer <= 4; ++layer)
        if (exists(layer)) return base + "_" + IntToStr(layer);
    return base;
}

// Builds two columns joined line by line with CRLF, so each value lines up beside its label when
// both are drawn at the same height.
TPerkPanelText PerkPanelText(int32_t p)
{
    TPerkPanelText text;
    const auto line = [&text](const std::string& label, const std::string& value) {
        text.labels += label + "\r\n";
        text.values += value + "\r\n";
    };
    line("", strarr[172] + "/" + strarr[173]);
    const perk& pk = perks[p];
    // The member pointers let one loop read each stat's requirement and bonus. label is an index
    // into strarr.
    struct TPair {
        int32_t label;
        int32_t perk::*requirement;
        int32_t perk::*bonus;
    };
    static constexpr TPair cPairs[] = {
        {36, &perk::recst, &perk::addst},   {37, &perk::recin, &perk::addin}, {38, &perk::recagi, &perk::addagi},
        {39, &perk::recend, &perk::addend}, {40, &perk::recsw, &perk::addsw}, {41, &perk::recbw, &perk::addbw},
        {42, &perk::recar, &perk::addar},   {43, &perk::recmg, &perk::addmg},
    };
    // A stat shows only when its requirement or its bonus is not zero, as "requirement  |  bonus".
    for (const TPair& pair : cPairs)
        if (pk.*pair.requirement != 0 || pk.*pair.bonus != 0)
            line(strarr[pair.label] + ": ", IntToStr(pk.*pair.requirement) + "  |  " + IntToStr(pk.*pair.bonus));
    // An index outside the table still adds its label line, with an empty value.
    if (pk.addcard != -1)
        line(strarr[194] + ": ", pk.addcard >= cards.Low() && pk.addcard <= cards.High() ? cards[pk.addcard].name : "");
    if (pk.recperk != -1)
        line(strarr[179] + ": ", pk.recperk >= perks.Low() && pk.recperk <= perks.High() ? perks[pk.recperk].name : "");
    if (pk.recrace != -1) line(strarr[182] + ": ", TForm1::GetEClassName(pk.recrace, strarr));
    // The coded-effect line is always added, even when the index is out of range.
    line(strarr[177] + ": ",
         pk.addcoded >= cpenames.Low() && pk.addcoded <= cpenames.High() ? cpenames[pk.addcoded] : "");
    return text;
}

void FitLook(character& who, int32_t sex)
{
    // The adventure's counts of heads, hair and armour pictures of the sex (bodypartcounts by kind and sex).
    const int32_t slot = 1 - sex;
    // slot is 1 for sex 0 and 0 for sex 1, so sex 0 reads counts 3, 5 and 7 and sex 1 reads counts
    // 2, 4 and 6. A value outside 0 to count-1 falls back to 0.
    for (const auto& [value, count] : {std::pair{&who.face, bodypartcounts[2 + slot]},
                                       std::pair{&who.hair, bodypartcounts[4 + slot]},
                                       std::pair{&who.cloth, bodypartcounts[6 + slot]}})
        if (*value < 0 || *value >= count) *value = 0;
}

namespace {

// Sets only red, green and blue, and only when one of them differs. Alpha is left as it is.
void SetColour(TGLHUDText* text, float r, float g, float b)
{
    const TVector4f& now = text->ModulateColor()->Color();
    if (now.X != r || now.Y != g || now.Z != b) text->ModulateColor()->SetColor(r, g, b);
}

} // namespace

// Frees the previous sprites and rebuilds either the enemy picture or the player's layered doll.
// bparts entries are nulled by FreeAndNil, so they stay null while the enemy is shown.
void TForm1::ConstructCharacter()
{
    for (TGLHUDSprite*& part : bparts)
        if (part) FreeAndNil(part);
    if (charpic) FreeAndNil(charpic);

    const float right = RightEdge(csbackground);
    const auto make = [this](const std::string& material, float width, float height, float x, float y) {
        TGLHUDSprite* const sprite = TGLBaseSceneObject::CreateAsChild<TGLHUDSprite>(dccharscreen);
        sprite->Material()->SetMaterialLibrary(matlib);
        sprite->Material()->SetLibMaterialName(material);
        sprite->SetSize(width, height);
        sprite->Position()->SetX(x);
        sprite->Position()->SetY(y);
        return sprite;
    };

    if (showenemy) {
        // The enemy picture is a square as large as the space right of the background allows, less
        // 5, and no taller than the screen. It is centred in that space.
        const float side = std::max(0.0f, std::min(scrw - right - 5, static_cast<float>(scrh)));
        charpic = make(monster_img->Material()->LibMaterialName(), side, side, right + (scrw - right) / 2,
                       scrh / 2.0f);
        return;
    }

    const std::string prefix = player.sex == 1 ? "fem_" : "mal_";
    const int32_t sex = player.sex == 1 ? 1 : 0;
    // Done before the reads so that the face, hair and cloth ids name existing pictures.
    FitLook(player, sex);
    try {
        readbpartdata(sex, bptHead, player.face);
        readbpartdata(sex, bptHair, player.hair);
        readbpartdata(sex, bptHairb, player.hair);
        readbpartdata(sex, bptTorso, 0);
        readbpartdata(sex, bptHat, player.hat);
    } catch (const EGameDataError&) {
        // Head and both hair entries are cleared and the ratio is restored. The hat entry keeps
        // whatever it held before.
        for (int32_t bpt : {bptHead, bptHair, bptHairb}) bpdata[bpt] = TBodyPartData{};
        torsoratio = 0.6;
    }

    const float H = static_cast<float>(scrh);
    // The doll's width comes from the client height times torsoratio, while its height is the
    // screen height.
    const float W = static_cast<float>(ClientHeight() * torsoratio);
    // Part sizes are in units where 4200 spans the screen height. For example, with scrh 840, r is
    // 0.2 and a part of width 500 is drawn 100 wide.
    const float r = static_cast<float>(scrh / 4200.0);
    const float cx = right + (scrw - csbackground->Width()) / 2, cy = scrh / 2.0f;
    const float headx = cx - W / 2 + W * static_cast<float>(bpdata[bptHead].x) / 100;
    // A part's x and y are percentages of the doll's width and height, measured from its top-left.
    // An x of 50 lands on cx.
    const auto part = [&](const std::string& material, int32_t bpt) {
        const TBodyPartData& d = bpdata[bpt];
        return make(material, static_cast<float>(d.w) * r, static_cast<float>(d.h) * r,
                    cx - W / 2 + W * static_cast<float>(d.x) / 100, cy - H / 2 + H * static_cast<float>(d.y) / 100);
    };
    // These layers go over whatever the screen holds beneath them.
    const auto last = [](TGLHUDSprite* sprite) {
        sprite->MoveLast();
        return sprite;
    };

    const int32_t head = equipped[3];
    const bool hatworn = head != -1;
    // nohair is read only for an index inside the item table. An empty slot, -1, hides no hair.
    const bool hairhidden = head >= items.Low() && head <= items.High() && items[head].nohair;
    const int32_t build = DollBuild(player.bstr);
    const std::string hair = IntToStr(player.hair), hat = IntToStr(player.hat);

    // Wings are created first, so they come before every other part in dccharscreen's child order.
    if (player.spec != 0) bparts[6] = make("wings_" + IntToStr(player.spec), 1.2f * W, 1.2f * H, headx, cy);
    for (int32_t slot = 0; slot <= 1; ++slot) {
        // Both hand slots get a sprite even when empty. The sprite is then hidden, so bparts[1]
        // and bparts[2] are never null afterwards.
        bparts[1 + slot] = make("itm_" + IntToStr(equipped[slot]), 0.8f * W, 0.8f * W, headx, cy - 0.25f * H);
        bparts[1 + slot]->SetVisible(equipped[slot] != -1);
    }
    bparts[3] = part(prefix + "hatb_" + hat, bptHat);
    bparts[4] = part(prefix + "hairb_" + hair, bptHairb);
    // The torso, arms and cloth cover the whole doll at its centre, ignoring bpdata, and are
    // picked by build.
    bparts[5] = make(prefix + "torso_" + IntToStr(build), W, H, cx, cy);
    bparts[7] = last(make(prefix + "arms_" + IntToStr(build), W, H, cx, cy));
    bparts[8] = make(ClothMaterial(prefix, sex, player.cloth, build), W, H, cx, cy);
    bparts[9] = last(part(prefix + "face_" + IntToStr(player.face), bptHead));
    bparts[10] = last(part(prefix + "hair_" + hair, bptHair));
    // The extra hair layers use the hair's placement. They are shown by the hair file's flags
    // whether or not the hat hides the hair.
    bparts[11] = last(part(prefix + "haireb_" + hair, bptHair));
    bparts[12] = last(part(prefix + "hairbrd_" + hair, bptHair));
    bparts[13] = last(part(prefix + "hat_" + hat, bptHat));

    // The hat's back and front layers appear only while the head slot holds an item.
    bparts[3]->SetVisible(hatworn);
    bparts[4]->SetVisible(!hairhidden);
    bparts[10]->SetVisible(!hairhidden);
    bparts[11]->SetVisible(bpdata[bptHair].eb);
    bparts[12]->SetVisible(bpdata[bptHair].brd);
    bparts[13]->SetVisible(hatworn);
}

// Returns at once while loading. Otherwise it lists the owned perks 0 to 100 as a column of icons
// right of the background, each with a tooltip box.
void TForm1::formperkvisuals(const character& perkman)
{
    if (loading) return;
    for (TGLHUDSprite* icon : perkicons)
        if (icon) ShowHUD(icon, false);
    std::vector<int32_t> owned;
    for (int32_t id = 0; id <= 100; ++id)
        if (perkman.perks[id]) owned.push_back(id);

    const float x = RightEdge(csbackground) + 5, top = TopEdge(csbackground) + 30;
    // The spacing is the free height shared over one more than the count, capped at 70. For a
    // height of 460 with 4 perks this gives 400 / 5 = 80, capped to 70. With 9 perks it gives 40.
    const auto step = static_cast<float>(std::min<int64_t>(
        70, Round((csbackground->Height() - 60) / static_cast<double>(owned.size() + 1))));
    for (int32_t k = ttareas.Low(); k <= ttareas.High(); ++k) ttareas[k] = tooltiparea{};
    // ttlast is -1 when no perk is owned, and each area was cleared above.
    ttlast = static_cast<int32_t>(owned.size()) - 1;
    for (size_t k = 0; k < owned.size(); ++k) {
        TGLHUDSprite* const icon = perkicons[static_cast<int32_t>(k)];
        const float y = top + step * static_cast<float>(k);
        if (icon) {
            SizeHUD(icon, 35, 35);
            PlaceHUD(icon, x, y);
            SetHUDMaterial(icon, "perkico_" + IntToStr(owned[k]));
            ShowHUD(icon, true);
        }
        // The tooltip box is set even when the icon slot is null. It is a 35 by 35 square around
        // the icon's position.
        tooltiparea& area = ttareas[static_cast<int32_t>(k)];
        area.x1 = static_cast<int32_t>(Round(x - 17.5));
        area.y1 = static_cast<int32_t>(Round(y - 17.5));
        area.x2 = static_cast<int32_t>(Round(x + 17.5));
        area.y2 = static_cast<int32_t>(Round(y + 17.5));
        // The perk's special effect said as well: its name alone tells nothing of what it does.
        const std::string special = CodedEffectText(perks[owned[k]].addcoded);
        area.text = special.empty() ? perks[owned[k]].name : perks[owned[k]].name + "\r\n" + special;
    }
}

void TForm1::ProcessPerkPanel()
{
    // The panel shows only in inventory mode with the panel open and no enemy shown. Otherwise
    // both parts are hidden.
    const bool shown = invmode && perkpanelshown && !showenemy;
    ShowHUD(csperkbg, shown);
    ShowHUD(dcperked, shown);
    if (!shown) return;

    // Right of the character screen's panel, its picture standing over it.
    const double right = RightEdge(csbackground), width = 1024 - (right + 20);
    // width is measured against a fixed 1024, not scrw. FitInView then keeps the 350-high box
    // inside the screen, leaving 105 clear at the top.
    PlaceBox(csperkbg, FitInView({right + width / 2 + 10, scrh / 2.0, width, 350}, scrw, scrh, {.Top = 5 + 100}));
    const float left = LeftEdge(csperkbg), top = TopEdge(csperkbg);

    // A cursor off the list, or an entry outside perks 0 to 100, leaves only the empty background
    // shown.
    const bool listed = perkcursor >= perklist.Low() && perkcursor <= perklist.High() && perklist[perkcursor] >= 0 &&
                        perklist[perkcursor] <= 100;
    ShowHUD(dcperked, listed);
    if (!listed) return;
    const int32_t p = perklist[perkcursor];

    PlaceHUD(perk_name, left + 15, top + 15);
    SetHUDText(perk_name, perks[p].name);
    // White means the perk is owned, green means checkperkrq allows it, and red means neither.
    if (player.perks[p])
        SetColour(perk_name, 1, 1, 1);
    else if (checkperkrq(p))
        SetColour(perk_name, 0, 1, 0);
    else
        SetColour(perk_name, 1, 0, 0);

    const TPerkPanelText text = PerkPanelText(p);
    PlaceHUD(perkdesc, left + 20, perk_name->Position()->Y() + 30);
    // Under the lines, what the perk's special effect does, wrapped within the panel.
    std::string labels = text.labels;
    // The effect text goes into the labels column only, after a blank line. This keeps every value
    // in perkdesc2 level with its own label. Without a font, every width counts as 0.
    if (const std::string special = CodedEffectText(perks[p].addcoded); !special.empty()) {
        TGLCustomBitmapFont* font = perkdesc->BitmapFont();
        const auto width = [font](std::string_view line) { return font ? font->CalcStringWidth(line) : 0; };
        labels += "\r\n" + WrapToWidth(special, static_cast<int32_t>(csperkbg->Width()) - 40, width);
    }
    SetHUDText(perkdesc, labels);
    PlaceHUD(perkdesc2, left + 200, perkdesc->Position()->Y());
    SetHUDText(perkdesc2, text.values);

    SizeHUD(perkimage, 100, 100);
    // The picture sits 55 above the panel's top edge, 5 more than half its 100 height.
    PlaceHUD(perkimage, csperkbg->Position()->X(), top - 5 - 50);
    SetHUDMaterial(perkimage, "perkico_" + IntToStr(p));
}

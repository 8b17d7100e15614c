// The start-up catalogue's pictures beyond the walls and sprites: the fixed HUD pictures, the paper doll, cards,
// perk icons, monsters and perks, effects, sky boxes and items, with the content files read beside them; and the
// HUD objects the game makes at run time.
#include "UGH_main.h"
#include "UGH_catalogue.h"

#include "GLBitmapFont.h"
#include "GLHUDObjects.h"
#include "GLMaterial.h"
#include "GLObjects.h"
#include "RandomGenerator.h"
#include "UGH_data.h"
#include "UGH_log.h"
#include "GLWindowsFont.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <vector>

namespace {

// One fixed HUD picture: its material (and file) name, its emission, and the sprites that show it.
struct THUDPicture {
    // Used both as the material's name in matlib and as its file, qualitydir\<name>.tga.
    const char* name;
    // Passed to FastAddMaterial as the emission; the door and table sprite pictures use 0.0, every
    // other fixed picture 1.0.
    double emit = 1.0;
    // Pointers to TForm1's sprite members, resolved against this in preparehudpictures, so one
    // table entry can give its material to several sprites; empty for pictures only looked up by
    // name later.
    std::vector<TGLHUDSprite* TForm1::*> shownBy = {};
};

// Points the sprite's material at an entry of library by name; the library is set before the name
// on every call.
void ShowMaterial(TGLHUDSprite* sprite, TGLMaterialLibrary* library, const std::string& name)
{
    sprite->Material()->SetMaterialLibrary(library);
    sprite->Material()->SetLibMaterialName(name);
}

// Every HUD object here is made as a child of its layer object, so what the layer shows or hides
// applies to it.
template <class T> T* MakeHUDObject(TGLBaseSceneObject* parent, bool visible)
{
    T* const object = TGLBaseSceneObject::CreateAsChild<T>(parent);
    object->SetVisible(visible);
    return object;
}

// Only the library is set; the picture itself is chosen by name later. Sprites start hidden unless
// visible is passed.
TGLHUDSprite* MakeSprite(TGLBaseSceneObject* parent, TGLMaterialLibrary* library, bool visible = false)
{
    TGLHUDSprite* const sprite = MakeHUDObject<TGLHUDSprite>(parent, visible);
    sprite->Material()->SetMaterialLibrary(library);
    return sprite;
}

// Texts start hidden unless visible is passed, drawn in the given bitmap font.
TGLHUDText* MakeText(TGLBaseSceneObject* parent, TGLWindowsBitmapFont* font, bool visible = false)
{
    TGLHUDText* const text = MakeHUDObject<TGLHUDText>(parent, visible);
    text->SetBitmapFont(font);
    return text;
}

// Frees the object when there is one, then makes the new one in its place.
template <class T, class Make> void Remake(T*& object, Make make)
{
    // An object left from an earlier call is freed first, so calling the prepare step again
    // replaces the HUD objects rather than adding a second set.
    if (object) FreeAndNil(object);
    object = make();
}

// Reads one content file into its table entry; a file that cannot be read is left out (logged, naming the
// file and line) and the catalogue goes on.
template <class Read> bool ReadContent(const std::string& what, Read read)
{
    // Only EGameDataError is caught; any other exception leaves the catalogue. The result tells
    // the caller whether the entry now holds the file's data, which preparecontent keeps for
    // items.
    try {
        read();
        return true;
    } catch (const EGameDataError& e) {
        GameLog(e.Message() + ": " + what + " is left out");
        return false;
    }
}

// Sex 0 gives "mal"; any other value gives "fem".
const char* SexWord(int32_t sex)
{
    return sex == 0 ? "mal" : "fem";
}

std::string BodyPicture(int32_t sex, const std::string& name)
{
    // For sex 1 and "hat_2" this is qualitydir\bodies\1\hat_2.tga.
    return qualitydir + "\\bodies\\" + IntToStr(sex) + "\\" + name + ".tga";
}

// The number of consecutive pictures "bodies\<sex>\<kind>_<i>.tga" from 0.
int32_t CountBodyParts(int32_t sex, const std::string& kind)
{
    // Counting stops at the first gap: with hat_0, hat_1 and hat_3 present the count is 2 and
    // hat_3 is never loaded.
    int32_t count = 0;
    while (TextureExists(BodyPicture(sex, kind + "_" + IntToStr(count)))) ++count;
    return count;
}

bool ArmorExists(int32_t sex, int32_t i)
{
    const std::string armor = "armor_" + IntToStr(i);
    // An armour counts as present if its single picture exists or any of its five layers 0 to 4
    // does.
    if (TextureExists(BodyPicture(sex, armor))) return true;
    for (int32_t layer = 0; layer <= 4; ++layer)
        if (TextureExists(BodyPicture(sex, armor + "_" + IntToStr(layer)))) return true;
    return false;
}

bool SkyBoxExists(int32_t n)
{
    // A set is taken to exist when its top picture does; the path has no extension so
    // TextureOrDDSExists can test either form.
    return TextureOrDDSExists(qualitydir + "\\skyboxes\\" + IntToStr(n) + "\\top");
}

std::string ItemPicture(int32_t id)
{
    return qualitydir + "\\items\\" + IntToStr(id) + ".tga";
}

bool ItemPictureExists(int32_t id)
{
    // Tested without an extension, while ItemPicture always names the .tga file.
    return TextureOrDDSExists(qualitydir + "\\items\\" + IntToStr(id));
}

bool GameFileExists(const std::string& relativePath)
{
    return DataFileExists(GamePath(relativePath));
}

// Button ids whose sprite and text sit over the item list or the request form rather than the common layer.
constexpr std::array cItemListButtons = {38, 39, 50};
// Buttons in neither list put their sprite on dcuimiddle and their text on dcuifront.
constexpr std::array cRequestFormButtons = {40, 41, 42, 43, 44, 45, 48, 49, 55, 56, 57, 58};

// A linear search; the lists are short and fixed.
bool OneOf(std::span<const int> ids, int32_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

void TForm1::preparehudpictures()
{
    const std::vector<THUDPicture> pictures = {
        {"ui_bg", 1.0, {&TForm1::csbackground, &TForm1::csperkbg, &TForm1::reqform}},
        {"ui_tooltip"}, {"ico_strength"}, {"ico_intelligence"}, {"ico_speed"}, {"ico_endurance"}, {"ico_sword"},
        {"ico_bow"}, {"ico_armor"}, {"ico_magic"}, {"transp"},
        {"but_0"}, {"but_1"}, {"but_2"}, {"male_0"}, {"male_1"}, {"male_2"}, {"female_0"}, {"female_1"},
        {"female_2"}, {"search_0"}, {"search_1"}, {"search_2"}, {"spr_door", 0.0}, {"spr_table", 0.0},
        {"fem_char"}, {"mal_char"}, {"oui_0"}, {"oui_1"}, {"oui_2"}, {"use_0"}, {"use_1"}, {"use_2"},
        {"save_0"}, {"save_1"}, {"save_2"}, {"mnu_0"}, {"mnu_1"}, {"mnu_2"}, {"jrn_0"}, {"jrn_1"}, {"jrn_2"},
        {"rf_scrollbg"}, {"unknown"},
        {"title", 1.0, {&TForm1::titlecard}},
        {"keys_silver", 1.0, {&TForm1::key_silver}},
        {"keys_gold", 1.0, {&TForm1::key_gold}},
        {"keys_monster", 1.0, {&TForm1::monster_ico}},
        {"bar_bg", 1.0, {&TForm1::pl_hpbar_bg, &TForm1::pl_mpbar_bg, &TForm1::monster_hpbar_bg}},
        {"hpbar", 1.0, {&TForm1::pl_hpbar, &TForm1::monster_hpbar}},
        {"mpbar", 1.0, {&TForm1::pl_mpbar}},
        {"xpbar", 1.0, {&TForm1::xpbar_bg}},
        {"xpindic", 1.0, {&TForm1::xpbar}},
        {"corner_tl", 1.0, {&TForm1::corner_tl}},
        {"corner_tr", 1.0, {&TForm1::corner_tr}},
        {"corner_bl", 1.0, {&TForm1::corner_bl}},
    };
    // Each picture is added once to matlib and then given to every sprite in its shownBy list.
    for (const THUDPicture& picture : pictures) {
        FastAddMaterial(qualitydir + "\\" + picture.name + ".tga", picture.name, qualitydir, picture.emit, 0, false,
                        matlib);
        for (TGLHUDSprite* TForm1::*sprite : picture.shownBy) ShowMaterial(this->*sprite, matlib, picture.name);
    }
    // The character screen's icons beside its rows: strength, intelligence, speed, endurance, then the skills.
    const char* const valueIcons[] = {"ico_strength", "ico_intelligence", "ico_speed", "ico_endurance",
                                      "ico_sword",    "ico_bow",          "ico_armor", "ico_magic"};
    // The first icon gets ico_strength and the eighth ico_magic, matched by position from
    // icons.Low().
    for (int32_t k = icons.Low(); k <= icons.High(); ++k) ShowMaterial(icons[k], matlib, valueIcons[k - icons.Low()]);
    titlecard->SetSize(400, 200);
    // The element sign gets the library but no picture here.
    monster_sign->Material()->SetMaterialLibrary(matlib);

    // The battle's darkening is the one picture outside the quality folders, and may have a light map.
    FastAddMaterial("trbg.tga", "trbg", qualitydir, 1.0, 0, true, matlib);
    // The battle's darkening and the request form's darkening share the one trbg material, so
    // changes to it show on both.
    ShowMaterial(trbg, matlib, "trbg");
    ShowMaterial(reqform_dark, matlib, "trbg");
    // Over the whole view: a picture that lets nothing through gives, blended, the pixels it replaces, and costs
    // the renderer less drawn without blending.
    if (PaintsOpaque(*trbg->Material())) trbg->Material()->GetLibMaterial()->Material()->SetBlendingMode(bmOpaque);
    // Stretched over a view of at least the smallest client area, the darkening's small picture is only magnified.
    const TPoint smallest = MinimumClientSize(0, 0);
    // The smallest client size is what the darkening is never drawn smaller than when stretched
    // over the view.
    SkipMipmapsWhenMagnified(*trbg->Material(), smallest.X, smallest.Y);

    // These frames and item-kind icons are only added to matlib; no sprite is given them here.
    for (const char* name : {"sframe_1", "sframe_2", "sframe_3", "iico_misc", "iico_bow", "iico_sword",
                             "iico_shield", "iico_wand", "iico_helm"})
        FastAddMaterial(qualitydir + "\\" + name + ".tga", name, qualitydir, 1.0, 0, false, matlib);
    // element_0 to element_4, looked up by the character screen as "element_" plus the character's
    // element.
    for (int32_t n = 0; n <= 4; ++n) {
        const std::string name = "element_" + IntToStr(n);
        FastAddMaterial(qualitydir + "\\" + name + ".tga", name, qualitydir, 1.0, 0, false, matlib);
    }
}

void TForm1::prepareitemlistgrid()
{
    // A 10 by 10 grid, each cell three stacked sprites and a text, all hidden on the inventory
    // layer.
    for (int32_t column = 0; column <= 9; ++column) {
        for (int32_t row = 0; row <= 9; ++row) {
            ilgrid1[column][row] = MakeSprite(inventory, matlib);
            ilgrid2[column][row] = MakeSprite(inventory, matlib);
            ilgrid3[column][row] = MakeSprite(inventory, matlib);
            ilgridtext[column][row] = MakeText(inventory, GLWindowsBitmapFont1);
        }
    }
    // The two list texts are the only grid objects made visible.
    iltext1 = MakeText(inventory, GLWindowsBitmapFont1, true);
    iltext2 = MakeText(inventory, GLWindowsBitmapFont1, true);
    // These panels share the ui_bg material with the character screen background.
    for (TGLHUDSprite* panel : {ilpanel, invitmdesc, invhelpbg}) ShowMaterial(panel, matlib, "ui_bg");
}

void TForm1::preparebodyparts()
{
    loadstage = 3;
    ShowStatus(CatalogueStatus(151));
    // Hat, head, hair and armour, each for sex 1 then sex 0.
    for (int32_t sex = 0; sex <= 1; ++sex) {
        // Sex 1 fills the even entries and sex 0 the odd ones: bodypartcounts[0] is the hats of
        // sex 1, bodypartcounts[1] those of sex 0.
        const int32_t slot = 1 - sex;
        bodypartcounts[0 + slot] = CountBodyParts(sex, "hat");
        bodypartcounts[2 + slot] = CountBodyParts(sex, "head");
        bodypartcounts[4 + slot] = CountBodyParts(sex, "hair");
        // Armours are counted from 0 with FirstMissingId, whose last argument names the search
        // with the armour picture pattern.
        bodypartcounts[6 + slot] =
            FirstMissingId(0, cCatalogueArmors, [sex](int32_t i) { return ArmorExists(sex, i); },
                             "Armours of sex " + IntToStr(sex) + " (" + BodyPicture(sex, "armor_*") + ")");
    }

    // The material name is the sex word plus the suffix: sex 0 and "_face_3" gives "mal_face_3".
    const auto add = [this](int32_t sex, const std::string& file, const std::string& material, int32_t mode = 0,
                            bool uselm = false) {
        FastAddMaterial(BodyPicture(sex, file), SexWord(sex) + material, qualitydir, 1.0, mode, uselm, matlib);
    };
    for (int32_t sex = 0; sex <= 1; ++sex) {
        const int32_t slot = 1 - sex;
        // Head counts were taken from head_<i> files but the materials are named _face_<i>.
        for (int32_t i = 0; i < bodypartcounts[2 + slot]; ++i)
            add(sex, "head_" + IntToStr(i), "_face_" + IntToStr(i));
        // Each hair index gives four pictures, hair, haireb, hairbrd and hairb, all taken to exist
        // because hair_<i> did.
        for (int32_t i = 0; i < bodypartcounts[4 + slot]; ++i)
            for (const char* kind : {"hair_", "haireb_", "hairbrd_", "hairb_"})
                add(sex, kind + IntToStr(i), std::string("_") + kind + IntToStr(i));
        for (int32_t i = 0; i < bodypartcounts[0 + slot]; ++i)
            for (const char* kind : {"hat_", "hatb_"})
                add(sex, kind + IntToStr(i), std::string("_") + kind + IntToStr(i));
    }
    // Torso and arms 0 to 4 are added for both sexes, sex 1 first, without checking the counts.
    for (int32_t i = 0; i <= 4; ++i)
        for (int32_t sex : {1, 0})
            for (const char* kind : {"torso_", "arms_"})
                add(sex, kind + IntToStr(i), std::string("_") + kind + IntToStr(i));

    // Armour is drawn in up to five layers; one without layers is a single picture.
    for (int32_t sex = 0; sex <= 1; ++sex) {
        // bodypartcounts[7 - sex] is the armour count stored at 6 + slot for the same sex.
        for (int32_t i = 0; i < bodypartcounts[7 - sex]; ++i) {
            const std::string armor = "armor_" + IntToStr(i);
            bool layered = false;
            for (int32_t layer = 0; layer <= 4; ++layer) {
                const std::string file = armor + "_" + IntToStr(layer);
                const bool exists = TextureExists(BodyPicture(sex, file));
                // Layers are added with mode 1 and the light map on; a layer's material is named
                // _cloth_<i>_<layer>.
                if (exists) add(sex, file, "_cloth_" + IntToStr(i) + "_" + IntToStr(layer), 1, true);
                // armorlayers keeps 1 or 0 for every layer, so the doll can tell which of the five
                // to draw.
                armorlayers[sex][i][layer] = exists ? 1 : 0;
                layered = layered || exists;
            }
            // Only an armour with no layer at all gets the single picture, under the name
            // _cloth_<i>.
            if (!layered) add(sex, armor, "_cloth_" + IntToStr(i));
        }
    }

    // Wings 1 to 3 sit in the bodies folder itself and are shared by both sexes.
    for (int32_t n = 1; n <= 3; ++n)
        FastAddMaterial(qualitydir + "\\bodies\\wings_" + IntToStr(n) + ".tga", "wings_" + IntToStr(n), qualitydir,
                        1.0, 0, false, matlib);
}

namespace {

// The name override of record id of a kind ("monsters", "perks") in the game's language.
std::optional<std::string> GameLanguageOverride(const char* kind, int32_t id)
{
    // For kind "monsters" and id 5 the file is \text\<lng>\overrides\monsters\5.txt; with no
    // override the loaded name stays.
    return OverrideName(GamePath("\\text\\" + lng + "\\overrides\\" + kind + "\\" + IntToStr(id) + ".txt"));
}

} // namespace

character CatalogueMonster(int32_t id)
{
    character monster = LoadChar(GamePath("\\monsters\\" + IntToStr(id) + ".mon"));
    // The id is set after loading, so the record always carries the number of the file it came
    // from.
    monster.enem_id = id;
    if (auto name = GameLanguageOverride("monsters", id)) monster.name = *name;
    return monster;
}

perk CataloguePerk(int32_t id)
{
    perk entry = LoadPerk(id, GamePath("\\perks\\p_" + IntToStr(id) + ".prk"));
    if (auto name = GameLanguageOverride("perks", id)) entry.name = *name;
    return entry;
}

void TForm1::preparecontent()
{
    // Cards: the rendered pictures of the language, the illustration and the card file.
    FastAddMaterial("cards\\" + lng + "\\xp.png", "card_xp", qualitydir, 1.0, 0, false, matlib);
    // cardcount is the first card id whose .crd file is missing; cards after a gap are not loaded.
    cardcount = FirstMissingId(
        0, cCatalogueCards, [](int32_t id) { return GameFileExists("\\cards\\" + IntToStr(id) + ".crd"); },
        "Cards (\\cards\\)");
    for (int32_t id = 0; id < cardcount; ++id) {
        const std::string n = IntToStr(id);
        for (const char* side : {"_0", "_1", "_2"})
            FastAddMaterial("cards\\" + lng + "\\" + n + side + ".png", "card_" + n + side, qualitydir, 1.0, 0, false,
                            matlib);
        FastAddMaterial("cards\\h" + n + ".jpg", "ch_" + n, qualitydir, 1.0, 0, false, matlib);
        // A card whose file fails keeps whatever its entry held before, while its pictures are
        // still added.
        ReadContent("card " + n, [&] { cards[id] = LoadCard(GamePath("\\cards\\" + n + ".crd"), lng); });
    }

    loadstage = 7;
    ShowStatus(CatalogueStatus(197));
    for (int32_t n = 0; n <= 100; ++n) {
        const std::string icon = "perkicons\\" + IntToStr(n) + ".tga";
        // Perk icons 0 to 100 are added only where the file exists, so gaps are allowed here.
        if (TextureExists(icon)) FastAddMaterial(icon, "perkico_" + IntToStr(n), qualitydir, 1.0, 0, false, matlib);
    }

    ShowStatus(CatalogueStatus(155));
    // Every monster entry is named "none" first, so entries not read afterwards keep that name.
    for (character& monster : monsters) monster.name = "none";
    const int32_t loaded = FirstMissingId(
        0, cCatalogueMonsters, [](int32_t id) { return GameFileExists("\\monsters\\" + IntToStr(id) + ".mon"); },
        "Monsters (\\monsters\\)");
    for (int32_t id = 0; id < loaded; ++id) {
        const std::string n = IntToStr(id);
        const std::string picture = qualitydir + "\\monsters\\" + n + ".tga";
        FastAddMaterial(picture, "mon_" + n, qualitydir, 1.0, 0, false, matlib);
        FastAddMaterial(picture, "mon_" + n + "_d", qualitydir, 0.0, 0, false, matlib);
        ReadContent("monster " + n, [&] { monsters[id] = CatalogueMonster(id); });
    }
    // monstercount is one more than the number of monster files found.
    monstercount = loaded + 1;

    for (int32_t id = 0; id <= 100; ++id) {
        const std::string n = IntToStr(id);
        const std::string file = GamePath("\\perks\\p_" + n + ".prk");
        // Every perk starts disabled; one without a file stays so, and one whose file fails to
        // read keeps this state too.
        perks[id].enabled = false;
        if (!DataFileExists(file)) continue;
        ReadContent("perk " + n, [&] { perks[id] = CataloguePerk(id); });
    }
    // The first and last perk entries are disabled after reading, whatever their files held.
    perks[perks.Low()].enabled = false;
    perks[perks.High()].enabled = false;

    loadstage = 8;
    ShowStatus(CatalogueStatus(156));
    for (int32_t n = 1; n <= 100; ++n)
        FastAddMaterial(qualitydir + "\\effect_" + IntToStr(n) + ".tga", "effect_" + IntToStr(n), qualitydir, 1.0, 0,
                        false, matlib);
    // Side 0 holds the player's effect icons and side 1 the enemy's, each indexed 1 to 100.
    for (int32_t side = 0; side <= 1; ++side) {
        for (int32_t p = 1; p <= 100; ++p) {
            Remake(effecticons[side][p], [this] {
                TGLHUDSprite* const icon = MakeSprite(dcuifront, matlib);
                // Effect icons are 32 by 32; their pictures are chosen by name when shown.
                icon->SetSize(32, 32);
                return icon;
            });
            Remake(effecttexts[side][p], [this] { return MakeText(dcuifront, GLWindowsBitmapFont1); });
        }
    }

    // Sky boxes: the set after the last one is made too, from empty.tga (a set that is not there is not missing).
    loadstage = 9;
    ShowStatus(CatalogueStatus(157));
    // The loop ends on the first set missing, but only after that set's seven sides are made from
    // empty.tga: with sets 0 and 1 present, sb_2_top and the rest show empty.tga.
    for (int32_t n = 0;; ++n) {
        const std::string set = IntToStr(n);
        const bool exists = SkyBoxExists(n);
        for (const char* side : {"top", "bottom", "left", "right", "front", "back", "clouds"}) {
            const std::string picture = qualitydir + (exists ? "\\skyboxes\\" + set + "\\" + side + ".tga" : "\\empty.tga");
            FastAddMaterial(picture, "sb_" + set + "_" + side, qualitydir, 1.0, 0, false, matlib);
        }
        if (!exists) break;
    }

    // Items: item 0 always, then each while its picture follows; itemcount is the first picture missing.
    loadstage = 10;
    ShowStatus(CatalogueStatus(158));
    // Starting at 1 leaves item 0 out of the search: end is the first missing picture from 1 on.
    const int32_t end =
        FirstMissingId(1, cCatalogueItems, ItemPictureExists, "Items (\\textures\\" + qualitydir + "\\items\\)");
    // Holds for each id below end whether its .lot file was read.
    std::vector<bool> itemRead(static_cast<size_t>(end), false);
    for (int32_t id = 0; id < end; ++id) {
        const std::string n = IntToStr(id);
        FastAddMaterial(ItemPicture(id), "itm_" + n, qualitydir, 1.0, 0, false, matlib);
        itemRead[static_cast<size_t>(id)] =
            ReadContent("item " + n, [&] { items[id] = LoadLoot(GamePath("\\items\\" + n + ".lot")); });
        // Item 0, when read, is given a count of 1.
        if (id == 0 && itemRead[0]) items[0].count = 1;
    }
    // Without a picture for item 0 itemcount is 0, even if later items were loaded.
    itemcount = ItemPictureExists(0) ? end : 0;

    // A card that uses up an item the game has not read could neither say what it used up nor be paid for.
    for (int32_t id = 0; id < cardcount; ++id) {
        const int32_t used = cards[id].consumes;
        // A consumes of -1 uses up nothing; otherwise the item must be below end and have been
        // read, or the card is reset.
        if (!cards[id].enabled || used == -1 || (used < end && itemRead[static_cast<size_t>(used)])) continue;
        GameLog("card " + IntToStr(id) + " uses up item " + IntToStr(used) + ", which is not read: card " +
                IntToStr(id) + " is left out");
        // The card's entry becomes a default card.
        cards[id] = card();
    }
}

void TForm1::prepareuiobjects()
{
    // Buttons in cItemListButtons sit on the inventory layers and those in cRequestFormButtons on
    // the request form's; all others on the common layers.
    for (int32_t id = gbuttons.Low(); id <= gbuttons.High(); ++id) {
        TGLBaseSceneObject* spriteLayer = dcuimiddle;
        TGLBaseSceneObject* textLayer = dcuifront;
        if (OneOf(cItemListButtons, id)) {
            spriteLayer = inventoryf1;
            textLayer = inventoryf2;
        } else if (OneOf(cRequestFormButtons, id)) {
            spriteLayer = dcrf;
            textLayer = dcrff;
        }
        gbsprites[id] = MakeSprite(spriteLayer, matlib);
        gbtexts[id] = MakeText(textLayer, GLWindowsBitmapFont2);
        // Each button starts from a default gamebutton with the material name "none".
        gbuttons[id] = gamebutton();
        gbuttons[id].matname = "none";
    }
    // Hand cards are made without Remake, unlike the perk and enemy icons.
    for (TGLHUDSprite*& card : handcards) card = MakeSprite(dcuifront, matlib);
    for (TGLHUDSprite*& icon : perkicons) Remake(icon, [this] { return MakeSprite(dcperkicon, matlib); });

    // The load screen's back shows the first texture of the current environment.
    loadscr_b->Material()->SetLibMaterialName("etex_" + IntToStr(envindex) + "_0");
    // Random is called even when there are no load screens, but the front picture is only set when
    // there is at least one.
    const int32_t loadscreen = Random(loadscrcount);
    if (loadscrcount > 0) loadscr_f->Material()->SetLibMaterialName("loadscr_" + IntToStr(loadscreen));
    // The tooltip's background uses the ui_tooltip material added by preparehudpictures.
    ShowMaterial(tooltipbg, matlib, "ui_tooltip");
    monster_img->Material()->SetMaterialLibrary(matlib);
    // The three HUD corners get fixed sizes here; their pictures come from preparehudpictures.
    corner_tl->SetSize(250, 90);
    corner_tr->SetSize(270, 90);
    corner_bl->SetSize(230, 250);

    for (int32_t slot = enemyicons.Low(); slot <= enemyicons.High(); ++slot) {
        // Each enemy slot gets an icon and a label on the background layer, replaced on each call.
        Remake(enemyicons[slot], [this] { return MakeSprite(dcuibg, matlib); });
        Remake(enemyiconlabels[slot], [this] { return MakeText(dcuibg, GLWindowsBitmapFont2); });
    }
    // Floating damage numbers are drawn in the first bitmap font on the front layer.
    for (TGLHUDText*& text : dmgtexts) text = MakeText(dcuifront, GLWindowsBitmapFont1);
}

// Pictures into materials by the game's naming convention, and the first steps of the start-up catalogue, on a
// small texture folder of the test's own and an unshown main window.
#include "UGH_main.h"

#include "MaterialCatalogue.h"

#include "DDSImage.h"
#include "GLHUDObjects.h"
#include "GLMaterial.h"
#include "GLObjects.h"
#include "GLTexCombineShader.h"
#include "GLTexture.h"
#include "PngImage.h"
#include "TGA.h"
#include "ZODLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each case adds a material under its own file name, with quality folder "hq", emission 1.0, mode
// 0 and light maps asked for. It then tells which picture was loaded by its width: 2 for TGA, 4
// for DDS and 8 for PNG, as the Picture calls set them, and 16 for the empty.tga fallback.
TEST_F(MaterialCatalogue, PictureChoice)
{
    Picture<TTGAImage>("textures/hq/wall.tga", 2);
    Picture<TDDSImage>("textures/hq/wall.dds", 4);
    Picture<TPngImage>("textures/hq/card.png", 8);
    Picture<TTGAImage>("textures/hq/Upper.TGA", 2);
    Picture<TDDSImage>("textures/hq/short.dds", 4);
    // lonely_2.tga has no base picture beside it, so the "hq\\lonely.tga" case shows that a light
    // map alone does not stand in for the missing picture.
    Picture<TTGAImage>("textures/hq/lonely_2.tga", 2);

    struct TCase {
        const char* fn;
        int32_t width;
    } const cases[] = {
        {"hq\\wall.tga", 4},   // the DDS picture wins over the TGA one
        {"hq\\card.png", 8},   // a PNG picture with no DDS beside it
        {"hq\\upper.tga", 2},  // a name in another letter case
        {"hq\\short", 4},      // no extension to cut: the name itself, and its DDS
        {"hq\\gone.tga", 16},  // missing: empty.tga
        {"hq\\lonely.tga", 16}, // only its light map is there: still missing
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fn);
        // The arguments are the file name, the material name, the quality folder, the emission,
        // the mode and whether light maps are used (the "uselm" of the next test).
        Add(c.fn, c.fn, "hq", 1.0, 0, true);
        ASSERT_NE(Material(c.fn), nullptr);
        EXPECT_EQ(PictureWidth(c.fn), c.width);
        EXPECT_FALSE(Texture(c.fn)->Disabled());
        // No case gets a "_2" light-map material or a second texture name, not even with light
        // maps asked for.
        EXPECT_EQ(Material(std::string(c.fn) + "_2"), nullptr);
        EXPECT_EQ(Material(c.fn)->Texture2Name(), "");
    }
}

// Set 0 holds TGA pictures and set 1 only DDS ones. Each set's "_2" light map is 8 wide, so its
// width tells it apart from either base picture. The file path carries the "hq" folder itself,
// while "pq" is passed as the quality.
TEST_F(MaterialCatalogue, LightMapJoinsThroughTheCombiner)
{
    Picture<TTGAImage>("textures/hq/0/tex_0.tga", 2);
    Picture<TTGAImage>("textures/hq/0/tex_0_2.tga", 8);
    // Set 1 is asked for by a .tga name, so the DDS files must be found under it, as with the wall
    // pictures of the first test.
    Picture<TDDSImage>("textures/hq/1/tex_0.dds", 4);
    Picture<TDDSImage>("textures/hq/1/tex_0_2.dds", 8);

    for (const char* set : {"0", "1"}) {
        const std::string mn = std::string("etex_") + set + "_0";
        Add(std::string("hq\\") + set + "\\tex_0.tga", mn, "pq", 0.0, 0, true);
        TGLLibMaterial* light = Material(mn + "_2");
        ASSERT_NE(light, nullptr) << mn;
        EXPECT_EQ(Material(mn)->Texture2Name(), mn + "_2");
        // Once a light map is joined, the base material draws through the window's
        // GLTexCombineShader1. The "plain" material added without light maps below has no shader
        // at all.
        EXPECT_EQ(Material(mn)->Shader(), form->GLTexCombineShader1);
        EXPECT_EQ(PictureWidth(mn + "_2"), 8);
        // The light map's own texture modulates and uses the nearest minifying filter, and its
        // material blends by transparency.
        EXPECT_EQ(Texture(mn + "_2")->TextureMode(), tmModulate);
        EXPECT_EQ(Texture(mn + "_2")->MinFilter(), miNearest);
        EXPECT_EQ(light->Material()->BlendingMode(), bmTransparency);
    }
    // Without uselm the light map stays out.
    Add("hq\\0\\tex_0.tga", "plain", "hq", 1.0, 0, false);
    EXPECT_EQ(Material("plain_2"), nullptr);
    EXPECT_EQ(Material("plain")->Shader(), nullptr);
    // matnames starts with an empty entry and then lists each material added, in order. The "_2"
    // light-map materials are not listed in it.
    EXPECT_EQ(matnames, (TDynArray<std::string>{"", "etex_0_0", "etex_1_0", "plain"}));
    // lastmat is the name of the most recent Add.
    EXPECT_EQ(lastmat, "plain");
}

// One picture is added under five material names. Mode 0 gives modulate, 1 replace, 2 blend and 3
// decal. "pq" gives nearest filters, while "hq" and "lq" give linear mipmapped ones.
TEST_F(MaterialCatalogue, MaterialSettings)
{
    Picture<TTGAImage>("textures/hq/pic.tga", 2);
    struct TCase {
        const char* qs;
        double emit;
        int32_t mode;
        TGLTextureMode textureMode;
        TGLMinFilter minFilter;
        TGLMagFilter magFilter;
    } const cases[] = {
        {"hq", 1.0, 0, tmModulate, miLinearMipmapLinear, maLinear},
        {"hq", 0.0, 1, tmReplace, miLinearMipmapLinear, maLinear},
        {"lq", 0.5, 2, tmBlend, miLinearMipmapLinear, maLinear},
        {"pq", 1.0, 3, tmDecal, miNearest, maNearest},
        {"hq", 1.0, 7, tmDecal, miLinearMipmapLinear, maLinear}, // an unknown mode keeps the texture's own
    };
    // Each new texture takes the compression of the "deflm" material in the light-map library, so
    // every case expects tcHighQuality. The end of the test empties that library and gets
    // tcDefault instead.
    form->matlib2->LibMaterialByName("deflm")->Material()->Texture()->SetCompression(tcHighQuality);
    int n = 0;
    for (const TCase& c : cases) {
        // A new name per case, "m0" to "m4", keeps the materials of the cases apart.
        const std::string mn = "m" + std::to_string(n++);
        SCOPED_TRACE(mn);
        Add("hq\\pic.tga", mn, c.qs, c.emit, c.mode);
        TGLMaterial& material = *Material(mn)->Material();
        EXPECT_EQ(material.Texture()->TextureMode(), c.textureMode);
        EXPECT_EQ(material.Texture()->MinFilter(), c.minFilter);
        EXPECT_EQ(material.Texture()->MagFilter(), c.magFilter);
        EXPECT_EQ(material.Texture()->Compression(), tcHighQuality);
        EXPECT_EQ(material.Texture()->ImageAlpha(), tiaDefault);
        EXPECT_EQ(material.BlendingMode(), bmTransparency);
        // The emission value is set on red, green and blue alike. The "lq" case's 0.5 shows that a
        // fraction is carried through.
        const TVector4f emission = material.FrontProperties()->Emission()->Color();
        EXPECT_FLOAT_EQ(emission.X, static_cast<float>(c.emit));
        EXPECT_FLOAT_EQ(emission.Y, static_cast<float>(c.emit));
        EXPECT_FLOAT_EQ(emission.Z, static_cast<float>(c.emit));
    }
    // Without the light-map library's own material the default compression stays.
    form->matlib2->Materials()->Clear();
    Add("hq\\pic.tga", "nodeflm");
    EXPECT_EQ(Texture("nodeflm")->Compression(), tcDefault);
}

// SkipMipmapsWhenMagnified is called with 100 and 64. For the 64-wide picture, each mipmapped
// filter loses its mipmap part and keeps its own sampling: LinearMipmapNearest becomes Linear, and
// NearestMipmapLinear becomes Nearest. The 128-wide picture keeps its filter.
TEST_F(MaterialCatalogue, APictureOnlyMagnifiedDrawsWithoutMipmaps)
{
    Picture<TTGAImage>("textures/hq/small.tga", 64);
    Picture<TTGAImage>("textures/hq/large.tga", 128);
    struct TCase {
        const char* picture;
        TGLMinFilter before, after;
    } const cases[] = {
        {"small", miLinearMipmapLinear, miLinear},
        {"small", miLinearMipmapNearest, miLinear},
        {"small", miNearestMipmapLinear, miNearest},
        {"small", miNearestMipmapNearest, miNearest},
        {"small", miNearest, miNearest}, // the poor quality's filter has no mipmaps to skip
        {"large", miLinearMipmapLinear, miLinearMipmapLinear}, // wider than the view: it may be drawn smaller
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " from filter " + std::to_string(c.before));
        // The filter's number is part of the material name because the same two pictures serve
        // several cases.
        const std::string mn = std::string(c.picture) + std::to_string(c.before);
        Add(std::string("hq\\") + c.picture + ".tga", mn);
        Texture(mn)->SetMinFilter(c.before);
        // The material has no owner and reaches the catalogue's material only through the library
        // and the name. The filter change therefore lands on the library texture, which is where
        // Texture(mn) reads it back.
        TGLMaterial shown(nullptr);
        shown.SetMaterialLibrary(form->matlib);
        shown.SetLibMaterialName(mn);
        SkipMipmapsWhenMagnified(shown, 100, 64);
        EXPECT_EQ(Texture(mn)->MinFilter(), c.after);
    }
}

TEST_F(MaterialCatalogue, UnreadablePicturesGoOnWithoutTexture)
{
    // The file holds text under a .tga name. The material still gets the 16-wide fallback picture,
    // and the log names the file that failed.
    folder.Write("textures/hq/broken.tga", "not a picture");
    TGLLogCapture log;
    Add("hq\\broken.tga", "broken");
    EXPECT_EQ(PictureWidth("broken"), 16);
    EXPECT_TRUE(log.Contains("broken.tga"));

    // Without empty.tga, missing pictures leave their materials untextured; that is said once, naming it.
    std::filesystem::remove(folder.path / "textures/hq/empty.tga");
    log.Clear();
    Add("hq\\gone1.tga", "gone1");
    Add("hq\\gone2.tga", "gone2");
    // The materials are still made and listed (see matnames below), but their textures are
    // disabled.
    EXPECT_TRUE(Texture("gone1")->Disabled());
    EXPECT_TRUE(Texture("gone2")->Disabled());
    const std::vector<std::string> texts = log.Texts();
    const auto saysEmptyIsMissing = [](const std::string& text) {
        return text.find("empty.tga is missing") != std::string::npos;
    };
    // PrintToString puts every captured log line into the failure message, so a wrong count shows
    // what was said.
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(), saysEmptyIsMissing), 1) << ::testing::PrintToString(texts);
    EXPECT_EQ(matnames, (TDynArray<std::string>{"", "broken", "gone1", "gone2"}));
}

// getslitem(line, 0, k) gives field k of a comma-separated line as text. The purpose, size and
// second size fall back to -1, 10 and 15 when a field is empty, missing or not an integer. For
// example, "name,2,,30" gives 2, the default 10, and 30.
TEST_F(MaterialCatalogue, SpriteListFields)
{
    struct TCase {
        const char* line;
        const char* name;
        int32_t purpose, size, size2;
    } const cases[] = {
        {"name", "name", -1, 10, 15},
        {"name,2,,30", "name", 2, 10, 30},
        {"name,x,1.5,$", "name", -1, 10, 15}, // not integers: the defaults
        {"altar1,3,12,20,extra", "altar1", 3, 12, 20},
        {",4", "", 4, 10, 15},
        {"", "", -1, 10, 15},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(form->getslitem(c.line, 0, 0), c.name);
        EXPECT_EQ(form->getslitem(c.line, 0, 1), std::to_string(c.purpose));
        EXPECT_EQ(form->getslitem(c.line, 0, 2), std::to_string(c.size));
        EXPECT_EQ(form->getslitem(c.line, 0, 3), std::to_string(c.size2));
    }
    // A fifth field is still given back as its raw text.
    EXPECT_EQ(form->getslitem("a,b,c,d,e", 0, 4), "e");

    // ReadSpriteList drops the empty line, the blank one and ",3", whose name is empty. The last
    // of these is dropped even though its purpose parses.
    WriteLines("textures/spritelist.txt", {"spr_table,2,,30", "", "   ", ",3", "altar1"});
    EXPECT_EQ(ReadSpriteList(GamePath("\\textures\\spritelist.txt")),
              (TDynArray<spritelistitem>{{"spr_table", 2, 10, 30}, {"altar1", -1, 10, 15}}));
}

// GetSets counts the numbered set folders under the current quality folder that hold a tex_0
// picture. Sets 0 to 3, with set 2 only as DDS, give 4 under "hq". Nothing under "lq" gives 0.
TEST_F(MaterialCatalogue, WallSets)
{
    for (int set : {0, 1, 3}) Picture<TTGAImage>("textures/hq/" + std::to_string(set) + "/tex_0.tga", 2);
    Picture<TDDSImage>("textures/hq/2/tex_0.dds", 4);
    EXPECT_EQ(form->GetSets(), 4);
    qualitydir = "lq";
    EXPECT_EQ(form->GetSets(), 0);

    // The table holds 101 sets: set 101 and beyond are left out, and the log says so.
    qualitydir = "pq";
    // This writes 102 folders, 0 to 101, so exactly one lies past the table.
    for (int set = 0; set <= 101; ++set) folder.Write("textures/pq/" + std::to_string(set) + "/tex_0.dds", "");
    TGLLogCapture log;
    EXPECT_EQ(form->GetSets(), 101);
    EXPECT_TRUE(log.Contains("are left out"));

    // The first line of the file is the set's name and the second its flag. Both "\r\n" and "\n"
    // end a line. With fewer than two lines the read fails and the set keeps its value. Of the
    // flags tried, only "-1" gives true: "false" and "yes" both give false.
    struct TCase {
        const char* text; // nullptr: no file
        bool read;
        envr set;
    } const cases[] = {
        {nullptr, false, {"none", false}},
        {"", false, {"none", false}},
        {"Crypt\r\n", false, {"none", false}},
        {"Crypt\r\n-1\r\n", true, {"Crypt", true}},
        {"Moss Hall\nfalse", true, {"Moss Hall", false}},
        {"Odd\r\nyes\r\nmore", true, {"Odd", false}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(no file)");
        std::filesystem::remove(folder.path / "arid.txt");
        if (c.text) folder.Write("arid.txt", c.text);
        // Each case starts from "none" and false, so a failed read shows as the value left
        // untouched.
        envr set{"none", false};
        EXPECT_EQ(ReadWallSetInfo(GamePath("\\arid.txt"), set), c.read);
        EXPECT_EQ(set, c.set);
    }
}

TEST_F(MaterialCatalogue, TextureListWhileSpritesArePreloaded)
{
    form->addtotexlist("spr_table");
    EXPECT_TRUE(form->checkitemintexlist("spr_table"));
    // Names in the list are matched with their letter case.
    EXPECT_FALSE(form->checkitemintexlist("SPR_TABLE"));
    // All sprites are loaded at start-up: the on-demand loader and the list's clearing do nothing.
    form->preparemat("altar1");
    form->cleartexlist();
    EXPECT_EQ(texlist, (TDynArray<std::string>{"spr_table"}));
    EXPECT_EQ(form->matlib->LibMaterialByName("altar1"), nullptr);
}

TEST_F(CatalogueFolder, FirstStagesLoadTheFolder)
{
    // The glow of the window's scene, marked: its mark must not be found after it was made anew.
    form->teleport_glow->SetName("the glow before");
    // The count is taken before the stages run: the glow is freed and made anew, so the count
    // should come back the same.
    const int32_t middleObjects = form->dcuimiddle->Count();
    form->preparematerials();

    // Two load screens, loadscr_0 and loadscr_1, are in the folder. No loadscr_2 is made, nor
    // loadscr_3.
    EXPECT_EQ(loadscrcount, 2);
    EXPECT_NE(Material("loadscr_1"), nullptr);
    EXPECT_EQ(Material("loadscr_3"), nullptr);
    EXPECT_EQ(form->loadscr_f->Material()->LibMaterialName(), "---");

    // Each of the two wall sets gives ten materials, "etex_<set>_0" to "etex_<set>_9".
    EXPECT_EQ(envcount, 2);
    EXPECT_NE(Material("etex_1_9"), nullptr);
    EXPECT_EQ(envrlist[0], (envr{"Stone halls", true}));
    EXPECT_EQ(envrlist[1], (envr{"none", false}));

    // Here spr_table's second size is 15, unlike the earlier test's own file, which gave 30.
    EXPECT_EQ(spritelist, (TDynArray<spritelistitem>{{"spr_table", 2, 10, 15}, {"altar1", -1, 10, 15}}));
    EXPECT_EQ(texlist, (TDynArray<std::string>{"spr_table", "altar1"}));
    EXPECT_EQ(PictureWidth("altar1"), 16);
    const TVector4f spriteEmission = Material("spr_table")->Material()->FrontProperties()->Emission()->Color();
    // Sprites are added with no emission, while the user-interface picture ui_bg gets full
    // emission.
    EXPECT_EQ(spriteEmission.X, 0);

    ASSERT_NE(Material("ui_tooltip"), nullptr);
    EXPECT_EQ(Material("ui_bg")->Material()->FrontProperties()->Emission()->Color().X, 1);

    // The glow is made anew, last under dcuimiddle, with its own picture and no alpha yet.
    TGLHUDSprite* const glow = form->teleport_glow;
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->Name(), "teleport_glow");
    EXPECT_EQ(form->dcuimiddle->Count(), middleObjects) << "the glow before is freed";
    for (int32_t i = 0; i < form->dcuimiddle->Count(); ++i)
        EXPECT_NE(form->dcuimiddle->Children(i)->Name(), "the glow before") << i;
    EXPECT_EQ(glow->Parent(), form->dcuimiddle);
    EXPECT_EQ(form->dcuimiddle->Children(form->dcuimiddle->Count() - 1), glow);
    EXPECT_TRUE(glow->Visible());
    EXPECT_EQ(glow->Material()->Texture()->Image()->Width(), 4);
    EXPECT_EQ(glow->Material()->FrontProperties()->Diffuse()->Alpha(), 0);

    const std::vector<std::string> names = {"",       "loadscr_0", "loadscr_1", "etex_0_0", "etex_0_1",
                                            "etex_0_2", "etex_0_3",  "etex_0_4",  "etex_0_5", "etex_0_6",
                                            "etex_0_7", "etex_0_8",  "etex_0_9",  "etex_1_0", "etex_1_1",
                                            "etex_1_2", "etex_1_3",  "etex_1_4",  "etex_1_5", "etex_1_6",
                                            "etex_1_7", "etex_1_8",  "etex_1_9",  "spr_table", "altar1",
                                            "ui_bg",    "ui_tooltip"};
    // These stages stand between the paper doll's wings and the cards.
    const auto first = std::find(matnames.begin(), matnames.end(), "wings_3") + 1;
    std::vector<std::string> staged = {""};
    staged.insert(staged.end(), first, std::find(first, matnames.end(), "card_xp"));
    EXPECT_EQ(staged, names);
    // GLPlane1 is left visible and shows the last material added, looked up both by name and by
    // library entry.
    EXPECT_TRUE(form->GLPlane1->Visible());
    EXPECT_EQ(form->GLPlane1->Material()->LibMaterialName(), matnames.back());
    EXPECT_EQ(form->GLPlane1->Material()->GetLibMaterial(), Material(matnames.back()));

    // loadstage and loadstatus are the counters the stages leave behind.
    EXPECT_EQ(loadstage, 11);
    EXPECT_EQ(loadstatus, "Loading: stage 159");
}

TEST_F(CatalogueFolder, StagesThatLoadNothingAreLogged)
{
    // With the load-screen folder gone and an empty uilist.txt, exactly those two stages should
    // report that they loaded nothing.
    std::filesystem::remove_all(folder.path / "textures/hq/loadscr");
    WriteLines("textures/uilist.txt", {});
    TGLLogCapture log;
    form->preparematerials();
    // Whether a "loaded nothing" line names the stage (the closing summary names every stage).
    const auto loadedNothing = [&log](const std::string& stage) {
        return std::ranges::any_of(log.Texts(), [&stage](const std::string& text) {
            return text.find("loaded nothing") != std::string::npos && text.find(stage) != std::string::npos;
        });
    };
    EXPECT_EQ(loadscrcount, 0);
    EXPECT_TRUE(loadedNothing("load screens")) << ::testing::PrintToString(log.Texts());
    EXPECT_TRUE(loadedNothing("uilist.txt"));
    EXPECT_FALSE(loadedNothing("wall sets"));
    EXPECT_FALSE(loadedNothing("spritelist.txt"));
}

TEST_F(CatalogueFolder, MissingListsStopTheCatalogueNamingTheFile)
{
    for (const char* list : {"spritelist.txt", "uilist.txt"}) {
        SCOPED_TRACE(list);
        // Each round rebuilds the folder, so the second round starts with the list the first one
        // removed.
        CatalogueFolder::TearDown();
        CatalogueFolder::SetUp();
        std::filesystem::remove(folder.path / "textures" / list);
        try {
            form->preparematerials();
            ADD_FAILURE() << "no error";
        } catch (const EGameDataError& e) {
            // The error's message must name the missing list file.
            EXPECT_NE(e.Message().find(list), std::string::npos) << e.Message();
        }
    }
}

} // namespace

// The game's frames ask less of the renderer than the engine's plain way of drawing the same objects, and show the
// same picture: the level's meshes and planes replayed from display lists made once give the frame, pixel for pixel,
// that drawing them directly in every frame gives; the level's opaque objects drawn nearest first, before the blended
// ones, give the frame that drawing every object farthest first gave; and while an opaque darkening (a request
// form's, the battle's) covers the view, the frame without the level and layers behind it is the frame with them.
// Each test after the first plays on the start map of a new game, the one the test before left or one of its own.
#include "GLHUDObjects.h"
#include "GLObjects.h"
#include "GLShadowVolume.h"
#include "GLVectorFileObjects.h"
#include "GLMaterial.h"
#include "GamePlay.h"
#include "RandomGenerator.h"
#include "UGH_data.h"
#include "VirtualKeys.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

class GameDrawing : public GamePlay {
protected:
    using TObjects = std::vector<TGLBaseSceneObject*>;
    // What a request form's darkening covers: the level and the interface layers drawn before the form's.
    static TObjects RequestCovered()
    {
        TForm1& game = Game();
        return {game.shadowz, game.dcgameb, game.dcuibg, game.dcuimiddle, game.dcuifront};
    }
    // The level's objects: those that let nothing through, then the others.
    static TObjects LevelObjects()
    {
        TObjects objects;
        for (TGLBaseSceneObject* group : TObjects{Game().dcsolid, Game().shadowz})
            for (int32_t i = 0; i < group->Count(); ++i)
                if (group->Children(i) != Game().dcsolid) objects.push_back(group->Children(i));
        return objects;
    }
    // The object's library material as the level's opaque objects had it before they had a group of their own
    // (blended, a surface replacing those at its depth), or as they have it now.
    static void MaterialAsBefore(TGLBaseSceneObject* object, bool before)
    {
        TGLMaterial& material =
            *static_cast<TGLCustomSceneObject*>(object)->Material()->GetLibMaterial()->Material();
        material.SetBlendingMode(before ? bmTransparency : bmOpaque);
        material.DepthProperties()->SetDepthCompareFunction(before ? cfLEqual : cfLess);
    }
    // The view with the level's opaque objects drawn farthest first and blended, each surface over those at its
    // depth drawn before it, as every object of the level was drawn before they had a group of their own.
    static std::unique_ptr<TBitmap> OpaqueFarthestFirst()
    {
        TGLBaseSceneObject* solid = Game().dcsolid;
        const auto asBefore = [solid](bool before) {
            for (int32_t i = 0; i < solid->Count(); ++i) MaterialAsBefore(solid->Children(i), before);
        };
        asBefore(true);
        solid->SetObjectsSorting(osRenderFarthestFirst);
        std::unique_ptr<TBitmap> frame = Snapshot();
        solid->SetObjectsSorting(osRenderNearestFirst);
        asBefore(false);
        return frame;
    }
    // The view with every object of the level among shadowz's children, as before the opaque ones had a group of
    // their own: all blended by their materials, so all drawn farthest first.
    static std::unique_ptr<TBitmap> InTheOldOrder()
    {
        TGLBaseSceneObject* solid = Game().dcsolid;
        TObjects moved;
        while (solid->Count() > 0) {
            moved.push_back(solid->Children(0));
            MaterialAsBefore(moved.back(), true);
            moved.back()->MoveTo(Game().shadowz);
        }
        std::unique_ptr<TBitmap> frame = Snapshot();
        for (TGLBaseSceneObject* object : moved) {
            MaterialAsBefore(object, false);
            object->MoveTo(solid);
        }
        return frame;
    }
    // Free sprites from slot cFirstSprite on, the player standing in the first room looking east; the slots of
    // those left out are emptied.
    static constexpr int32_t cFirstSprite = 150;
    static void ShowFreeSprites(const std::vector<freesprite>& sprites)
    {
        for (int32_t k = 0; k < 2; ++k) {
            freesprites[cFirstSprite + k] = k < static_cast<int32_t>(sprites.size()) ? sprites[k] : freesprite{};
            Game().ModFreeSprite(cFirstSprite + k);
        }
        SetDown(1, 1, 0);
        StepFrames(1, cFrame);
    }
    static int32_t VisibleChildren(const TGLBaseSceneObject* parent)
    {
        int32_t count = 0;
        for (int32_t i = 0; i < parent->Count(); ++i) count += parent->Children(i)->Visible();
        return count;
    }
    // The objects are left out of the frame, and drawing them changes no pixel.
    static void ExpectLeftOutUnseen(const TObjects& objects, const std::string& picture)
    {
        for (TGLBaseSceneObject* object : objects) EXPECT_FALSE(object->Visible()) << object->Name();
        const std::unique_ptr<TBitmap> covered = Snapshot();
        for (TGLBaseSceneObject* object : objects) object->SetVisible(true);
        const std::unique_ptr<TBitmap> drawn = Snapshot();
        EXPECT_EQ(PixelsThatDiffer(*covered, *drawn), 0);
        SavePicture(*covered, "drawing-" + picture + ".png");
    }
};

TEST_F(GameDrawing, UnderARequestsDarkeningTheLevelAndTheLayersBeforeItAreLeftOut)
{
    BackToTheMainMenu(); // wherever an earlier test left the game
    SetRandSeed(2022);
    mmmode = false;
    ingame = true;
    Game().StartNewGame();
    // The darkening follows the form a frame later.
    for (int n = 0; n < 5 && !Game().reqform_dark->Visible(); ++n) StepFrames(1, cFrame);
    ASSERT_TRUE(rfmode) << "the new game opens with a text";
    ASSERT_TRUE(Game().reqform_dark->Visible());
    ExpectLeftOutUnseen(RequestCovered(), "request-covered");

    for (int n = 0; n < 20 && (rfmode || rfqueue[1].active); ++n) {
        if (rfmode) PressKey(VK_RETURN);
        StepFrames(1, cFrame);
    }
    ASSERT_FALSE(rfmode);
    // The darkening goes a frame after the last form.
    StepFrames(1, cFrame);
    for (TGLBaseSceneObject* object : RequestCovered())
        EXPECT_TRUE(object->Visible()) << object->Name();
}

TEST_F(GameDrawing, TheLevelFromDisplayListsShowsTheSamePixelsAsDrawnDirectly)
{
    ASSERT_NO_FATAL_FAILURE(OnTheStartMap());
    ASSERT_TRUE(Game().shadowz->Visible());
    const std::unique_ptr<TBitmap> listed = Snapshot();

    // The same objects as the engine draws them by default: meshes with their faces' materials, planes vertex by
    // vertex, both in every frame.
    // Meshes made from one file play one shared list.
    int32_t meshes = 0, planes = 0;
    std::set<const TGLSharedList*> lists;
    for (TGLBaseSceneObject* object : LevelObjects()) {
        if (auto* mesh = dynamic_cast<TGLFreeForm*>(object)) {
            EXPECT_FALSE(mesh->UseMeshMaterials());
            EXPECT_NE(mesh->SharedList(), nullptr);
            lists.insert(mesh->SharedList().get());
            mesh->SetUseMeshMaterials(true);
            meshes += mesh->Visible();
        } else if (auto* plane = dynamic_cast<TGLPlane*>(object)) {
            EXPECT_FALSE(plane->ObjectStyle().Contains(osDirectDraw));
            plane->SetObjectStyle(plane->ObjectStyle() + TGLObjectStyles{osDirectDraw});
            planes += plane->Visible();
        }
    }
    ASSERT_GT(meshes, 10);
    ASSERT_GT(planes, 10);
    EXPECT_LE(lists.size() * 4, static_cast<size_t>(meshes));
    const std::unique_ptr<TBitmap> direct = Snapshot();

    ASSERT_EQ(listed->Width(), direct->Width());
    ASSERT_EQ(listed->Height(), direct->Height());
    EXPECT_EQ(PixelsThatDiffer(*listed, *direct), 0);
    SavePicture(*listed, "drawing-level-from-lists.png");
}

TEST_F(GameDrawing, TheLevelsOpaqueObjectsNearestFirstShowThePixelsOfThemFarthestFirst)
{
    ASSERT_NO_FATAL_FAILURE(OnTheStartMap());
    // Where the player stands (x, y, facing): the first room with the silver door and the chests, the plain door
    // to the south rooms, the east hall with its barrels, the courtyard's grass and brazier.
    struct TView {
        int32_t X, Y, Side;
        const char* Name;
    };
    for (const TView& view : {TView{1, 1, 0, "first-room"}, TView{2, 6, 1, "door"}, TView{10, 7, 0, "hall"},
                              TView{12, 9, 2, "courtyard"}}) {
        SCOPED_TRACE(view.Name);
        SetDown(view.X, view.Y, view.Side);
        StepFrames(1, cFrame);
        EXPECT_GT(VisibleChildren(Game().dcsolid), 20);
        EXPECT_GT(VisibleChildren(Game().shadowz), 3) << "blended objects in view";
        const std::unique_ptr<TBitmap> frame = Snapshot();
        EXPECT_EQ(PixelsThatDiffer(*frame, *OpaqueFarthestFirst()), 0);
        SavePicture(*frame, std::string("drawing-nearest-first-") + view.Name + ".png");
    }
}

TEST_F(GameDrawing, OfTwoOpaqueSurfacesAtOneDepthTheNearerObjectKeepsThePixelAsFarthestFirst)
{
    ASSERT_NO_FATAL_FAILURE(OnTheStartMap());
    // Two free sprites in one plane across the first room, turned to the player: a wall picture and, overlapping
    // it, a smaller floor picture whose centre lies farther from him.
    ShowFreeSprites({{.enabled = true, .x = 45, .y = 20, .z = 10, .name = "etex_0_0", .w = 16, .h = 16},
                     {.enabled = true, .x = 45, .y = 26, .z = 13, .name = "etex_0_1", .w = 10, .h = 10}});
    TGLPlane* const sprites[] = {fspriteobjs[cFirstSprite], fspriteobjs[cFirstSprite + 1]};
    for (const TGLPlane* sprite : sprites) {
        EXPECT_EQ(sprite->Parent(), static_cast<TGLBaseSceneObject*>(Game().dcsolid));
        EXPECT_TRUE(sprite->Visible());
    }

    const std::unique_ptr<TBitmap> frame = Snapshot();
    EXPECT_EQ(PixelsThatDiffer(*frame, *OpaqueFarthestFirst()), 0);
    SavePicture(*frame, "drawing-nearest-first-coplanar.png");
    // The two meet at one depth: with a later surface allowed to replace an equal one, the farther would win there.
    for (TGLPlane* sprite : sprites)
        sprite->Material()->GetLibMaterial()->Material()->DepthProperties()->SetDepthCompareFunction(cfLEqual);
    EXPECT_GT(PixelsThatDiffer(*frame, *Snapshot()), 0);
    for (TGLPlane* sprite : sprites) MaterialAsBefore(sprite, false);
    ShowFreeSprites({});
}

TEST_F(GameDrawing, ABlendedSpriteInFrontOfAnOpaqueSurfaceWhoseCentreIsNearerBlendsOverIt)
{
    ASSERT_NO_FATAL_FAILURE(OnTheStartMap());
    // Grass across the first room, off to the side, and a wide wall picture a little behind it whose centre lies
    // straight ahead of the player, nearer to him than the grass's.
    ShowFreeSprites({{.enabled = true, .x = 42, .y = 20, .z = 10, .name = "etex_0_0", .w = 40, .h = 20},
                     {.enabled = true, .x = 40, .y = 32, .z = 8, .name = "spr_grass", .w = 10, .h = 10}});
    TGLPlane* const grass = fspriteobjs[cFirstSprite + 1];
    ASSERT_EQ(grass->Parent(), static_cast<TGLBaseSceneObject*>(Game().shadowz));
    const std::unique_ptr<TBitmap> frame = Snapshot();
    SavePicture(*frame, "drawing-blended-after-opaque.png");

    // Sorted among the opaque objects by its centre, the grass came first: its nearly clear pixels kept the wall
    // behind them from being drawn, and showed the dark beyond it instead.
    const std::unique_ptr<TBitmap> interleaved = InTheOldOrder();
    EXPECT_GT(PixelsThatDiffer(*frame, *interleaved), 0);
    SavePicture(*interleaved, "drawing-blended-among-opaque.png");
    // Drawn after the whole level, it shows the wall through it.
    grass->MoveTo(Game().dcgameb);
    EXPECT_EQ(PixelsThatDiffer(*frame, *Snapshot()), 0);
    grass->MoveTo(Game().shadowz);
    ShowFreeSprites({});
}

TEST_F(GameDrawing, UnderTheBattlesDarkeningTheLevelIsLeftOut)
{
    ASSERT_NO_FATAL_FAILURE(OnTheStartMap());
    Game().AddToBL(0);
    for (int frame = 0; frame < 40 && !(btlmode && !rfmode); ++frame) {
        if (rfmode) PressKey(VK_RETURN);
        StepFrames(1, cFrame);
    }
    // The last request's darkening goes a frame after it.
    StepFrames(1, cFrame);
    ASSERT_TRUE(btlmode && !rfmode);
    ASSERT_FALSE(Game().reqform_dark->Visible());
    ASSERT_TRUE(Game().trbg->Visible());
    ExpectLeftOutUnseen({Game().shadowz, Game().dcgameb}, "battle-covered");
    EXPECT_TRUE(Game().dcuibg->Visible());

    // The darkening's picture lets nothing through: drawn without blending, it shows the pixels blending gave.
    TGLMaterial& darkening = *Game().trbg->Material()->GetLibMaterial()->Material();
    ASSERT_EQ(darkening.BlendingMode(), bmOpaque);
    const std::unique_ptr<TBitmap> opaque = Snapshot();
    darkening.SetBlendingMode(bmTransparency);
    EXPECT_EQ(PixelsThatDiffer(*opaque, *Snapshot()), 0);
    darkening.SetBlendingMode(bmOpaque);
}

} // namespace

// The level's scene objects made from its tables, inspected without rendering: where each object stands, which
// mesh and material it takes, and what a build does with meshes that cannot be read.
#include "UGH_main.h"

#include "MainWindowLevel.h"

#include "GLApplicationFileIO.h"
#include "GLFireFX.h"
#include "GLMaterial.h"
#include "GLObjects.h"
#include "GLShadowVolume.h"
#include "GLSkyBox.h"
#include "GLVectorFileObjects.h"
#include "RandomGenerator.h"
#include "VAVodad.h"
#include "ZODLog.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The main window over a data folder whose meshes tell each other apart by their width: m_wall.obj 1,
// m_floor.obj 2, m_door.obj 3. The level is 5 x 5 cells, walled around; the player stands on (1, 1) and sees
// 5 cells far.
class LevelBuild : public MainWindowLevel {
protected:
    // Each test starts from the base fixture's level and adds the floor and door meshes. The three
    // switches that turn off 3D doors, fire and grass are cleared so that every test builds the
    // full scene.
    void SetUp() override
    {
        MainWindowLevel::SetUp();
        Mesh("m_floor.obj", 2);
        Mesh("m_door.obj", 3);
        // The cell indices in these tests run from 0 to 4 on both axes, so this gives the 5 x 5
        // grid the fixture's comment describes.
        OpenLevel(4, 4);
        levelbusy = false;
        playerx = playery = 1;
        viewdist = 5;
        no3ddoors = nofire = nograss = false;
    }
    void TearDown() override
    {
        no3ddoors = nofire = nograss = false;
        // Removing the stream hook here means a test that counts or blocks file reads cannot
        // change how later tests load their meshes.
        SetStreamFactoryHook({});
        MainWindowLevel::TearDown();
    }

    // A one-triangle mesh as wide as width along x.
    void Mesh(const std::string& file, int width) const
    {
        // This writes a Wavefront OBJ with vertices (0,0,0), (width,0,0) and (0,1,0) and one face
        // over them, so the mesh's largest x equals width.
        folder.Write("meshes/" + file, "v 0 0 0\nv " + std::to_string(width) + " 0 0\nv 0 1 0\nf 1 2 3\n");
    }
    void NoMesh(const std::string& file) const { std::filesystem::remove(folder.path / "meshes" / file); }

    // Only the upper x extent is read. The lower one is 0 for every mesh that Mesh writes, so
    // high.X alone is the width that tells the files apart.
    static float Width(TGLFreeForm* mesh)
    {
        TVector3f low, high;
        mesh->GetExtents(low, high);
        return high.X;
    }
    static std::string MaterialOf(TGLCustomSceneObject* object) { return object->Material()->LibMaterialName(); }
    static TVector3f PositionOf(TGLBaseSceneObject* object) { return object->Position()->AsAffineVector(); }
    static TVector3f DirectionOf(TGLBaseSceneObject* object) { return object->Direction()->AsAffineVector(); }
};

// Each axis is compared as a float on its own, and the label goes with any failure so a case in a
// loop can be found.
void ExpectAt(const TVector3f& at, float x, float y, float z, const std::string& what)
{
    EXPECT_FLOAT_EQ(at.X, x) << what;
    EXPECT_FLOAT_EQ(at.Y, y) << what;
    EXPECT_FLOAT_EQ(at.Z, z) << what;
}

} // namespace

// Cells are 20 units apart. Wall and chest heights sit 10 up and the ceiling sits at 20. The wall
// at (2, 3) with offset (3, -2, 1) lands at (2·20+3, 3·20−2, 10+1) = (43, 58, 11).
TEST_F(LevelBuild, ACellsObjectsStandOnTheCellWithTheirMaterials)
{
    envindex = 2;
    lcell& wall = levelgrid[2][3];
    wall.wall = true;
    wall.floor = wall.ceil = false;
    wall.dx = 3;
    wall.dy = -2;
    wall.dz = 1;
    wall.ta = 90;
    lcell& room = levelgrid[1][1];
    room.wco = "stone";
    room.fwm = true;
    room.chest = true;
    room.cco = "vault";

    // Only these two cells are built, so every other slot of the cell tables stays as it was.
    form->BuildCell(2, 3);
    form->BuildCell(1, 1);

    TGLFreeForm* mesh = cellwalls[2][3];
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->Parent(), static_cast<TGLBaseSceneObject*>(form->shadowz));
    ExpectAt(PositionOf(mesh), 43, 58, 11, "wall with its offset");
    EXPECT_FLOAT_EQ(mesh->TurnAngle(), 90);
    EXPECT_EQ(Width(mesh), 1) << "the standard wall mesh";
    // The standard wall and floor take etex_<envindex>_0 and etex_<envindex>_1. A cell's own wco
    // and cco names override this for the wall and ceiling, as the open cell's checks below show.
    EXPECT_EQ(MaterialOf(mesh), "etex_2_0");
    EXPECT_EQ(cellfloors[2][3], nullptr) << "a wall cell has no floor";

    ASSERT_NE(cellwalls[1][1], nullptr) << "fwm builds the wall mesh on an open cell";
    EXPECT_EQ(MaterialOf(cellwalls[1][1]), "stone");
    ExpectAt(PositionOf(cellfloors[1][1]), 20, 20, 0, "floor");
    EXPECT_EQ(Width(cellfloors[1][1]), 2);
    EXPECT_EQ(MaterialOf(cellfloors[1][1]), "etex_2_1");
    ExpectAt(PositionOf(cellceils[1][1]), 20, 20, 20, "ceiling");
    EXPECT_EQ(MaterialOf(cellceils[1][1]), "vault");
    // A tolerance is used for the direction because the ceiling's downward facing comes from a
    // rotation and need not be exactly −1.
    EXPECT_NEAR(DirectionOf(cellceils[1][1]).Z, -1, 1e-6) << "the ceiling is turned to face down";
    ExpectAt(PositionOf(cellchests[1][1]), 20, 20, 10, "chest");
    EXPECT_FLOAT_EQ(cellchests[1][1]->TurnAngle(), 90);
    EXPECT_EQ(cellchests[1][1]->Width(), 20);
}

// One door cell is rebuilt for each case. The door meshes are rewritten or removed first, so each
// case sees only its own files.
TEST_F(LevelBuild, DoorsTakeTheirMeshAndMaterialByLockPassageAndThe3DSetting)
{
    struct Case {
        int32_t power;
        bool passable, ownMeshes, off3d;
        float width; // 5 open, 6 shut, 3 the flat door
        const char* material;
        bool door3d;
    };
    // Shut doors take material 3, 5 or 6 for power 0, 1 or 2, and power 3 falls back to 3. An open
    // 3D door takes material 9. Without both door files, or with 3D doors off, the flat door mesh
    // (width 3) keeps the lock's material.
    const Case cases[] = {
        {0, false, true, false, 6, "etex_0_3", true},  {1, false, true, false, 6, "etex_0_5", true},
        {2, false, true, false, 6, "etex_0_6", true},  {3, false, true, false, 6, "etex_0_3", true},
        {1, true, true, false, 5, "etex_0_9", true},   {1, true, false, false, 3, "etex_0_5", false},
        {2, false, false, false, 3, "etex_0_6", false}, {0, true, true, true, 3, "etex_0_3", false},
    };
    for (const Case& c : cases) {
        const std::string what = "power " + std::to_string(c.power) + (c.passable ? " open" : " shut") +
                                 (c.ownMeshes ? " with" : " without") + " 3D meshes" + (c.off3d ? ", 3D off" : "");
        if (c.ownMeshes) {
            Mesh("m_door_0_o.obj", 5);
            Mesh("m_door_0_c.obj", 6);
        } else {
            NoMesh("m_door_0_o.obj");
            NoMesh("m_door_0_c.obj");
        }
        no3ddoors = c.off3d;
        lcell& cell = levelgrid[2][2];
        cell.door = true;
        cell.power = c.power;
        cell.passable = c.passable;
        cell.doorface = 90;
        form->BuildCell(2, 2);
        TGLFreeForm* door = celldoors[2][2];
        ASSERT_NE(door, nullptr) << what;
        EXPECT_EQ(Width(door), c.width) << what;
        EXPECT_EQ(MaterialOf(door), c.material) << what;
        EXPECT_EQ(cell.door3d, c.door3d) << what;
        // The flat door keeps roll 0. Only the 3D door is rolled by doorface, here 90.
        EXPECT_FLOAT_EQ(door->RollAngle(), c.door3d ? 90 : 0) << what << ": only a 3D door is turned by its face";
        ExpectAt(PositionOf(door), 40, 40, 10, what);
    }

    // Chests by lock: none, silver, gold, and anything else as none.
    const std::map<int32_t, std::string> chests = {{0, "etex_0_4"}, {1, "etex_0_7"}, {2, "etex_0_8"}, {3, "etex_0_4"}};
    // The chest cell is rebuilt for each lock power. Powers 0 and 3 both give etex_0_4, so an
    // unknown power is read the same as no lock.
    for (const auto& [power, material] : chests) {
        levelgrid[3][3].chest = true;
        levelgrid[3][3].power = power;
        form->BuildCell(3, 3);
        EXPECT_EQ(MaterialOf(cellchests[3][3]), material) << power;
    }
}

// A sprite name of "0" leaves the slot empty, while an empty name still builds a plane. A cell
// marked ignored is not rebuilt, so its old sprite and floor pointers stay even though its sprite
// and floor fields now say otherwise.
TEST_F(LevelBuild, ASpriteNamedZeroIsNoneAnEmptyNameStillGetsItsPlaneAndAnIgnoredCellKeepsItsObjects)
{
    levelgrid[1][1].spritename = "0";
    levelgrid[1][2].spritename = "";
    levelgrid[1][3].spritename = "spr_table";
    for (int32_t y = 1; y <= 3; ++y) form->BuildCell(1, y);
    EXPECT_EQ(cellsprites[1][1], nullptr);
    ASSERT_NE(cellsprites[1][2], nullptr);
    ASSERT_NE(cellsprites[1][3], nullptr);
    EXPECT_EQ(MaterialOf(cellsprites[1][3]), "spr_table");
    // The sprite stands at the centre height 10 of cell (1, 3), which is (1·20, 3·20).
    ExpectAt(PositionOf(cellsprites[1][3]), 20, 60, 10, "cell sprite");

    TGLPlane* kept = cellsprites[1][3];
    TGLFreeForm* floor = cellfloors[1][3];
    levelgrid[1][3].ignored = true;
    levelgrid[1][3].spritename = "0";
    levelgrid[1][3].floor = false;
    form->BuildCell(1, 3);
    EXPECT_EQ(cellsprites[1][3], kept);
    EXPECT_EQ(cellfloors[1][3], floor);
}

// The material is chosen in order: a texture other than "0" or empty is used as given; with "0",
// the first line of meshes/<name>.red is used; with an empty .red file or an empty texture,
// tex_fs_<name> is used.
TEST_F(LevelBuild, AFreeMeshTakesItsTextureElseItsRedFileElseItsOwnMaterialName)
{
    Mesh("barrel.obj", 7);
    folder.Write("meshes/crate.red", "moss\r\n");
    folder.Write("meshes/bare.red", "");
    struct Case {
        const char* name;
        const char* texture;
        const char* material;
        float width;
    };
    // Crate and bare have no mesh file, so they take the floor mesh (width 2). Only barrel has its
    // own mesh, of width 7.
    const Case cases[] = {
        {"barrel", "bark", "bark", 7},     {"crate", "0", "moss", 2},
        {"bare", "0", "tex_fs_bare", 2},   {"barrel", "", "tex_fs_barrel", 7},
    };
    for (const Case& c : cases) {
        // The slot is reset before each case so fields from the previous case cannot carry over.
        freemeshes[4] = freemesh{};
        freemeshes[4].enabled = true;
        freemeshes[4].name = c.name;
        freemeshes[4].texture = c.texture;
        form->ModFreeMesh(4, true);
        ASSERT_NE(fmeshobjs[4], nullptr) << c.name;
        EXPECT_EQ(MaterialOf(fmeshobjs[4]), c.material) << c.name << " " << c.texture;
        EXPECT_EQ(Width(fmeshobjs[4]), c.width) << c.name << ": a mesh without its file takes the floor mesh";
    }
}

// With bhv 1 the mesh is placed at its r-coordinates and rta. With bhv 0 it goes to x, y, z and
// ta.
TEST_F(LevelBuild, AMovingMeshStandsWhereItHasMovedAStillOneAtHomeAndItsFireRidesAboveIt)
{
    freemesh& entry = freemeshes[0];
    entry.enabled = true;
    entry.name = "m_floor";
    entry.x = 100;
    entry.y = 60;
    entry.z = 4;
    entry.ta = 30;
    entry.rx = 110.5;
    entry.ry = 61;
    entry.rz = 5;
    entry.rta = 45;
    // The scale is divided by 100: (50, 100, 200) becomes (0.5, 1, 2).
    entry.sx = 50;
    entry.sy = 100;
    entry.sz = 200;
    entry.fire = true;
    entry.fdz = 3;

    entry.bhv = 1;
    form->ModFreeMesh(0, true);
    TGLFreeForm* mesh = fmeshobjs[0];
    ASSERT_NE(mesh, nullptr);
    ExpectAt(PositionOf(mesh), 110.5f, 61, 5, "moving");
    EXPECT_FLOAT_EQ(mesh->TurnAngle(), 45);
    ExpectAt(mesh->Scale()->AsAffineVector(), 0.5f, 1, 2, "scale");
    TGLSphere* fire = fmeshfireobjs[0];
    ASSERT_NE(fire, nullptr);
    EXPECT_EQ(fire->Parent(), static_cast<TGLBaseSceneObject*>(form->dcgameb));
    // The fire sits fdz above the mesh's height, 5 + 3 = 8. It is parented to dcgameb rather than
    // to the mesh.
    ExpectAt(PositionOf(fire), 110.5f, 61, 8, "fire");
    EXPECT_FLOAT_EQ(fire->Radius(), 0.1f);
    ASSERT_EQ(fire->Effects()->Count(), 1);
    EXPECT_NE(dynamic_cast<TGLBFireFX*>(fire->Effects()->Items(0)), nullptr);

    entry.bhv = 0;
    // The second argument is false here. The checks show this moves the existing object and adds
    // no fire effect, so it can be used to place a mesh again.
    form->ModFreeMesh(0, false);
    EXPECT_EQ(fmeshobjs[0], mesh) << "placing keeps the object";
    ExpectAt(PositionOf(mesh), 100, 60, 4, "still");
    EXPECT_FLOAT_EQ(mesh->TurnAngle(), 30);
    EXPECT_EQ(fire->Effects()->Count(), 1) << "placing the mesh again lights no second fire";

    // With nofire set, a rebuild leaves the fire sphere with no effect.
    nofire = true;
    form->ModFreeMesh(0, true);
    EXPECT_EQ(fmeshfireobjs[0]->Effects()->Count(), 0);
}

// The hook only counts m_wall.obj reads and returns nullptr for every file. A 5 x 5 walled level
// has 25 − 9 = 16 border walls, so one read shows the mesh is read once and shared by all of them.
TEST_F(LevelBuild, ABuildReadsEachMeshFileOnceClearsLevelbusyAndBuildsTheSlotsAndTheSkyBox)
{
    int wallReads = 0;
    SetStreamFactoryHook([&wallReads](const std::string& fileName, uint16_t) -> std::unique_ptr<TStream> {
        if (fileName.ends_with("m_wall.obj")) ++wallReads;
        return nullptr;
    });
    skyboxno = 2;
    freesprites[7].enabled = true;
    freesprites[7].name = "spr_table";
    freesprites[7].x = 30;
    freesprites[7].w = 8;

    form->BuildLevel();

    EXPECT_FALSE(levelbusy);
    EXPECT_EQ(wallReads, 1) << "16 border walls from one read";
    int walls = 0;
    for (int32_t x = 0; x <= 4; ++x)
        for (int32_t y = 0; y <= 4; ++y) walls += cellwalls[x][y] != nullptr;
    EXPECT_EQ(walls, 16);
    EXPECT_NE(cellfloors[2][2], nullptr);
    // Slots 0 through 200 are filled for free sprites, fires and wanderers, even where nothing is
    // enabled. Only enabled entries are shown.
    for (int32_t i = 0; i <= 200; ++i) {
        ASSERT_NE(fspriteobjs[i], nullptr) << i;
        ASSERT_NE(fmeshfireobjs[i], nullptr) << i;
        ASSERT_NE(wandererobjs[i], nullptr) << i;
    }
    EXPECT_TRUE(fspriteobjs[7]->Visible());
    EXPECT_FALSE(fspriteobjs[8]->Visible());
    EXPECT_EQ(MaterialOf(fspriteobjs[7]), "spr_table");
    EXPECT_EQ(fspriteobjs[7]->Width(), 8);
    // Skybox faces are named sb_<skyboxno>_<face>.
    EXPECT_EQ(form->GLSkyBox1->MatName(sbfTop), "sb_2_top");
    EXPECT_EQ(form->GLSkyBox1->MatName(sbfClouds), "sb_2_clouds");
}

// A wall mesh that cannot be read falls back to m_wall.obj and is logged. Once m_wall.obj is gone
// too, each wall is left out and logged, while the other objects and the clearing of levelbusy
// still happen.
TEST_F(LevelBuild, AMeshThatCannotBeReadTakesTheFallbackElseTheObjectIsLeftOutAndLogged)
{
    folder.Write("meshes/broken.3ds", "not a mesh at all");
    levelgrid[2][2].fwm = true;
    levelgrid[2][2].wmo = "broken";
    TGLLogCapture log;
    form->BuildCell(2, 2);
    ASSERT_NE(cellwalls[2][2], nullptr);
    EXPECT_EQ(Width(cellwalls[2][2]), 1);
    EXPECT_TRUE(log.Contains("broken.3ds cannot be read"));

    NoMesh("m_wall.obj");
    form->BuildLevel();
    EXPECT_FALSE(levelbusy);
    EXPECT_EQ(cellwalls[2][2], nullptr);
    EXPECT_EQ(cellwalls[0][0], nullptr);
    EXPECT_NE(cellfloors[2][2], nullptr) << "the rest of the level stands";
    EXPECT_TRUE(log.Contains("The wall of (0, 0) is left out"));
}

TEST_F(LevelBuild, GrassIsHeldToItsSlotsAndAWandererOutsideTheLevelIsDisabled)
{
    lcell& meadow = levelgrid[2][2];
    meadow.grass = true;
    meadow.gtp = "grass";
    // The density is 150, but only slots 0 to 100 are checked. Each blade is square, 1 to 9 units
    // wide, within 9 units of the cell centre (40, 40), and stands on the floor at half its
    // height.
    meadow.dens = 150;
    SetRandSeed(7);
    form->BuildCell(2, 2);
    for (int32_t k = 0; k <= 100; ++k) {
        TGLSprite* blade = cellgrass[2][2][k];
        ASSERT_NE(blade, nullptr) << k;
        const TVector3f at = PositionOf(blade);
        ASSERT_TRUE(blade->Width() >= 1 && blade->Width() <= 9 && blade->Height() == blade->Width()) << k;
        ASSERT_TRUE(at.X >= 31 && at.X <= 49 && at.Y >= 31 && at.Y <= 49) << k;
        ASSERT_FLOAT_EQ(at.Z, blade->Height() / 2) << k;
    }
    nograss = true;
    form->BuildCell(2, 2);
    EXPECT_EQ(cellgrass[2][2][0], nullptr);

    // A wanderer stands on its cell at the cell's plz height: (3, 1) gives (60, 20, 12).
    levelgrid[3][1].plz = 12;
    wanderers[0] = wanderer{3, 1, 2, 1, true, ""};
    wanderers[1] = wanderer{5, 1, 2, 1, true, ""};
    // Both wanderers beyond the grid are disabled, and the object of the second is hidden as well.
    wanderers[2] = wanderer{-1, 200, 2, 1, true, ""};
    for (int32_t i = 0; i <= 2; ++i) form->ModWanderer(i);
    EXPECT_TRUE(wanderers[0].enabled);
    ExpectAt(PositionOf(wandererobjs[0]), 60, 20, 12, "wanderer");
    EXPECT_EQ(MaterialOf(wandererobjs[0]), "mon_2_d");
    EXPECT_FALSE(wanderers[1].enabled) << "x beyond mapmaxx";
    EXPECT_FALSE(wanderers[2].enabled);
    EXPECT_FALSE(wandererobjs[2]->Visible());
}

// What a cell shows comes back the same when the level is built again, as after a saved game is loaded: the grass
// stands where the cell's own draws put it, whatever the program's sequence is, and leaves that sequence alone;
// an attribute altar draws its gift once and keeps it in the level.
TEST_F(LevelBuild, GrassAndAnAltarsGiftAreTheSameAtEveryBuild)
{
    // Both cells get the same grass settings, so any difference between their blades can only come
    // from the cell itself.
    const auto placeGrass = [](int32_t x, int32_t y) {
        lcell& meadow = levelgrid[x][y];
        meadow.grass = true;
        meadow.gtp = "grass";
        meadow.dens = 6;
    };
    // Blade positions are taken relative to the cell's corner, so blades from different cells can
    // be compared directly.
    const auto blades = [](int32_t x, int32_t y) {
        std::vector<std::array<float, 3>> found;
        for (int32_t k = 0; k < 6; ++k) {
            const TVector3f at = PositionOf(cellgrass[x][y][k]);
            found.push_back({at.X - 20 * x, at.Y - 20 * y, cellgrass[x][y][k]->Width()});
        }
        return found;
    };
    placeGrass(2, 2);
    placeGrass(3, 2);
    SetRandSeed(7);
    form->BuildCell(2, 2);
    // An unchanged seed shows the grass draws its numbers without using the program's shared
    // random sequence.
    EXPECT_EQ(RandSeed(), 7u) << "the grass draws its own numbers";
    const auto first = blades(2, 2);
    SetRandSeed(90210);
    form->BuildLevel();
    EXPECT_EQ(blades(2, 2), first) << "built again after other draws";
    form->BuildCell(3, 2);
    EXPECT_NE(blades(3, 2), first) << "each cell has its own";

    lcell& altar = levelgrid[1][2];
    altar.trap = true;
    altar.traptype = 4;
    altar.chestno = 0;
    form->BuildCell(1, 2);
    const int32_t gift = altar.chestno;
    ASSERT_TRUE(gift >= 1 && gift <= 4) << gift;
    // Whatever the seed, a rebuild keeps the gift that was already stored in chestno and does not
    // draw a new one.
    for (const uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
        SetRandSeed(seed);
        form->BuildCell(1, 2);
        EXPECT_EQ(altar.chestno, gift);
    }
}

TEST_F(LevelBuild, SpritesTurnToFaceThePlayerAndAFixedOneKeepsItsOwnFacing)
{
    levelgrid[2][2].spritename = "spr_table";
    form->BuildCell(2, 2);
    // The first stands in the player's own cell, hidden there: it faces him all the same, to show turned right once
    // he steps off.
    freesprites[0] = freesprite{true, false, 20, 20, 10, "a", 5, 5, 0, 0};
    freesprites[1] = freesprite{true, true, 10, 10, 10, "b", 5, 5, 1, 0};
    form->ModFreeSprite(0);
    form->ModFreeSprite(1);
    // Each sprite is turned to face back along the view, so looking toward +y gives a direction of
    // (0, −1, 0) while the up vector stays on z.
    lookside = 3; // looking toward +y
    form->orientallsprites();
    ExpectAt(DirectionOf(cellsprites[2][2]), 0, -1, 0, "cell sprite");
    ExpectAt(cellsprites[2][2]->Up()->AsAffineVector(), 0, 0, 1, "cell sprite upright");
    ASSERT_FALSE(fspriteobjs[0]->Visible()) << "in the player's cell";
    ExpectAt(DirectionOf(fspriteobjs[0]), 0, -1, 0, "free sprite");
    ExpectAt(DirectionOf(fspriteobjs[1]), 1, 0, 0, "fixed free sprite");
    // This checks the value GetLast gives with free sprites 0 and 1 enabled. Its result for
    // argument 0 is shown by the next line's message.
    EXPECT_EQ(form->GetLast(1), 1);
    EXPECT_EQ(form->GetLast(0), 0) << "no free mesh is enabled";
}

// ClearLevel must turn off the scene lights that ProcessLights switched on.
TEST_F(LevelBuild, ClearingTheLevelPutsOutTheSceneLights)
{
    levellights[0].shining = true;
    form->ProcessLights();
    ASSERT_TRUE(form->scenelights[0]->Shining());
    form->ClearLevel();
    EXPECT_FALSE(form->scenelights[0]->Shining());
}

// Materials and the material library without OpenGL: names, links and their cycles, notifications reaching a
// material's users, texture matrices, texture paths, and the archive.
#include "GLMaterial.h"

#include "FileUtils.h"
#include "GLApplicationFileIO.h"
#include "GLColor.h"
#include "GLCoordinates.h"
#include "GLPersistentClasses.h"
#include "GLVectorGeometryMatrices.h"
#include "StringLists.h"
#include "TextureTestUtils.h"
#include "ZODLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

namespace {

// An owner that counts what its material tells it.
class TRecordingOwner : public TPersistent, public IGLTextureNotifyAble {
public:
    // Each override only counts calls, so a test can zero the counters and then read how many
    // change and texture-map notices arrived.
    void NotifyChange(TObject*) override { ++Changes; }
    void NotifyTexMapChange(TObject*) override { ++TexMapChanges; }
    int Changes = 0;
    int TexMapChanges = 0;
};

TEST(GLMaterialLibrary, NamesAreUniqueHashedAndCaseSensitive)
{
    // The empty name hashes to 0, and a 40-character name gives a negative key, so keys are
    // signed.
    EXPECT_EQ(ComputeNameHashKey(""), 0);
    EXPECT_EQ(ComputeNameHashKey("AB"), 204);
    EXPECT_EQ(ComputeNameHashKey("LibMaterial"), 202226);
    EXPECT_EQ(ComputeNameHashKey("ui_bg"), 3551);
    EXPECT_EQ(ComputeNameHashKey(std::string(40, 'a')), -97);

    TGLMaterialLibrary lib(nullptr);
    TGLLibMaterial* a = lib.Materials()->Add();
    TGLLibMaterial* b = lib.Materials()->Add();
    TGLLibMaterial* c = lib.Materials()->Add();
    // New materials get the default name, then that name followed by the lowest free number, 1 and
    // then 2.
    EXPECT_EQ(a->Name(), "LibMaterial");
    EXPECT_EQ(b->Name(), "LibMaterial1");
    EXPECT_EQ(c->Name(), "LibMaterial2");
    c->SetName("LibMaterial"); // its own name counts as taken
    EXPECT_EQ(c->Name(), "LibMaterial3");

    a->SetName("Stone");
    EXPECT_EQ(lib.LibMaterialByName("Stone"), a);
    // Lookup by name is case-sensitive: stone finds nothing.
    EXPECT_EQ(lib.LibMaterialByName("stone"), nullptr);
    EXPECT_EQ(lib.Materials()->GetNameOfLibMaterial(b), "LibMaterial1");

    // An empty name gives null without an error, while an unknown name throws ETexture with the
    // message below.
    EXPECT_EQ(lib.TextureByName(""), nullptr);
    EXPECT_EQ(lib.TextureByName("Stone"), a->Material()->Texture());
    EXPECT_EQ(MessageOf<ETexture>([&] { lib.TextureByName("Wood"); }),
              "Error: Material \"Wood\" not found in current Material Library!");

    TStringList names;
    // Names are listed in material order, each with its material as the attached object.
    lib.SetNamesToTStrings(&names);
    ASSERT_EQ(names.Count(), 3);
    EXPECT_EQ(names.Strings(0), "Stone");
    EXPECT_EQ(names.Objects(2), c);
}

TEST(GLMaterialLibrary, LinksResolveLateAndDieWithTheLibraryMaterial)
{
    TGLMaterialLibrary lib(nullptr);
    TGLLibMaterial* wall = lib.Materials()->Add();
    wall->SetName("wall");
    TRecordingOwner owner;
    TGLMaterial material(&owner);
    material.SetLibMaterialName("wall"); // no library yet: kept without a link
    EXPECT_FALSE(material.MaterialIsLinkedToLib());
    // Setting the library afterwards resolves the name kept earlier, links the material and
    // registers it as a user.
    material.SetMaterialLibrary(&lib);
    EXPECT_EQ(material.GetLibMaterial(), wall);
    EXPECT_EQ(material.GetActualPrimaryMaterial(), wall->Material());
    EXPECT_TRUE(wall->IsUsed());

    // A change to the library material's image climbs to the user's owner.
    owner.Changes = owner.TexMapChanges = 0;
    wall->Material()->Texture()->Image()->Invalidate();
    EXPECT_GE(owner.Changes, 1);
    wall->Material()->Texture()->SetEnabled(true);
    // Enabling the texture sends exactly one texture-map notice up to the owner.
    EXPECT_EQ(owner.TexMapChanges, 1);

    // Registering a material that is already a user trips the assertion.
    EXPECT_EQ(MessageOf<EAssertionFailed>([&] { wall->RegisterUser(static_cast<TGLUpdateAbleObject*>(&material)); }),
              "Assertion failure (VAVodad\\Source\\GLMaterial, line 2024)");

    // Deleting the library material unlinks its users: their library and their name are cleared.
    lib.Materials()->Delete(0);
    EXPECT_FALSE(material.MaterialIsLinkedToLib());
    EXPECT_EQ(material.MaterialLibrary(), nullptr);
    EXPECT_EQ(material.LibMaterialName(), "");
}

TEST(GLMaterialLibrary, UsersThatLeaveAndComeBackAreToldOnceEach)
{
    TGLMaterialLibrary lib(nullptr);
    TGLLibMaterial* wall = lib.Materials()->Add();
    wall->SetName("wall");
    std::vector<std::unique_ptr<TRecordingOwner>> owners;
    std::vector<std::unique_ptr<TGLMaterial>> materials;
    for (int i = 0; i < 8; ++i) {
        owners.push_back(std::make_unique<TRecordingOwner>());
        materials.push_back(std::make_unique<TGLMaterial>(owners.back().get()));
        materials.back()->SetMaterialLibrary(&lib);
        materials.back()->SetLibMaterialName("wall");
    }
    // The six oldest leave (more than half the list: it closes up at the next registration), the second comes back.
    for (int i = 0; i < 6; ++i) materials[i]->SetLibMaterialName("");
    materials[1]->SetLibMaterialName("wall");
    for (int i = 0; i < 8; ++i) owners[i]->Changes = 0;
    wall->NotifyUsers();
    std::vector<int> told;
    for (int i = 0; i < 8; ++i) told.push_back(owners[i]->Changes);
    // Users 0 and 2 to 5 left and hear nothing; user 1 rejoined and users 6 and 7 never left, and
    // each is told once, although the list was closed up when user 1 registered again.
    EXPECT_EQ(told, (std::vector<int>{0, 1, 0, 0, 0, 0, 1, 1}));
    // Every user leaves, those moved by the closing up too.
    for (auto& material : materials) material->SetLibMaterialName("");
    EXPECT_FALSE(wall->IsUsed());
}

TEST(GLMaterialLibrary, CyclicLinksAreRefusedAndCut)
{
    TGLMaterialLibrary lib(nullptr);
    TGLLibMaterial* l1 = lib.Materials()->Add();
    l1->SetName("L1");
    TGLLibMaterial* l2 = lib.Materials()->Add();
    l2->SetName("L2");
    l1->Material()->SetMaterialLibrary(&lib);
    l2->Material()->SetMaterialLibrary(&lib);
    l1->Material()->SetLibMaterialName("L2");
    {
        TGLLogCapture log;
        // L1 already links to L2, so linking L2 to L1 would close a loop: the link is refused and
        // logged.
        l2->Material()->SetLibMaterialName("L1");
        EXPECT_TRUE(log.Contains("Cyclic reference detected in material \"L1\""));
    }
    // The refused name is not kept.
    EXPECT_EQ(l2->Material()->LibMaterialName(), "");
    EXPECT_FALSE(l2->Material()->MaterialIsLinkedToLib());

    // A chain of 16 library materials ends in time; one of 17 runs on past the limit.
    std::vector<TGLLibMaterial*> chain;
    for (int i = 1; i <= 17; ++i) {
        chain.push_back(lib.Materials()->Add());
        chain.back()->SetName("C" + std::to_string(i));
        chain.back()->Material()->SetMaterialLibrary(&lib);
    }
    // C1 links to C2, C2 to C3 and so on up to C17, which links nowhere.
    for (int i = 1; i < 17; ++i) chain[i - 1]->Material()->SetLibMaterialName("C" + std::to_string(i + 1));
    TGLMaterial head(nullptr);
    head.SetMaterialLibrary(&lib);
    {
        TGLLogCapture log;
        // From C2 the walk meets 16 library materials, C2 to C17, and ends without an error.
        head.SetLibMaterialName("C2");
        EXPECT_FALSE(log.Contains("Cyclic"));
        head.SetLibMaterialName("C1");
        EXPECT_TRUE(log.Contains("Cyclic reference detected in material \"C1\""));
        // From C1 the walk meets 17, past the limit, and is reported as cyclic although there is
        // no loop; the earlier name C2 is kept.
        EXPECT_EQ(head.LibMaterialName(), "C2");
    }

    // Links made without the check: the recursion is cut with the same error.
    l2->Material()->QuickAssignMaterial(&lib, l1);
    l2->Material()->SetBlendingMode(bmTransparency);
    TGLLogCapture log;
    // Blended follows the links; the loop is cut with the same log message and the answer is
    // false.
    EXPECT_FALSE(l1->Blended());
    EXPECT_TRUE(log.Contains("Cyclic reference detected in material"));
}

TEST(GLMaterialLibrary, TextureMatrixFollowsOffsetScaleAndRotation)
{
    TGLMaterialLibrary lib(nullptr);
    TGLLibMaterial* m = lib.Materials()->Add();
    EXPECT_TRUE(m->TextureMatrixIsIdentity());
    m->SetTextureRotate(90);
    EXPECT_FALSE(m->TextureMatrixIsIdentity());
    TVector4f turned;
    // A 90-degree turn takes (1, 0) onto the Y axis; the test fixes the length of the result, not
    // its sign.
    HmgTransform(TVector4f{{{1, 0, 0, 1}}}, m->TextureMatrix(), turned);
    EXPECT_NEAR(turned.X, 0, 1e-6);
    EXPECT_NEAR(std::fabs(turned.Y), 1, 1e-6);

    m->SetTextureRotate(0);
    TGLCoordinates3 offset(nullptr, TVector4f{{{0.5f, 0.25f, 0, 0}}}, CsPoint);
    m->SetTextureOffset(&offset);
    // With the rotation back at 0, the offset alone moves the origin to (0.5, 0.25).
    HmgTransform(TVector4f{{{0, 0, 0, 1}}}, m->TextureMatrix(), turned);
    EXPECT_FLOAT_EQ(turned.X, 0.5f);
    EXPECT_FLOAT_EQ(turned.Y, 0.25f);

    m->SetTextureMatrix(IdentityHmgMatrix);
    EXPECT_TRUE(m->TextureMatrixIsIdentity());
    // Setting the matrix directly leaves it identity here and turns TextureOverride on.
    EXPECT_TRUE(m->TextureOverride());
}

TEST(GLMaterialLibrary, TexturePathsResolveRelativeNamesInOrder)
{
    TempFolder folder;
    const std::string second = folder / "b";
    ASSERT_TRUE(ForceDirectories(second));
    {
        // Creates an empty stone.tga in folder b only; folder a is not created here.
        TFileStream(second + "/stone.tga", fmCreate);
    }
    TGLMaterialLibrary lib(nullptr);
    lib.SetTexturePaths(" " + folder / "a" + " ;; " + second + ";");
    // Blanks are trimmed and empty entries dropped, so the string gives two paths; a counts
    // although nothing created it.
    ASSERT_EQ(lib.TexturePathList()->Count(), 2);
    TGLLibMaterial* m = lib.Materials()->Add();
    std::vector<std::string> asked;
    lib.OnTextureNeeded = [&](TObject* Sender, std::string& name) {
        EXPECT_EQ(Sender, &lib);
        asked.push_back(name);
    };
    std::string name = "stone.tga";
    m->ResolveTextureFileName(nullptr, name);
    // The relative name is tried against each path in order; only b holds the file, so the name
    // gains b's path.
    EXPECT_EQ(name, second + "/stone.tga");
    for (std::string fixed : {"c:\\stone.tga", "\\stone.tga", "missing.tga"}) {
        std::string resolved = fixed;
        m->ResolveTextureFileName(nullptr, resolved);
        // A drive path, a root path and a name found in no folder are all left as they are.
        EXPECT_EQ(resolved, fixed);
    }
    // OnTextureNeeded is raised for every resolve, the successful one too: 1 + 3 = 4.
    EXPECT_EQ(asked.size(), 4u);
}

TEST(GLMaterialSettings, KeepTheirRanges)
{
    TGLDepthProperties depth(nullptr);
    depth.SetZNear(1.5f);
    depth.SetZFar(-2);
    // Depth values are kept within 0 to 1: 1.5 becomes 1 and -2 becomes 0.
    EXPECT_EQ(depth.ZNear(), 1);
    EXPECT_EQ(depth.ZFar(), 0);

    TGLBlendingParameters blending(nullptr);
    blending.SetAlphaBlendFuncSFactor(bfOne); // ignored without separate functions
    // Without separate functions the alpha factor follows the colour factor, so the bfOne set just
    // before is not stored.
    EXPECT_EQ(blending.AlphaBlendFuncSFactor(), bfSrcAlpha);
    blending.SetBlendFuncSFactor(bfDstColor);
    EXPECT_EQ(blending.AlphaBlendFuncSFactor(), bfDstColor);
    blending.SetSeparateBlendFunc(true);
    blending.SetAlphaBlendFuncDFactor(bfZero);
    blending.SetSeparateBlendFunc(false);
    // Once separate functions are off, the alpha D factor reads bfOneMinusSrcAlpha again, not the
    // bfZero set while they were on.
    EXPECT_EQ(blending.AlphaBlendFuncDFactor(), bfOneMinusSrcAlpha);

    TGLMaterial material(nullptr);
    material.FrontProperties()->SetShininess(500);
    // Shininess is capped at 128.
    EXPECT_EQ(material.FrontProperties()->Shininess(), 128);
    for (TBlendingMode mode : {bmOpaque, bmAlphaTest50, bmAlphaTest100, bmCustom, bmTransparency, bmAdditive,
                               bmModulate}) {
        material.SetBlendingMode(mode);
        // Only transparency, additive and modulate count as blended; the alpha tests and custom do
        // not.
        EXPECT_EQ(material.Blended(), mode == bmTransparency || mode == bmAdditive || mode == bmModulate) << mode;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Archive

std::string SaveToBytes(TGLMaterialLibrary& lib)
{
    // Writes the library into an in-memory stream and returns its bytes, so archives can be
    // compared as strings.
    TStringStream stream;
    lib.SaveToStream(stream);
    return stream.DataString();
}

void LoadFromBytes(TGLMaterialLibrary& lib, const std::string& bytes)
{
    TStringStream stream(bytes);
    lib.LoadFromStream(stream);
}

// A library of three kinds of material: a picture with changed texture settings, a plain one with custom
// blending, and one with a texture list.
void FillLibrary(TGLMaterialLibrary& lib)
{
    // A 4 x 2 bitmap in two colours, the picture for pic and for the first texture item in listed.
    auto picture = MakeBitmap(4, 2, 0x336699, 0xFF0000);
    TGLLibMaterial* pic = lib.AddTextureMaterial("pic", picture.get());
    TGLTexture* t = pic->Material()->Texture();
    t->SetMagFilter(maNearest);
    t->SetTextureMode(tmReplace);
    t->SetImageAlpha(tiaOpaque);
    t->SetImageGamma(1.5f);
    t->SetTextureWrap(twSeparate);
    t->SetTextureWrapT(twMirrorRepeat);
    t->EnvColor()->SetColor(0.1f, 0.2f, 0.3f, 0.4f);
    t->MappingTCoordinates()->SetVector(0, 2, 0, 1);
    TGLMaterial* m = pic->Material();
    m->FrontProperties()->Diffuse()->SetColor(1, 0.5f, 0.25f, 0.75f);
    m->FrontProperties()->SetShininess(40);
    m->BackProperties()->Emission()->SetColor(0.5f, 0, 0, 1);
    m->SetPolygonMode(pmLines);
    m->SetBlendingMode(bmAlphaTest50);
    m->SetFaceCulling(fcNoCull);
    m->SetMaterialOptions({moNoLighting});
    TGLCoordinates3 offset(nullptr, TVector4f{{{0.5f, 0.25f, 0, 1}}}, CsPoint);
    pic->SetTextureOffset(&offset);
    pic->SetTextureRotate(30);
    // Texture2Name refers to plain only by name; plain is added further down.
    pic->SetTexture2Name("plain");

    TGLLibMaterial* plain = lib.Materials()->Add();
    plain->SetName("plain");
    plain->Material()->SetBlendingMode(bmCustom);
    TGLBlendingParameters* params = plain->Material()->BlendingParams();
    params->SetUseAlphaFunc(true);
    params->SetAlphaFuncRef(0.25f);
    params->SetAlphaFunctType(cfLess);
    params->SetBlendFuncSFactor(bfOne);
    params->SetBlendFuncDFactor(bfOneMinusSrcColor);

    TGLLibMaterial* listed = lib.Materials()->Add();
    listed->SetName("listed");
    // The texture list gets one item with a picture, index 2 and a scale, and one empty item, so
    // both kinds of item go into the archive.
    TGLTextureExItem* item = listed->Material()->TextureEx()->Add();
    item->Texture()->Image()->Assign(picture.get());
    item->Texture()->SetEnabled(true);
    item->SetTextureIndex(2);
    TGLCoordinates3 scale(nullptr, TVector4f{{{2, 3, 1, 1}}}, CsPoint);
    item->SetTextureScale(&scale);
    listed->Material()->TextureEx()->Add(); // no picture
}

TEST(GLMaterialLibraryArchive, RoundTripsEveryField)
{
    TGLMaterialLibrary lib(nullptr);
    FillLibrary(lib);
    const std::string bytes = SaveToBytes(lib);
    EXPECT_EQ(uint8_t(bytes[0]), 2); // the version as a one-byte integer: 4
    EXPECT_EQ(uint8_t(bytes[1]), 4);

    TGLMaterialLibrary copy(nullptr);
    // Loading replaces existing materials: gone is dropped and exactly the three archived ones
    // remain.
    copy.Materials()->Add()->SetName("gone");
    LoadFromBytes(copy, bytes);
    ASSERT_EQ(copy.Materials()->Count(), 3);
    EXPECT_EQ(copy.LibMaterialByName("gone"), nullptr);
    // Written again, the copy gives the same bytes: every field came back.
    EXPECT_EQ(SaveToBytes(copy), bytes);

    TGLLibMaterial* pic = copy.LibMaterialByName("pic");
    ASSERT_NE(pic, nullptr);
    TGLTexture* t = pic->Material()->Texture();
    // The texture comes back enabled with its 4-pixel-wide picture, so the image data is in the
    // archive, not just the settings.
    EXPECT_TRUE(t->Enabled());
    EXPECT_EQ(t->MagFilter(), maNearest);
    EXPECT_EQ(t->TextureWrapT(), twMirrorRepeat);
    EXPECT_EQ(t->Image()->Width(), 4);
    EXPECT_FLOAT_EQ(pic->Material()->FrontProperties()->Diffuse()->Alpha(), 0.75f);
    EXPECT_EQ(pic->Material()->MaterialOptions(), TMaterialOptions{moNoLighting});
    EXPECT_FALSE(pic->TextureMatrixIsIdentity()); // offset and rotation reach the matrix
    EXPECT_FLOAT_EQ(pic->TextureRotate(), 30);
    EXPECT_EQ(pic->Texture2Name(), "plain");
    TGLBlendingParameters* params = copy.LibMaterialByName("plain")->Material()->BlendingParams();
    EXPECT_EQ(params->BlendFuncDFactor(), bfOneMinusSrcColor);
    EXPECT_FLOAT_EQ(params->AlphaFuncRef(), 0.25f);
    TGLTextureEx* list = copy.LibMaterialByName("listed")->Material()->TextureEx();
    ASSERT_EQ(list->Count(), 2);
    EXPECT_EQ(list->Items(0)->TextureIndex(), 2);
    EXPECT_TRUE(list->Items(0)->Texture()->Enabled());
    // The 2, 3, 1 scale makes the item's matrix non-identity.
    EXPECT_FALSE(list->Items(0)->TextureMatrixIsIdentity());
}

TEST(GLMaterialLibraryArchive, AddingUpdatesMaterialsOfTheSameName)
{
    TGLMaterialLibrary lib(nullptr);
    FillLibrary(lib);
    const std::string bytes = SaveToBytes(lib);
    TGLMaterialLibrary target(nullptr);
    TGLLibMaterial* plain = target.Materials()->Add();
    plain->SetName("plain");
    target.Materials()->Add()->SetName("mine");
    TStringStream stream(bytes);
    // Adding keeps the library's own materials: plain is updated in place and keeps its pointer,
    // mine stays, and pic and listed are added, 4 in all.
    target.AddMaterialsFromStream(stream);
    EXPECT_EQ(target.Materials()->Count(), 4);
    EXPECT_EQ(target.LibMaterialByName("plain"), plain);
    EXPECT_EQ(plain->Material()->BlendingMode(), bmCustom);
}

TEST(GLMaterialLibraryArchive, ReadsOlderVersions)
{
    auto front = [](TVirtualWriter& w) {
        const float ambient[3] = {0.1f, 0.2f, 0.3f}, diffuse[4] = {0.4f, 0.5f, 0.6f, 0.7f};
        const float emission[3] = {0, 0, 0}, specular[3] = {1, 1, 1};
        // A face is 13 floats, 52 bytes: 3 ambient, 4 diffuse, 3 emission and 3 specular.
        w.Write(ambient, 12);
        w.Write(diffuse, 16);
        w.Write(emission, 12);
        w.Write(specular, 12);
    };
    TStringStream v0;
    {
        TBinaryWriter w(&v0);
        // The first integer is the archive version, here 0, as the version 5 stream further down
        // shows.
        w.WriteInteger(0);
        w.WriteInteger(1);
        w.WriteString("old");
        w.WriteBoolean(false);
        front(w);
    }
    TGLMaterialLibrary lib(nullptr);
    LoadFromBytes(lib, v0.DataString());
    ASSERT_EQ(lib.Materials()->Count(), 1);
    // The diffuse alpha comes from the fourth diffuse float, 0.7.
    EXPECT_FLOAT_EQ(lib.LibMaterialByName("old")->Material()->FrontProperties()->Diffuse()->Alpha(), 0.7f);

    TStringStream v1;
    {
        TBinaryWriter w(&v1);
        w.WriteInteger(1);
        w.WriteInteger(1);
        w.WriteString("one");
        w.WriteBoolean(false);
        front(w);
        const uint8_t shininess = 12;
        // Shininess is a single byte in this version.
        w.Write(&shininess, 1);
        w.WriteInteger(pmPoints);
        front(w);
        w.Write(&shininess, 1);
        w.WriteInteger(pmPoints);
        w.WriteInteger(bmAdditive);
        w.WriteInteger(3); // a longer options block keeps its first byte
        // Only the first of these three bytes counts; the 0xFF bytes after it are skipped and
        // leave the options unchanged.
        const uint8_t options[3] = {2, 0xFF, 0xFF};
        w.Write(options, 3);
        const float offset[3] = {1, 0, 0}, scale[3] = {1, 1, 1};
        // The offset 1, 0, 0 with unit scale is what makes the texture matrix non-identity.
        w.Write(offset, 12);
        w.Write(scale, 12);
        w.WriteString("two");
    }
    LoadFromBytes(lib, v1.DataString());
    TGLLibMaterial* one = lib.LibMaterialByName("one");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->Material()->FrontProperties()->Shininess(), 12);
    EXPECT_EQ(one->Material()->PolygonMode(), pmPoints);
    EXPECT_EQ(one->Material()->BlendingMode(), bmAdditive);
    EXPECT_EQ(one->Material()->MaterialOptions(), TMaterialOptions{moNoLighting});
    EXPECT_EQ(one->Texture2Name(), "two");
    EXPECT_FALSE(one->TextureMatrixIsIdentity());
}

TEST(GLMaterialLibraryArchive, RefusesUnknownVersionsAndBrokenInput)
{
    TGLMaterialLibrary lib(nullptr);
    TStringStream v5;
    {
        TBinaryWriter w(&v5);
        w.WriteInteger(5);
        w.WriteInteger(0);
    }
    // An unknown version is refused with a message that names it.
    EXPECT_EQ(MessageOf<EFilerException>([&] { LoadFromBytes(lib, v5.DataString()); }),
              "TGLMaterialLibrary : unknown archive version 5");

    FillLibrary(lib);
    const std::string bytes = SaveToBytes(lib);
    // Every archive cut short raises an error with a message; none is read as complete.
    for (size_t size = 0; size < bytes.size(); ++size) {
        TGLMaterialLibrary target(nullptr);
        EXPECT_THROW(LoadFromBytes(target, bytes.substr(0, size)), Exception) << size;
    }

    // Values out of range are refused, not stored.
    std::string bad = bytes;
    const std::string plainRecord = std::string("p\0l\0a\0i\0n\0", 10);
    // The 13 in each product is the float count of one face as the front helper writes it, 52
    // bytes.
    const size_t at = bad.rfind(plainRecord) + plainRecord.size() + 1 /* no picture */ + 4 * 13 + 1 + 2 + 4 * 13 +
                      1 + 2; // front face, polygon mode, back face, polygon mode again: the blending mode
    ASSERT_EQ(uint8_t(bad[at]), 2);
    // Overwrites the byte after the checked one, the blending mode's value, with 7, which the
    // loader rejects.
    bad[at + 1] = 7;
    EXPECT_EQ(MessageOf<EFilerException>([&] { LoadFromBytes(lib, bad); }),
              "TGLMaterialLibrary : BlendingMode 7 out of range");
}

TEST(GLMaterialLibraryArchive, FilesGoThroughTheFileHooks)
{
    TempFolder folder;
    TGLMaterialLibrary lib(nullptr);
    FillLibrary(lib);
    const std::string file = folder / "materials.glml";
    lib.SaveToFile(file);
    TGLMaterialLibrary copy(nullptr);
    copy.LoadFromFile(file);
    // The file round trip gives the same bytes as the stream round trip, so the file hooks add
    // nothing to the archive.
    EXPECT_EQ(SaveToBytes(copy), SaveToBytes(lib));
    copy.AddMaterialsFromFile(file);
    // Adding the same file again updates the three materials by name instead of adding copies.
    EXPECT_EQ(copy.Materials()->Count(), 3);
}

} // namespace

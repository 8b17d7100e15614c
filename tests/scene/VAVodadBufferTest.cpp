// The scene buffer on Mesa through the memory viewer: a whole frame (clear, camera, lights, fog, the tree
// with blended objects last), frozen frames, snapshots and files, copies into textures, float dumps, picking
// and pixel reads.
#include "SceneRenderFixture.h"

#include "Dialogs.h"
#include "FileUtils.h"
#include "GLGraphics.h"
#include "GLMaterial.h"
#include "GLObjects.h"
#include "GLPipelineTransformation.h"
#include "GLVectorGeometryMatrices.h"
#include "OpenGLAdapter.h"
#include "GLSelection.h"
#include "GLTexture.h"
#include "Graphics.h"
#include "Raises.h"
#include "SysUtils.h"
#include "TempFolder.h"

#include <gmock/gmock.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using ::testing::StartsWith;

namespace {

// Adds a temporary folder for the files the tests write. TearDown clears the message-box and
// save-dialog hooks that some tests install.
class VAVodadBufferTest : public SceneRenderFixture {
protected:
    // The hooks go before the base tear-down, because their lambdas capture the test body's locals
    // by reference (the question string, the asked flag), and those are gone once the test
    // returns.
    void TearDown() override
    {
        SetMessageBoxHook(nullptr);
        SetSavePictureDialogHook(nullptr);
        SceneRenderFixture::TearDown();
    }

    // Each test gets its own folder. Folder / name gives a path string, and Write and Read put and
    // fetch a file's contents.
    TempFolder Folder;
};

// A square of half size 0.9 facing the camera, drawn through its material with texture coordinates.
class TTexturedQuad : public TVAVodadObject {
public:
    using TVAVodadObject::TVAVodadObject;
    // Each corner's texture coordinate maps -1..1 to 0..1, so corner (-1, 1) gets (0, 1) and the
    // whole picture spans the quad. Vertices are the corner scaled by 0.9, so quads placed 2 units
    // apart leave a gap of 0.2 between them.
    void BuildList(TGLRenderContextInfo&) override
    {
        // The corners run counter-clockwise seen from +Z, the side facing the camera, and this
        // buffer culls faces by default.
        static constexpr float cCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        TGLExtensionsAndEntryPoints* gl = GetCurrentGL();
        gl->Begin_(GL_QUADS);
        gl->Normal3f(0, 0, 1);
        for (const auto& corner : cCorners) {
            gl->TexCoord2f((corner[0] + 1) / 2, (corner[1] + 1) / 2);
            gl->Vertex3f(corner[0] * 0.9f, corner[1] * 0.9f, 0);
        }
        gl->End_();
    }
};

// A red square of half size 0.5 drawn after its object's children, in its object's frame.
class TRedSquareEffect : public TGLObjectPostEffect {
public:
    // The base is handed this type's own item class, which is the class that AddNewEffect names
    // when the test adds the effect.
    explicit TRedSquareEffect(TGLXCollection* aOwner)
        : TGLObjectPostEffect(aOwner, XCollectionItemClassOf<TRedSquareEffect>())
    {
    }
    // Drawn in the owning object's frame after its children. At z = 0.5 it lies half a unit nearer
    // the camera than the parent's origin, ahead of children placed at z <= 0.
    void Render(TGLRenderContextInfo&) override
    {
        TGLExtensionsAndEntryPoints* gl = GetCurrentGL();
        gl->Color3f(1, 0, 0);
        gl->Begin_(GL_QUADS);
        gl->Vertex3f(-0.5f, -0.5f, 0.5f);
        gl->Vertex3f(0.5f, -0.5f, 0.5f);
        gl->Vertex3f(0.5f, 0.5f, 0.5f);
        gl->Vertex3f(-0.5f, 0.5f, 0.5f);
        gl->End_();
    }
};

// A textured quad counting the compilations of its geometry.
class TCountedQuad : public TTexturedQuad {
public:
    using TTexturedQuad::TTexturedQuad;
    // Counts every compilation before drawing, so a test can tell one compilation shared by many
    // objects from one compilation per object.
    void BuildList(TGLRenderContextInfo& rci) override
    {
        ++Builds;
        TTexturedQuad::BuildList(rci);
    }
    // Shared by all instances. A test resets it before the frames it counts.
    static inline int Builds = 0;
};

} // namespace

// Uses a buffer of its own, not the viewer's. Each case applies options, colour depth and depth
// precision to a new context and reads back the bits and acceleration asked for. cdDefault gives
// 24 colour bits and the float format 128. The stencil and destination-alpha options add 8 bits
// each. roNoColorBuffer gives no colour bits, and roSoftwareMode gives software acceleration.
TEST_F(VAVodadBufferTest, NewBufferDefaultsAndTheContextItAsksFor)
{
    TVAVodadBuffer buffer(nullptr);
    EXPECT_TRUE(buffer.DepthTest());
    EXPECT_TRUE(buffer.FaceCulling());
    EXPECT_TRUE(buffer.Lighting());
    EXPECT_FALSE(buffer.FogEnable());
    EXPECT_EQ(buffer.BackgroundAlpha(), 1.0f);
    EXPECT_EQ(buffer.BackgroundColor(), clBtnFace);
    EXPECT_EQ(buffer.AmbientColor()->Color().X, 0.2f);
    EXPECT_EQ(buffer.Layer(), clMainPlane);
    EXPECT_EQ(buffer.ContextOptions(), (TContextOptions{roDoubleBuffer, roRenderToWindow, roDebugContext}));

    struct Case {
        TContextOptions options;
        TGLColorDepth colour;
        TGLDepthPrecision depth;
        int32_t colourBits, depthBits, stencilBits, alphaBits;
        TGLContextAcceleration acceleration;
    };
    const Case cases[] = {
        {{}, cdDefault, dpDefault, 24, 24, 0, 0, chaHardware},
        {{roStencilBuffer, roDestinationAlpha}, cdFloat128bits, dp32bits, 128, 32, 8, 8, chaHardware},
        {{roNoColorBuffer, roSoftwareMode}, cd16bits, dp16bits, 0, 16, 0, 0, chaSoftware},
    };
    // All three settings are set in each case, so no case inherits a setting from the one before
    // it.
    for (const Case& c : cases) {
        buffer.SetContextOptions(c.options);
        buffer.SetColorDepth(c.colour);
        buffer.SetDepthPrecision(c.depth);
        // Each case configures a context of its own and frees it at the end, so contexts never
        // pile up across the cases.
        TGLContext* context = vGLContextManager->CreateContext();
        buffer.ApplyContextSettings(context);
        EXPECT_EQ(context->ColorBits(), c.colourBits);
        EXPECT_EQ(context->DepthBits(), c.depthBits);
        EXPECT_EQ(context->StencilBits(), c.stencilBits);
        EXPECT_EQ(context->AlphaBits(), c.alphaBits);
        EXPECT_EQ(context->Acceleration(), c.acceleration);
        Free(context);
    }
}

// Anti-aliasing counts only as a structural change. Setting the same background colour twice
// raises one ordinary change, because the second call, with an unchanged value, notifies nothing.
TEST_F(VAVodadBufferTest, SettingsReachTheirEventAndSizesAreHeldInRange)
{
    int changes = 0, structural = 0;
    TVAVodadBuffer buffer(nullptr);
    buffer.OnChange = [&](TObject*) { ++changes; };
    buffer.OnStructuralChange = [&](TObject*) { ++structural; };
    buffer.SetAntiAliasing(aa4x);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(structural, 1);
    buffer.SetBackgroundColor(clRed);
    buffer.SetBackgroundColor(clRed);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(structural, 1);

    // A camera outside any scene is not taken.
    TGLCamera loose(nullptr);
    // The camera is refused, yet the attempt still counts one change: changes goes from 1 to 2.
    buffer.SetCamera(&loose);
    EXPECT_EQ(buffer.Camera(), nullptr);
    EXPECT_EQ(changes, 2);

    // Zero and negative sizes are raised to 1, both here and through the viewer's SetWidth.
    buffer.Resize(0, 0, 0, -5);
    EXPECT_EQ(buffer.Width(), 1);
    EXPECT_EQ(buffer.Height(), 1);
    Viewer->SetWidth(-3);
    EXPECT_EQ(Viewer->Width(), 1);
    // The buffer count is held between 1 and 4: 0 becomes 1 and 7 becomes 4.
    Viewer->SetBufferCount(0);
    EXPECT_EQ(Viewer->BufferCount(), 1);
    Viewer->SetBufferCount(7);
    EXPECT_EQ(Viewer->BufferCount(), 4);
}

// The first frame makes the context. The second runs with a PostRender handler that notifies a
// change, and OnChange must not fire for it.
TEST_F(VAVodadBufferTest, AFrameClearsToTheBackgroundAndDrawsTheTree)
{
    Buffer()->SetBackgroundColor(Rgb(51, 102, 153));
    AddQuad(-5, 0.5f, {{{1, 0, 0, 1}}});
    Render();
    int changesDuringFrame = 0;
    Buffer()->OnChange = [&](TObject*) { ++changesDuringFrame; };
    Buffer()->PostRender = [&](TObject*) { Buffer()->NotifyChange(nullptr); };
    Render();
    EXPECT_EQ(changesDuringFrame, 0); // no repaint requests from inside a frame
    // A half size of 0.5 at depth 5 covers about 3.75 pixels around the centre (32, 24), so pixel
    // (2, 2) shows only the background.
    EXPECT_TRUE(Near(Pixel(2, 2), Rgb(51, 102, 153), 1));
    EXPECT_EQ(Pixel(cWidth / 2, cHeight / 2), Rgb(255, 0, 0));
    // Both renders count as frames, including the one that made the context.
    EXPECT_EQ(Buffer()->FrameCount(), 2);

    // Limits are read from the current context, so it is made current around the queries and
    // released afterwards. The off-screen buffer reports no double buffering.
    Buffer()->RenderingContext()->Activate();
    EXPECT_EQ(Buffer()->GetLimit(limLights), 8);
    EXPECT_EQ(Buffer()->GetLimit(limDoubleBuffer), 0);
    EXPECT_GE(Buffer()->GetLimit(limViewportDims), 4096);
    Buffer()->RenderingContext()->Deactivate();
}

TEST_F(VAVodadBufferTest, LinearFogHalfWayMixesTheQuadWithTheFogColour)
{
    // A 0.5 grey quad at depth 55 in white fog from 10 to 100: f = (100 - 55) / 90 = 0.5.
    AddQuad(-55, 100, {{{0.5f, 0.5f, 0.5f, 1}}});
    Buffer()->SetFogEnable(true);
    TGLFogEnvironment* fog = Buffer()->FogEnvironment();
    fog->SetFogStart(10);
    fog->SetFogEnd(100);
    fog->FogColor()->SetColor(1, 1, 1, 1);
    Render();
    // With f = 0.5, each channel is 0.5 * 0.5 + 0.5 * 1 = 0.75, and 0.75 * 255 = 191.25, read as
    // 191. A half size of 100 fills the whole view, and depth 55 lies inside the lens's 0.59 to
    // 100.59 range.
    EXPECT_EQ(Pixel(cWidth / 2, cHeight / 2), Rgb(191, 191, 191));
}

TEST_F(VAVodadBufferTest, BlendedObjectsAreDrawnAfterOpaqueOnes)
{
    // The half-transparent red quad comes first in the tree and in front: drawn in tree order, it would hide
    // the green one behind it from the depth test.
    TGLDirectOpenGL* front = AddQuad(-5, 1, {{{1, 0, 0, 0.5f}}});
    // SetBlend only places the object in the blended pass. The wrapper below turns GL blending on
    // around the original drawing and off again, so later opaque drawing stays unblended.
    front->SetBlend(true);
    // The original handler is copied out before it is replaced, so the new lambda calls the old
    // drawing and not itself.
    const auto drawFront = front->OnRender;
    front->OnRender = [drawFront](TObject* sender, TGLRenderContextInfo& rci) {
        rci.GLStates->Enable(stBlend);
        rci.GLStates->SetBlendFunc(bfSrcAlpha, bfOneMinusSrcAlpha);
        drawFront(sender, rci);
        rci.GLStates->Disable(stBlend);
    };
    AddQuad(-10, 5, {{{0, 1, 0, 1}}});
    Render();
    // Half red over green gives red 0.5 * 255 + 0.5 * 0 and green 0.5 * 255, both 127.5. The
    // tolerance of 1 accepts either rounding.
    EXPECT_TRUE(Near(Pixel(cWidth / 2, cHeight / 2), Rgb(128, 128, 0), 1));
}

TEST_F(VAVodadBufferTest, ALibraryMaterialSharedByNeighboursReachesNothingElse)
{
    // A green texture: a plain red quad drawn while it is still on would come out black.
    TBitmap green;
    green.SetPixelFormat(pf32bit);
    green.SetSize(2, 2);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 2; ++x) std::memcpy(green.ScanLine(y) + 4 * x, "\x00\xff\x00\xff", 4);
    auto* library = new TGLMaterialLibrary(nullptr);
    library->AddTextureMaterial("green", &green);
    // Each textured quad stands at depth 5. At 7.5 pixels a unit, x = -3, -1, 1 and 3 land at
    // columns 32 + 7.5x, which are 9.5, 24.5, 39.5 and 54.5, checked below at 10, 25, 40 and 55.
    const auto textured = [&](TGLBaseSceneObject* parent, float x) {
        auto* quad = TGLBaseSceneObject::CreateAsChild<TTexturedQuad>(parent);
        quad->Material()->SetMaterialLibrary(library);
        quad->Material()->SetLibMaterialName("green");
        quad->Position()->SetPoint(x, 0, -5);
        return quad;
    };
    // In tree order: two textured neighbours, the second with a plain child above it, a plain quad, a textured
    // one; then the frame ends.
    textured(Scene->Objects(), -3);
    TTexturedQuad* parent = textured(Scene->Objects(), -1);
    // The child is drawn in its parent's frame, so z = 0 here is depth 5, and it stands 2.2 units
    // up: 24 - 2.2 * 7.5 = 7.5, hence row 8. It is drawn straight after its textured parent and
    // must still come out plain red.
    TGLDirectOpenGL* child = AddQuad(0, 0.9f, {{{1, 0, 0, 1}}}, parent);
    child->Position()->SetPoint(0, 2.2f, 0);
    AddQuad(0, 0.9f, {{{1, 0, 0, 1}}})->Position()->SetPoint(1, 0, -5);
    textured(Scene->Objects(), 3);
    // The checks run after each of two frames, so state carried from one frame's end into the next
    // frame's first objects is covered too.
    for (int frame = 0; frame < 2; ++frame) {
        Render();
        const auto isGreen = [this](int32_t x, int32_t y) {
            const TColor c = Pixel(x, y);
            return (c & 0xFF) < 30 && ((c >> 8) & 0xFF) > 150 && ((c >> 16) & 0xFF) < 30;
        };
        EXPECT_TRUE(isGreen(10, 24)) << frame;
        EXPECT_TRUE(isGreen(25, 24)) << frame;
        EXPECT_EQ(Pixel(25, 8), Rgb(255, 0, 0)) << frame;
        EXPECT_EQ(Pixel(40, 24), Rgb(255, 0, 0)) << frame;
        EXPECT_TRUE(isGreen(55, 24)) << frame;
        // After the frame, the context's state cache must show 2D texturing off on the active
        // unit.
        EXPECT_FALSE(Buffer()->RenderingContext()->GLStates()->ActiveTextureEnabled(ttTexture2D)) << frame;
    }
    Free(library);
}

// Eight dark lights take the eight entries the context allows (limLights is 8 above). The ninth
// light gets no entry, and with the ambient colour black the white quad stays black.
TEST_F(VAVodadBufferTest, ANinthLightStaysDarkUntilItGetsAFreeEntry)
{
    Buffer()->SetLighting(true);
    Buffer()->AmbientColor()->SetColor(0, 0, 0, 1);
    std::vector<TGLLightSource*> lights;
    for (int i = 0; i < 8; ++i) {
        lights.push_back(TGLBaseSceneObject::CreateAsChild<TGLLightSource>(Scene->Objects()));
        lights.back()->SetShining(false);
    }
    auto* ninth = TGLBaseSceneObject::CreateAsChild<TGLLightSource>(Scene->Objects());
    ninth->SetLightStyle(lsOmni);
    AddQuad(-5, 5, {{{1, 1, 1, 1}}});
    Render();
    EXPECT_EQ(Pixel(cWidth / 2, cHeight / 2), Rgb(0, 0, 0));

    // Freeing the fourth light frees entry 3. Taking the ninth light out of the tree and adding it
    // back makes it ask for an entry again, and it gets that one.
    Free(lights[3]);
    Scene->Objects()->Remove(ninth, false);
    Scene->Objects()->AddChild(ninth);
    EXPECT_EQ(ninth->LightID(), 3u);
    Render();
    // Lit by the white light: some even grey.
    const TColor lit = Pixel(cWidth / 2, cHeight / 2);
    EXPECT_GT(lit & 0xFF, 60);
    // All three channels are within 1 of the red one, so the pixel is a grey.
    EXPECT_TRUE(Near(lit, Rgb(lit & 0xFF, lit & 0xFF, lit & 0xFF), 1));
}

TEST_F(VAVodadBufferTest, PickingFindsTheNearerObjectUnderAPixelAndNothingOverTheBackground)
{
    TGLDirectOpenGL* far = AddQuad(-10, 2, {{{0, 1, 0, 1}}});
    TGLDirectOpenGL* nearQuad = AddQuad(-5, 0.5f, {{{1, 0, 0, 1}}});
    int picked = 0;
    nearQuad->OnPicked = [&](TObject* sender) { picked += sender == nearQuad; };
    Render();
    // GetPickedObject gives the nearest hit under the pixel and fires that object's OnPicked once.
    // The far quad spans only about 7.5 pixels around the centre, so (1, 1) hits nothing.
    EXPECT_EQ(Buffer()->GetPickedObject(cWidth / 2, cHeight / 2), nearQuad);
    EXPECT_EQ(picked, 1);
    EXPECT_EQ(Buffer()->GetPickedObject(1, 1), nullptr);

    // A rectangle over both finds both, the nearer first; a guess far too small only costs more passes.
    std::unique_ptr<TGLPickList> both(Buffer()->GetPickedObjects(TRect{0, 0, cWidth, cHeight}, 1));
    ASSERT_EQ(both->Count(), 2);
    EXPECT_EQ(both->Hit(0), nearQuad);
    EXPECT_EQ(both->Hit(1), far);
    // Hits are listed by nearness, and the near distances bear that out.
    EXPECT_LT(both->NearDistance(0), both->NearDistance(1));

    // An unpickable object is skipped, so the far quad it covered becomes the hit.
    nearQuad->SetPickable(false);
    EXPECT_EQ(Buffer()->GetPickedObject(cWidth / 2, cHeight / 2), far);
    // The picking passes leave no frame in progress.
    EXPECT_FALSE(Buffer()->Rendering());
}

TEST_F(VAVodadBufferTest, PixelReadsUseTheRowFromTheTopAndDepthsConvertToDistances)
{
    // A red band over the top row only.
    AddScreenRect(-1, 1 - 2.0f / cHeight, 1, 1, {{{1, 0, 0, 1}}});
    AddQuad(-20, 100, {{{0, 0, 1, 1}}});
    Render();
    // In clip space a height of 2 spans 48 rows, so 2/48 is exactly one row. Pixel counts y from
    // the top: row 0 is the red band, and row 1 already shows the blue quad behind it.
    EXPECT_EQ(Pixel(5, 0), Rgb(255, 0, 0));
    EXPECT_EQ(Pixel(5, 1), Rgb(0, 0, 255));
    // The stored depth at the centre converts back to the quad's distance of 20, within 0.05.
    EXPECT_NEAR(Buffer()->PixelDepthToDistance(Buffer()->GetPixelDepth(cWidth / 2, cHeight / 2)), 20.0f, 0.05f);
    // Depth 0 maps to the near plane, and depth 1 maps to the near plane plus the depth of view.
    EXPECT_FLOAT_EQ(Buffer()->PixelDepthToDistance(0), Camera->NearPlane());
    EXPECT_NEAR(Buffer()->PixelDepthToDistance(1), Camera->NearPlane() + Camera->DepthOfView(), 1e-3);

    // The viewport centre at depth 0 lies on the near plane straight ahead, and projects back to itself.
    const TVector3f centre{{{cWidth / 2.0f, cHeight / 2.0f, 0}}};
    const TVector3f world = Buffer()->ScreenToWorld(centre);
    EXPECT_NEAR(world.X, 0, 1e-5);
    EXPECT_NEAR(world.Y, 0, 1e-5);
    EXPECT_NEAR(world.Z, -Camera->NearPlane(), 1e-4);
    const TVector3f back = Buffer()->WorldToScreen(world);
    EXPECT_NEAR(back.X, centre.X, 1e-3);
    EXPECT_NEAR(back.Y, centre.Y, 1e-3);
}

TEST_F(VAVodadBufferTest, TheScreenRayMeetsEachAxisPlaneAtItsOffset)
{
    Render();
    struct Case {
        const char* plane;
        TVector3f screenPoint; // y from the bottom
        int axis;
        float offset;
    };
    // Each screen point is chosen so that its ray meets the plane ahead of the camera. The point
    // right of centre reaches x = 1, and the point above centre (y counted from the bottom here)
    // reaches y = 1. The centre ray meets z = -10.
    const Case cases[] = {
        {"XY", {{{cWidth / 2.0f, cHeight / 2.0f, 0}}}, 2, -10},
        {"YZ", {{{cWidth * 0.75f, cHeight / 2.0f, 0}}}, 0, 1},
        {"XZ", {{{cWidth / 2.0f, cHeight * 0.75f, 0}}}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plane);
        TVector4f hit{};
        // The axis index picks the fixed coordinate: 2 for the XY plane (z fixed), 0 for YZ (x
        // fixed), 1 for XZ (y fixed).
        const bool found = c.axis == 2   ? Buffer()->ScreenVectorIntersectWithPlaneXY(c.screenPoint, c.offset, hit)
                           : c.axis == 0 ? Buffer()->ScreenVectorIntersectWithPlaneYZ(c.screenPoint, c.offset, hit)
                                         : Buffer()->ScreenVectorIntersectWithPlaneXZ(c.screenPoint, c.offset, hit);
        ASSERT_TRUE(found);
        EXPECT_NEAR(hit.V[c.axis], c.offset, 1e-4);
        EXPECT_LT(hit.Z, 0); // ahead of the camera
        EXPECT_EQ(hit.W, 0);
    }
    // The general form gives a point.
    TVector4f hit{};
    // A plane through (0, 0, -10) with normal +Z is the same plane as the XY case. The centre ray
    // meets it at x = y = 0, and this form returns W = 1 where the axis forms returned 0.
    ASSERT_TRUE(
        Buffer()->ScreenVectorIntersectWithPlane(cases[0].screenPoint, {{{0, 0, -10, 1}}}, {{{0, 0, 1, 0}}}, hit));
    EXPECT_NEAR(hit.X, 0, 1e-4);
    EXPECT_NEAR(hit.Y, 0, 1e-4);
    EXPECT_EQ(hit.W, 1);

    // Without a camera there is no ray, so the intersection reports failure.
    Viewer->SetCamera(nullptr);
    EXPECT_FALSE(Buffer()->ScreenVectorIntersectWithPlaneXY(cases[0].screenPoint, -10, hit));
}

TEST_F(VAVodadBufferTest, OnlyTheBuffersTheOptionsNameAreClearedBetweenFrames)
{
    TGLDirectOpenGL* nearRed = AddQuad(-5, 1.5f, {{{1, 0, 0, 1}}});
    TGLDirectOpenGL* farGreen = AddQuad(-8, 0.5f, {{{0, 1, 0, 1}}});
    struct Case {
        TContextOptions options;
        TColor besideGreen; // inside the red square of the first frame, outside the green one of the second
    };
    const Case cases[] = {
        {{roDoubleBuffer, roRenderToWindow}, Rgb(0, 0, 0)},
        {{roDoubleBuffer, roRenderToWindow, roNoColorBufferClear}, Rgb(255, 0, 0)},
    };
    for (const Case& c : cases) {
        Buffer()->SetContextOptions(c.options);
        nearRed->SetVisible(true);
        farGreen->SetVisible(false);
        // The first frame draws only red and the second only green. Any red left in the second
        // frame therefore comes from a colour buffer that was not cleared in between.
        Render();
        nearRed->SetVisible(false);
        farGreen->SetVisible(true);
        Render();
        // The depth buffer is cleared in both: the farther green square is not hidden by the red one's depth.
        EXPECT_EQ(Pixel(cWidth / 2, cHeight / 2), Rgb(0, 255, 0));
        // At depth 5 the red square's half size of 1.5 covers 11.25 pixels. At depth 8 a unit is
        // 7.5 * 5 / 8 ≈ 4.7 pixels, so the green square's half size of 0.5 covers about 2.3. Seven
        // pixels right of centre is inside the first and outside the second.
        EXPECT_EQ(Pixel(cWidth / 2 + 7, cHeight / 2), c.besideGreen);
    }
}

TEST_F(VAVodadBufferTest, ASnapshotWrittenToAFileReadsBackWithTheSamePixels)
{
    AddQuad(-5, 0.3f, {{{1, 0.5f, 0, 1}}});
    AddScreenRect(-1, 1 - 2.0f / cHeight, 1, 1, {{{0, 1, 0, 1}}}); // the top row, to show which way is up
    Buffer()->SetBackgroundColor(Rgb(0, 64, 128));
    Render();
    const std::unique_ptr<TBitmap> snapshot(Buffer()->CreateSnapShotBitmap());
    ASSERT_EQ(snapshot->Width(), cWidth);
    EXPECT_EQ(PixelOf(*snapshot, cWidth / 2, cHeight / 2), Pixel(cWidth / 2, cHeight / 2));
    // Snapshot rows run from the top: row 0 is the green band, and the rows below it are
    // background down to the last.
    EXPECT_EQ(PixelOf(*snapshot, 1, 0), Rgb(0, 255, 0));
    EXPECT_EQ(PixelOf(*snapshot, 1, 1), Rgb(0, 64, 128));
    EXPECT_EQ(PixelOf(*snapshot, 1, cHeight - 1), Rgb(0, 64, 128));

    for (const char* name : {"view.png", "view.bmp"}) {
        SCOPED_TRACE(name);
        const std::string file = Folder / name;
        Buffer()->RenderToFile(file, 96);
        TPicture picture;
        picture.LoadFromFile(file);
        TBitmap saved;
        saved.Assign(picture.Graphic());
        ASSERT_EQ(saved.Width(), cWidth);
        ASSERT_EQ(saved.Height(), cHeight);
        // A sparse grid, every 7th row and 5th column, is compared with the snapshot. ASSERT stops
        // at the first mismatch rather than reporting hundreds.
        for (int32_t y = 0; y < cHeight; y += 7)
            for (int32_t x = 0; x < cWidth; x += 5) ASSERT_EQ(PixelOf(saved, x, y), PixelOf(*snapshot, x, y));
    }
}

TEST_F(VAVodadBufferTest, RenderToFileSavesNothingWhenTheUserDeclines)
{
    Render();
    const std::string file = Folder / "kept.bmp";
    Folder.Write("kept.bmp", "old");
    std::string question;
    // The hook captures the question and answers No. RenderToFile asks before overwriting an
    // existing file and, on No, leaves its contents "old".
    SetMessageBoxHook([&](const TMessageBoxRequest& request) {
        question = request.Text;
        return mrNo;
    });
    Buffer()->RenderToFile(file, 96);
    EXPECT_EQ(question, "Overwrite file " + file + "?");
    EXPECT_EQ(Folder.Read("kept.bmp"), "old");

    bool asked = false;
    // The hook records that it was asked, then returns false. With an empty name, RenderToFile
    // asks for one through the dialog and saves nothing.
    SetSavePictureDialogHook([&](const TSavePictureRequest&, std::string&) { return !(asked = true); });
    Buffer()->RenderToFile("", 96);
    EXPECT_TRUE(asked);

    // A view without width cannot give the resolution of a larger picture.
    Buffer()->SetViewPort(0, 0, 0, cHeight);
    EXPECT_THROW(Buffer()->RenderToFile(file, 128, 96), Exception);
}

TEST_F(VAVodadBufferTest, AFailedBitmapRenderGivesTheBufferItsContextBack)
{
    Render();
    TGLContext* own = Buffer()->RenderingContext();
    // The throwing handler makes the bitmap's context fail. Afterwards the buffer must have its
    // own context back, no frame in progress and its size unchanged.
    Buffer()->OnPrepareGLContext = [](TObject*) { throw std::runtime_error("no context for the bitmap"); };
    TBitmap bitmap;
    bitmap.SetSize(16, 16);
    EXPECT_THROW(Buffer()->RenderToBitmap(&bitmap, 96), std::runtime_error);
    EXPECT_EQ(Buffer()->RenderingContext(), own);
    EXPECT_FALSE(Buffer()->Rendering());
    EXPECT_EQ(Buffer()->Width(), cWidth);

    Buffer()->OnPrepareGLContext = nullptr;
    AddQuad(-5, 5, {{{0, 1, 0, 1}}});
    Render();
    EXPECT_EQ(Pixel(cWidth / 2, cHeight / 2), Rgb(0, 255, 0));
    Buffer()->RenderToBitmap(&bitmap, 96);
    // The quad's half size of 5 at depth 5 is about 37 pixels, so it fills the 16 x 16 bitmap and
    // its middle is green.
    EXPECT_EQ(PixelOf(bitmap, 8, 8), Rgb(0, 255, 0));
}

TEST_F(VAVodadBufferTest, AFrozenBufferRepaintsTheSamePictureWithoutCountingFrames)
{
    TGLDirectOpenGL* quad = AddQuad(-5, 5, {{{0, 0, 1, 1}}});
    Buffer()->Freeze();
    EXPECT_FALSE(Buffer()->Freezed()); // nothing to freeze before the first frame made the context
    Render();
    Buffer()->Freeze();
    ASSERT_TRUE(Buffer()->Freezed());
    const int32_t frames = Buffer()->FrameCount();
    const float rate = Buffer()->FramesPerSecond();
    // Changes made while frozen, a white background and a hidden quad, must not show. Render
    // repaints the frozen picture, and neither the frame count nor the rate moves.
    Buffer()->SetBackgroundColor(clWhite);
    quad->SetVisible(false);
    Render();
    EXPECT_EQ(Pixel(cWidth / 2, cHeight / 2), Rgb(0, 0, 255));
    EXPECT_EQ(Buffer()->FrameCount(), frames);
    EXPECT_EQ(Buffer()->FramesPerSecond(), rate);

    // Once melted, the next frame draws the current state: the quad is hidden, so the centre shows
    // the white background.
    Buffer()->Melt();
    Render();
    EXPECT_EQ(Pixel(cWidth / 2, cHeight / 2), Rgb(255, 255, 255));
}

TEST_F(VAVodadBufferTest, FramesAreCountedFromTheLastReset)
{
    Render();
    // The reset comes after the frame that made the context, so exactly the five renders below are
    // counted.
    Buffer()->ResetPerformanceMonitor();
    for (int i = 0; i < 5; ++i) Render();
    EXPECT_EQ(Buffer()->FrameCount(), 5);
    EXPECT_GT(Buffer()->FramesPerSecond(), 0);
    EXPECT_GT(Buffer()->LastFrameTime(), 0);
    const std::string text = Buffer()->FramesPerSecondText(2);
    EXPECT_EQ(text.substr(text.size() - 4), " FPS");
}

TEST_F(VAVodadBufferTest, UnbalancedMatrixStacksAreReported)
{
    // Each frame ends with one view matrix pushed and never popped, and the frame's end reports
    // the imbalance.
    Buffer()->PostRender = [this](TObject*) { Buffer()->PushViewMatrix(IdentityHmgMatrix); };
    ASSERT_THAT(MessageOf<EAssertionFailed>([&] { Render(); }), StartsWith("Unbalance Push/PopViewMatrix."))
        << "a frame ending with a pushed view matrix";
    Buffer()->PostRender = nullptr;
    // Popping the empty stack is tried with the context current, and it is reported as an
    // assertion of its own.
    Buffer()->RenderingContext()->Activate();
    EXPECT_THAT(MessageOf<EAssertionFailed>([&] { Buffer()->PopViewMatrix(); }), StartsWith("Unbalanced PopViewMatrix"))
        << "popping an empty stack";
    Buffer()->RenderingContext()->Deactivate();
    // After both failures the buffer still draws a frame and ends it.
    Render(); // the buffer renders again
    EXPECT_FALSE(Buffer()->Rendering());
}

TEST_F(VAVodadBufferTest, TheFrameCopiedIntoATextureReplacesItsPicture)
{
    Buffer()->SetBackgroundColor(Rgb(200, 100, 50));
    Render();
    TGLTexture texture(nullptr);
    Buffer()->CopyToTexture(&texture, 0, 0, 16, 8, 0, 0);
    // A texture with no image receives a blank image of the copied size, 16 x 8, which the copy
    // fills.
    ASSERT_EQ(texture.GetImageClassName(), ClassNameOf<TGLBlankImage>());
    EXPECT_EQ(texture.Image()->Width(), 16);
    EXPECT_EQ(texture.Image()->Height(), 8);

    Buffer()->RenderingContext()->Activate();
    std::vector<uint8_t> texels(16 * 8 * 4);
    TGLExtensionsAndEntryPoints* gl = GetCurrentGL();
    gl->BindTexture(GL_TEXTURE_2D, texture.Handle());
    gl->GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    Buffer()->RenderingContext()->Deactivate();
    // The first texel is the background's red, green and blue. size() - 2 is the blue byte of the
    // last RGBA texel, so the whole region holds the background.
    EXPECT_EQ(texels[0], 200);
    EXPECT_EQ(texels[1], 100);
    EXPECT_EQ(texels[2], 50);
    EXPECT_EQ(texels[texels.size() - 2], 50);
}

TEST_F(VAVodadBufferTest, TheFloatDumpIsRawRgbaFloatsFromTheBottomRow)
{
    // At 2 x 2 the dump holds 4 pixels x 4 floats x 4 bytes = 64 bytes. Each row is 32 bytes.
    Viewer->SetWidth(2);
    Viewer->SetHeight(2);
    // The bottom row red, the top row blue.
    AddScreenRect(-1, -1, 1, 0, {{{1, 0, 0, 1}}});
    AddScreenRect(-1, 0, 1, 1, {{{0, 0, 1, 1}}});
    Render();
    Buffer()->SaveAsFloatToFile(Folder / "frame.raw");
    const std::string bytes = Folder.Read("frame.raw");
    ASSERT_EQ(bytes.size(), 64u);
    float pixel[8];
    std::memcpy(pixel, bytes.data(), sizeof(pixel));
    // The first 32 bytes are the bottom row: red, with blue 0 and alpha 1.
    EXPECT_EQ(pixel[0], 1.0f);
    EXPECT_EQ(pixel[2], 0.0f);
    EXPECT_EQ(pixel[3], 1.0f);
    // The next 32 bytes are the top row: blue.
    std::memcpy(pixel, bytes.data() + 32, sizeof(pixel));
    EXPECT_EQ(pixel[0], 0.0f);
    EXPECT_EQ(pixel[2], 1.0f);
}

TEST_F(VAVodadBufferTest, AViewerOutlivingItsSceneRendersWithoutIt)
{
    Render();
    // Freeing the scene takes the camera away from the viewer. Scene is set to null so the
    // fixture's TearDown is not handed the freed scene.
    Free(Scene);
    Scene = nullptr;
    EXPECT_EQ(Viewer->Camera(), nullptr);
    Buffer()->SetBackgroundColor(clWhite);
    Render();
    EXPECT_EQ(Buffer()->GetPixelColor(1, 1), 0); // no camera: no pixel reads either
    // A snapshot still comes back at the view's full width.
    const std::unique_ptr<TGLImage> image(Buffer()->CreateSnapShot());
    EXPECT_EQ(image->Width(), cWidth);
}

TEST_F(VAVodadBufferTest, CubeMapFacesAreRenderedFromTheCameraPosition)
{
    Viewer->SetWidth(32);
    Viewer->SetHeight(32);
    Buffer()->SetBackgroundColor(Rgb(0, 0, 255));
    // Straight ahead of a camera that stands off the origin: only a view that moves before it turns has the
    // quad in the middle of the -Z face.
    Camera->Position()->SetPoint(3, 0, 0);
    AddQuad(-10, 2, {{{1, 0, 0, 1}}})->Position()->SetPoint(3, 0, 0);
    TGLTexture cubeMap(nullptr);
    Viewer->RenderCubeMapTextures(&cubeMap);
    EXPECT_FALSE(Camera->DeferredApply);

    // Reads a whole face as 32 x 32 RGBA bytes with the context current. The texel at (x, y)
    // starts at byte (y * 32 + x) * 4.
    const auto texel = [&](GLenum face, int32_t x, int32_t y) {
        std::vector<uint8_t> texels(32 * 32 * 4);
        Buffer()->RenderingContext()->Activate();
        TGLExtensionsAndEntryPoints* gl = GetCurrentGL();
        gl->BindTexture(GL_TEXTURE_CUBE_MAP, cubeMap.Handle());
        gl->GetTexImage(face, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        Buffer()->RenderingContext()->Deactivate();
        const uint8_t* p = &texels[(static_cast<size_t>(y) * 32 + x) * 4];
        return Rgb(p[0], p[1], p[2]);
    };
    // A cube face sees 90 degrees, so at depth 10 it is 20 units across its 32 texels, 1.6 texels
    // a unit. The quad's half size of 2 covers about 3.2 texels around 16, leaving texel 2 and the
    // other faces blue.
    EXPECT_EQ(texel(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 16, 16), Rgb(255, 0, 0));
    EXPECT_EQ(texel(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 2, 16), Rgb(0, 0, 255));
    EXPECT_EQ(texel(GL_TEXTURE_CUBE_MAP_POSITIVE_Z, 16, 16), Rgb(0, 0, 255));
    EXPECT_EQ(texel(GL_TEXTURE_CUBE_MAP_POSITIVE_X, 16, 16), Rgb(0, 0, 255));

    struct Case {
        int32_t width;
        bool camera, texture;
        const char* message;
    };
    // Each case breaks one precondition: a 32 x 16 view is not square, the second case has no
    // camera, and the third has no texture.
    const Case cases[] = {{32, true, true, "Memory Viewer must render to a square!"},
                          {16, false, true, "Camera not specified"},
                          {16, true, false, "Texture not specified"}};
    for (const Case& c : cases) {
        Viewer->SetWidth(c.width);
        Viewer->SetHeight(16);
        Viewer->SetCamera(c.camera ? Camera : nullptr);
        EXPECT_THAT(MessageOf<EAssertionFailed>([&] { Viewer->RenderCubeMapTextures(c.texture ? &cubeMap : nullptr); }),
                    StartsWith(c.message));
    }
}

TEST_F(VAVodadBufferTest, CopyingFromAColourBufferMakesTheTexturesStorageOnceThenCopiesIntoIt)
{
    Buffer()->SetBackgroundColor(Rgb(255, 0, 0));
    Render();
    TGLTexture texture(nullptr);
    // Without mipmaps: Mesa's mipmap generation leaves driver threads that crash the leak checker at exit.
    texture.SetMinFilter(miLinear);
    // The first copy makes the texture's storage at the view's size, 64 x 48. The second copy
    // below writes into that storage, and firstTexel checks the size each time.
    Viewer->CopyToTextureMRT(&texture, 0);
    const auto firstTexel = [&] {
        Buffer()->RenderingContext()->Activate();
        TGLExtensionsAndEntryPoints* gl = GetCurrentGL();
        gl->BindTexture(GL_TEXTURE_2D, texture.TextureHandle()->Handle());
        GLint width = 0, height = 0;
        gl->GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        gl->GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        // Sized from the level's own reported width and height, so the read fits whatever storage
        // the copy made.
        std::vector<uint8_t> texels(static_cast<size_t>(width) * height * 4 + 4);
        gl->GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        Buffer()->RenderingContext()->Deactivate();
        EXPECT_EQ(width, cWidth);
        EXPECT_EQ(height, cHeight);
        return Rgb(texels[0], texels[1], texels[2]);
    };
    EXPECT_EQ(firstTexel(), Rgb(255, 0, 0));

    Buffer()->SetBackgroundColor(Rgb(0, 255, 0));
    Render();
    Viewer->CopyToTextureMRT(&texture, 0);
    EXPECT_EQ(firstTexel(), Rgb(0, 255, 0));
}

TEST_F(VAVodadBufferTest, AnOverflowingPickDoublesItsGuessInsteadOfGrowingByOne)
{
    int passes = 0;
    for (int i = 0; i < 20; ++i) {
        // Twenty white quads at depths 5 to 24, each with half size 1, all cover the 4 x 4
        // rectangle round the centre.
        TGLDirectOpenGL* quad = AddQuad(-5.0f - i, 1, {{{1, 1, 1, 1}}});
        if (i == 0) {
            const auto draw = quad->OnRender;
            quad->OnRender = [&passes, draw](TObject* sender, TGLRenderContextInfo& rci) {
                // Only the first quad counts passes, and only those drawn in picking state, not
                // the frame rendered below.
                passes += rci.drawState == dsPicking;
                draw(sender, rci);
            };
        }
    }
    Render();
    // Eight hits fit the first pass; then room for 16, then 32.
    std::unique_ptr<TGLPickList> hits(Buffer()->GetPickedObjects(TRect{30, 22, 34, 26}, 8));
    EXPECT_EQ(hits->Count(), 20);
    EXPECT_EQ(passes, 3);
    // Twenty hits come back ordered by near distance, none farther than the next.
    for (int32_t i = 1; i < hits->Count(); ++i) EXPECT_LE(hits->NearDistance(i - 1), hits->NearDistance(i));
}

TEST_F(VAVodadBufferTest, AContextThatCouldNotBeMadeNeverBecomesTheScenesBaseContext)
{
    Buffer()->OnPrepareGLContext = [](TObject*) { throw std::runtime_error("no pixel format"); };
    // Render passes on the handler's exception. No context is kept, and the scene records neither
    // a buffer nor a base context.
    EXPECT_THROW(Render(), std::runtime_error);
    EXPECT_EQ(Buffer()->RenderingContext(), nullptr);
    EXPECT_FALSE(Buffer()->Rendering());
    EXPECT_EQ(Scene->BufferCount(), 0);
    EXPECT_EQ(Scene->BaseContext(), nullptr);

    Buffer()->OnPrepareGLContext = nullptr;
    // With the handler gone, the first context actually made becomes the scene's base context.
    Render();
    ASSERT_NE(Buffer()->RenderingContext(), nullptr);
    EXPECT_EQ(Scene->BufferCount(), 1);
    EXPECT_EQ(Scene->BaseContext(), Buffer()->RenderingContext());
}

TEST_F(VAVodadBufferTest, ObjectsSharingAListDrawTheSamePictureFromOneCompilation)
{
    TBitmap picture;
    picture.SetPixelFormat(pf32bit);
    picture.SetSize(4, 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 16; ++x) picture.ScanLine(y)[x] = static_cast<uint8_t>(40 + 50 * ((x + y) % 4));
    std::unique_ptr<TGLMaterialLibrary, TFreeDeleter> library(new TGLMaterialLibrary(nullptr));
    library->AddTextureMaterial("stone", &picture);
    // Two rows of quads under a moved parent, turned and scaled by turns, with a plain sibling between them, and
    // the parent's red square drawn after them in its own frame.
    auto* parent = TGLBaseSceneObject::CreateAsChild<TGLDummyCube>(Scene->Objects());
    parent->Position()->SetPoint(0.5f, 0, -6);
    parent->AddNewEffect(XCollectionItemClassOf<TRedSquareEffect>());
    std::vector<TCountedQuad*> quads;
    for (int32_t i = 0; i < 8; ++i) {
        auto* quad = TGLBaseSceneObject::CreateAsChild<TCountedQuad>(parent);
        quad->Material()->SetMaterialLibrary(library.get());
        quad->Material()->SetLibMaterialName("stone");
        // Columns at -3.5, -1.3, 0.9 and 3.1, rows at y = 1.6 and -1.6, and z stepping back 0.2
        // each. For example, i = 5 sits at (-1.3, -1.6, -1.0) in the parent's frame.
        quad->Position()->SetPoint(-3.5f + i % 4 * 2.2f, i < 4 ? 1.6f : -1.6f, -0.2f * i);
        quad->SetRollAngle(15.0f * i);
        quad->Scale()->SetVector(0.6f + 0.1f * i, 0.8f, 1);
        quads.push_back(quad);
        // A plain blue quad sits between the two rows in tree order, at x = 2.5 in the parent's
        // frame.
        if (i == 3) AddQuad(0, 0.3f, {{{0, 0, 1, 1}}}, parent)->Position()->SetPoint(2.5f, 0, 0);
    }
    // Returns the snapshot's raw bytes row by row, so frames can be compared byte for byte.
    const auto frame = [this] {
        Render();
        std::unique_ptr<TBitmap> shot(Buffer()->CreateSnapShotBitmap());
        std::vector<uint8_t> pixels;
        for (int32_t y = 0; y < shot->Height(); ++y)
            pixels.insert(pixels.end(), shot->ScanLine(y), shot->ScanLine(y) + shot->Width() * 4);
        return pixels;
    };
    TCountedQuad::Builds = 0;
    const std::vector<uint8_t> own = frame();
    EXPECT_EQ(TCountedQuad::Builds, 8);
    // The parent's square is at depth 5.5, ahead of all the quads. Centred near column 35 and
    // about 3.4 pixels in half size, it covers pixel (36, 24).
    EXPECT_EQ(Pixel(36, 24), Rgb(255, 0, 0)); // the parent's square, in the parent's frame after its children

    const auto shared = std::make_shared<TGLSharedList>();
    // With one list shared, two frames compile once between them and must still give the same
    // bytes.
    for (TCountedQuad* quad : quads) quad->SetSharedList(shared);
    TCountedQuad::Builds = 0;
    EXPECT_EQ(frame(), own);
    EXPECT_EQ(frame(), own);
    EXPECT_EQ(TCountedQuad::Builds, 1);

    // A quad whose geometry changes leaves the shared list and compiles its own; Changed compiles the shared one
    // again.
    quads[2]->StructureChanged();
    EXPECT_EQ(quads[2]->SharedList(), nullptr);
    shared->Changed();
    TCountedQuad::Builds = 0;
    EXPECT_EQ(frame(), own);
    EXPECT_EQ(TCountedQuad::Builds, 2);
}

// The scene component without OpenGL: the light table, change notification to buffers, progress order, ray
// casts, light and scene property rules, and scene streams.
#include "VAVodad.h"


#include "ComponentStreams.h"
#include "GLObjects.h"
#include "GLPersistentClasses.h"
#include "GLVectorGeometry.h"
#include "Streams.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A buffer that counts the repaints it is asked for.
class TSpyBuffer : public TGLUpdateAbleObject, public IVAVodadSceneBuffer {
public:
    // The owner is null, so the spy belongs to no component and each test frees it when its scope
    // ends.
    TSpyBuffer() : TGLUpdateAbleObject(nullptr) {}
    // Each notification adds one, whatever the sender, so tests reset the count before the step
    // they measure.
    void NotifyChange(TObject*) override { ++Changes; }
    TGLContext* RenderingContext() const override { return nullptr; }
    // The camera is stored, not owned, so the stream tests can check that loading points the
    // buffer at the newly read camera.
    TGLCamera* Camera() const override { return FCamera; }
    void SetCamera(TGLCamera* Value) override { FCamera = Value; }
    // The viewport and DPI are fixed values, enough for code that asks a buffer about its size
    // without a context.
    TRectangle ViewPort() const override { return {0, 0, 100, 100}; }
    int32_t RenderDPI() const override { return 96; }
    TGLBaseSceneObject* PickingCurrentObject() const override { return nullptr; }
    void SetPickingCurrentObject(TGLBaseSceneObject*) override {}

    int Changes = 0;
    TGLCamera* FCamera = nullptr;
};

// Each test gets a new scene; a test that frees the scene itself sets the field to nullptr so the
// destructor does not free it twice.
class Scene : public ::testing::Test {
protected:
    ~Scene() override { Free(FScene); }

    // Without a parent the light is made a direct child of the root, which is what enters it into
    // the scene's light table.
    TGLLightSource* AddLight(TGLBaseSceneObject* parent = nullptr)
    {
        return TGLBaseSceneObject::CreateAsChild<TGLLightSource>(parent ? parent : FScene->Objects());
    }
    // Gives -1 when the light holds no entry, either because it left the tree or because all eight
    // entries were taken when it came in.
    int32_t EntryOf(TGLLightSource* light) const { return FScene->Lights()->IndexOf(light); }

    TVAVodad* FScene = new TVAVodad(nullptr);
};

} // namespace

TEST_F(Scene, NewSceneHasARootAndEightEmptyLightEntries)
{
    EXPECT_EQ(FScene->Objects()->Name(), "ObjectRoot");
    EXPECT_EQ(FScene->Objects()->Scene(), FScene);
    EXPECT_TRUE(FScene->Objects()->ObjectStyle().Contains(osDirectDraw));
    ASSERT_EQ(FScene->Lights()->Count(), 8);
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(FScene->Lights()->Items(i), nullptr);
    EXPECT_EQ(FScene->ObjectsSorting(), osRenderBlendedLast);
    EXPECT_EQ(FScene->VisibilityCulling(), vcNone);
    // The scene has no parent to inherit from, so after setting the inherited values the test
    // expects osRenderBlendedLast and vcNone to be read back.
    FScene->SetObjectsSorting(osInherited);
    FScene->SetVisibilityCulling(vcInherited);
    EXPECT_EQ(FScene->ObjectsSorting(), osRenderBlendedLast);
    EXPECT_EQ(FScene->VisibilityCulling(), vcNone);
}

TEST_F(Scene, LightsTakeTheFirstFreeEntry)
{
    TGLLightSource* l1 = AddLight();
    TGLLightSource* l2 = AddLight();
    TGLLightSource* l3 = AddLight();
    EXPECT_EQ(l1->LightID(), 0u);
    EXPECT_EQ(l2->LightID(), 1u);
    EXPECT_EQ(l3->LightID(), 2u);
    // Freeing the second light frees entry 1, and the next light takes that hole rather than entry
    // 3.
    Free(l2);
    TGLLightSource* l4 = AddLight();
    EXPECT_EQ(l4->LightID(), 1u);
    EXPECT_EQ(EntryOf(l4), 1);

    // A subtree entering and leaving takes and gives back the entries of all its lights.
    auto* group = new TGLBaseSceneObject(nullptr);
    TGLLightSource* deep = TGLBaseSceneObject::CreateAsChild<TGLLightSource>(group);
    FScene->Objects()->AddChild(group);
    EXPECT_EQ(EntryOf(deep), 3);
    // Once detached the group belongs to no one, which is why the test frees it by hand.
    FScene->Objects()->Remove(group, false);
    EXPECT_EQ(EntryOf(deep), -1);
    Free(group);
}

TEST_F(Scene, ANinthLightHasNoEntryUntilItIsAddedAgain)
{
    std::vector<TGLLightSource*> lights;
    // Lights 0 to 7 fill the table, so the ninth is in the tree without an entry.
    for (int i = 0; i < 9; ++i) lights.push_back(AddLight());
    TGLLightSource* ninth = lights.back();
    EXPECT_EQ(EntryOf(ninth), -1);
    // Freeing the fifth light frees entry 4, but the test expects the ninth light not to move into
    // it by itself.
    Free(lights[4]);
    EXPECT_EQ(EntryOf(ninth), -1);
    // Detaching and adding again makes the light enter anew, and it then takes the free entry 4;
    // its LightID follows the entry.
    ninth->MoveTo(nullptr);
    FScene->Objects()->AddChild(ninth);
    EXPECT_EQ(EntryOf(ninth), 4);
    EXPECT_EQ(ninth->LightID(), 4u);
}

TEST_F(Scene, DeletingALightsChildrenKeepsTheLightsEntry)
{
    TGLLightSource* light = AddLight();
    // The child is a light under a light, so it takes entry 1 while its parent holds 0.
    TGLLightSource* child = AddLight(light);
    EXPECT_EQ(EntryOf(child), 1);
    // Only the child leaves: entry 1 becomes empty and the parent keeps entry 0.
    light->DeleteChildren();
    EXPECT_EQ(EntryOf(light), 0);
    EXPECT_EQ(FScene->Lights()->Items(1), nullptr);
}

TEST_F(Scene, FreeingTheSceneFreesTheTreeBeforeTheLightTable)
{
    // Under the sanitizer a light giving its entry back to a freed table would be reported.
    AddLight(AddLight());
    Free(FScene);
    FScene = nullptr;
}

TEST_F(Scene, SpotCutOffTakesZeroToNinetyOrExactly180)
{
    TGLLightSource* light = AddLight();
    TSpyBuffer buffer;
    FScene->AddBuffer(&buffer);
    const struct {
        float Value;
        float Stored;
        int Changes;
    } cases[] = {{45, 45, 1}, {120, 45, 0}, {0, 0, 1}, {90.5f, 0, 0}, {-1, 0, 0}, {90, 90, 1}, {180, 180, 1}};
    for (const auto& c : cases) {
        buffer.Changes = 0;
        light->SetSpotCutOff(c.Value);
        EXPECT_EQ(light->SpotCutOff(), c.Stored) << c.Value;
        EXPECT_EQ(buffer.Changes, c.Changes) << c.Value;
    }
    FScene->RemoveBuffer(&buffer);
}

TEST_F(Scene, LightDefaultsAndAttenuation)
{
    TGLLightSource* light = AddLight();
    // The test expects a new light to be a shining spot pointing down -Z with a full-red diffuse
    // colour.
    EXPECT_EQ(light->LightStyle(), lsSpot);
    EXPECT_TRUE(light->Shining());
    EXPECT_FLOAT_EQ(light->SpotDirection()->Z(), -1);
    EXPECT_FLOAT_EQ(light->Diffuse()->Red(), 1);
    EXPECT_FALSE(light->Attenuated());
    light->SetLinearAttenuation(0.01f);
    // Any linear attenuation makes the light attenuated, but a parallel light reports no
    // attenuation even with the factor still set.
    EXPECT_TRUE(light->Attenuated());
    light->SetLightStyle(lsParallel);
    EXPECT_FALSE(light->Attenuated());
}

TEST_F(Scene, ChangesReachTheBuffersUnlessUpdating)
{
    TSpyBuffer first;
    TSpyBuffer second;
    FScene->AddBuffer(&first);
    // Adding the same buffer twice is expected to keep a single entry, so the count is 2.
    FScene->AddBuffer(&first);
    FScene->AddBuffer(&second);
    EXPECT_EQ(FScene->BufferCount(), 2);
    auto* object = TGLBaseSceneObject::CreateAsChild<TGLBaseSceneObject>(FScene->Objects());
    first.Changes = second.Changes = 0;
    // One change may notify more than once, so the test asks for at least one repaint and the same
    // number on both buffers.
    object->Position()->SetPoint(1, 2, 3);
    EXPECT_GE(first.Changes, 1);
    EXPECT_EQ(first.Changes, second.Changes);

    first.Changes = 0;
    // Updates nest: changes inside are held back until the count returns to zero, and the
    // outermost EndUpdate then sends a single repaint for both changes.
    FScene->BeginUpdate();
    FScene->BeginUpdate();
    object->Position()->SetPoint(4, 5, 6);
    object->SetVisible(false);
    FScene->EndUpdate();
    EXPECT_EQ(first.Changes, 0);
    FScene->EndUpdate();
    EXPECT_EQ(first.Changes, 1);
    // A third EndUpdate has no BeginUpdate to match and is expected to throw EAssertionFailed.
    EXPECT_THROW(FScene->EndUpdate(), EAssertionFailed);

    FScene->RemoveBuffer(&first);
    // Removing a buffer that is no longer there is expected to change nothing.
    FScene->RemoveBuffer(&first);
    EXPECT_EQ(FScene->BufferCount(), 1);
    FScene->RemoveBuffer(&second);
    // With the last buffer gone the scene is expected to report no base context.
    EXPECT_EQ(FScene->BaseContext(), nullptr);
}

TEST_F(Scene, ProgressRunsInOrder)
{
    std::vector<std::string> log;
    auto logger = [&log](const std::string& name) {
        // Each handler logs its name with both times as std::to_string formats them, six decimals,
        // which is what the expected strings match.
        return [&log, name](TObject*, double deltaTime, double newTime) {
            log.push_back(name + " " + std::to_string(deltaTime) + " " + std::to_string(newTime));
        };
    };
    FScene->OnBeforeProgress = logger("before");
    FScene->OnProgress = logger("scene");
    auto* a = TGLBaseSceneObject::CreateAsChild<TGLBaseSceneObject>(FScene->Objects());
    auto* b = TGLBaseSceneObject::CreateAsChild<TGLBaseSceneObject>(FScene->Objects());
    a->OnProgress = logger("a");
    b->OnProgress = logger("b");
    // The expected order is OnBeforeProgress, then the children with the later child b before a,
    // then the scene's own OnProgress last.
    FScene->Progress(0.25, 2.5);
    EXPECT_EQ(log, (std::vector<std::string>{"before 0.250000 2.500000", "b 0.250000 2.500000",
                                             "a 0.250000 2.500000", "scene 0.250000 2.500000"}));
    EXPECT_EQ(FScene->CurrentDeltaTime(), 0.25);
}

TEST_F(Scene, RayCastFindsTheNearestVisibleObject)
{
    TGLBaseSceneObject* root = FScene->Objects();
    auto* far = TGLBaseSceneObject::CreateAsChild<TGLBaseSceneObject>(root);
    far->Position()->SetPoint(0, 0, -10);
    auto* group = TGLBaseSceneObject::CreateAsChild<TGLBaseSceneObject>(root);
    group->Position()->SetPoint(0, 0, -3);
    // The child lies at -5 in world space, behind its parent, so the cast must give the parent.
    auto* near = TGLBaseSceneObject::CreateAsChild<TGLBaseSceneObject>(group);
    near->Position()->SetPoint(0, 0, -2);
    auto* hidden = TGLBaseSceneObject::CreateAsChild<TGLBaseSceneObject>(root);
    // The hidden object is the nearest to the start, at -1, and the cast is expected to skip it.
    hidden->Position()->SetPoint(0, 0, -1);
    hidden->SetVisible(false);

    TVector4f point{};
    TVector4f normal{};
    const TVector4f start{{{0, 0, 0, 1}}};
    const TVector4f down{{{0, 0, -1, 0}}};
    // The group itself (a unit cube at -3) lies in front of its child.
    EXPECT_EQ(FScene->RayCastIntersect(start, down, &point, &normal), group);
    group->SetVisible(false);
    EXPECT_EQ(FScene->RayCastIntersect(start, down, &point, &normal), far);
    group->SetVisible(true);
    // With the group moved behind to -30, far at -10 is the nearest object on the ray.
    group->Position()->SetPoint(0, 0, -30);
    EXPECT_EQ(FScene->RayCastIntersect(start, down, &point, &normal), far);
    // 0.8660254 is half the diagonal of a unit cube, so the hit point lies on the sphere around
    // far, on the side facing the start, with the normal pointing back along +Z.
    EXPECT_NEAR(point.Z, -10 + 0.8660254, 1e-5);
    EXPECT_NEAR(normal.Z, 1, 1e-5);
    const TVector4f up{{{0, 0, 1, 0}}};
    // Casting away from all objects gives null; point and normal are optional here.
    EXPECT_EQ(FScene->RayCastIntersect(start, up), nullptr);
    (void)near;

    // A child beside a parent scaled five times: the quick test before the parent's box must let the whole
    // subtree through, though the ray passes the parent itself and the parent's unscaled extent by.
    group->SetVisible(false);
    auto* scaled = TGLBaseSceneObject::CreateAsChild<TGLBaseSceneObject>(root);
    scaled->Position()->SetPoint(0, 0, -20);
    scaled->Scale()->SetVector(5, 5, 5);
    auto* outlying = TGLBaseSceneObject::CreateAsChild<TGLBaseSceneObject>(scaled);
    outlying->Position()->SetPoint(1, 0, 0);
    TVector4f toOutlying;
    // The child sits at (5, 0, -20): the ray towards it passes the parent's centre at
    // 100/sqrt(425), about 4.85, while the parent's sphere reaches only 5 times 0.866, about 4.33;
    // the child, scaled five times too, has its centre on the ray.
    HmgSubtract(outlying->AbsolutePosition(), start, toOutlying);
    HmgNormalizeInPlace(toOutlying);
    EXPECT_EQ(FScene->RayCastIntersect(start, toOutlying), outlying);
}

// The ray cast keeps each object's sphere in world space between casts: every change that moves what an object
// covers (its place, its parent's, its scale, a new child) must reach the next cast.
TEST_F(Scene, RayCastFollowsMovesScalesAndNewChildren)
{
    TGLBaseSceneObject* root = FScene->Objects();
    const TVector4f start{{{0, 0, 0, 1}}};
    const TVector4f down{{{0, 0, -1, 0}}};
    auto* box = TGLBaseSceneObject::CreateAsChild<TGLBaseSceneObject>(root);
    box->Position()->SetPoint(5, 0, -10);
    // The box's sphere of radius 0.866 around x = 5 does not reach the ray along x = 0.
    EXPECT_EQ(FScene->RayCastIntersect(start, down), nullptr);
    // Whatever reads the new matrix before the cast (here the object's place) leaves the sphere to the cast.
    box->Position()->SetPoint(0, 0, -10);
    // Reading the absolute position first rebuilds the matrix, so the cast cannot rely on seeing
    // the matrix change itself.
    EXPECT_EQ(box->AbsolutePosition().X, 0);
    EXPECT_EQ(FScene->RayCastIntersect(start, down), box);
    box->Position()->SetPoint(5, 0, -10);
    EXPECT_EQ(FScene->RayCastIntersect(start, down), nullptr);

    // Below a parent: the parent's move carries the child onto the ray.
    auto* group = TGLBaseSceneObject::CreateAsChild<TGLBaseSceneObject>(root);
    group->Position()->SetPoint(0, 0, 5);
    auto* inner = TGLBaseSceneObject::CreateAsChild<TGLBaseSceneObject>(group);
    // In world space the child sits at (7, 0, -12); moving the parent to x = -7 brings it to (0,
    // 0, -12), on the ray.
    inner->Position()->SetPoint(7, 0, -17);
    EXPECT_EQ(FScene->RayCastIntersect(start, down), nullptr);
    group->Position()->SetPoint(-7, 0, 5);
    EXPECT_EQ(FScene->RayCastIntersect(start, down), inner);
    group->SetVisible(false);

    // Grown by its scale: at 8 the object (x from -1 to 7) reaches the ray, its own sphere of radius 6.9 too.
    box->Position()->SetPoint(3, 0, -10);
    // Unscaled at x = 3 the box spans 2.5 to 3.5 and misses the ray.
    EXPECT_EQ(FScene->RayCastIntersect(start, down), nullptr);
    box->Scale()->SetVector(8, 8, 8);
    EXPECT_EQ(FScene->RayCastIntersect(start, down), box);
    box->SetVisible(false);

    // A child that comes later widens its parent's sphere, which the cast has kept from before.
    auto* holder = TGLBaseSceneObject::CreateAsChild<TGLBaseSceneObject>(root);
    // The holder at x = 20 misses, and its child is placed at -20 relative to it, so in world
    // space the child is at (0, 0, -10) on the ray.
    holder->Position()->SetPoint(20, 0, -10);
    EXPECT_EQ(FScene->RayCastIntersect(start, down), nullptr);
    auto* late = TGLBaseSceneObject::CreateAsChild<TGLBaseSceneObject>(holder);
    late->Position()->SetPoint(-20, 0, 0);
    // The boxes read before the cast, so that it finds them current.
    EXPECT_LE(holder->AxisAlignedBoundingBoxAbsoluteEx().Min.X, 0);
    EXPECT_EQ(FScene->RayCastIntersect(start, down), late);
}

// The quick test before an object's own must let through every ray that meets the object in world space, however
// its matrix stretches it: a cube six long along its own Z, turned to lie along X, is met up to x = 3 and no further.
TEST_F(Scene, RayCastMeetsTheEndsOfAStretchedTurnedCube)
{
    auto* cube = TGLBaseSceneObject::CreateAsChild<TGLCube>(FScene->Objects());
    cube->Position()->SetPoint(0, 0, -10);
    cube->Scale()->SetVector(1, 1, 6);
    // Turning to +X lays the cube's six-long axis along world X, spanning x from -3 to 3, while
    // its unit height along Z puts the top face at -9.5.
    cube->Direction()->SetVector(1, 0, 0);
    const TVector4f down{{{0, 0, -1, 0}}};
    struct TCase {
        float X;
        bool Hit;
    };
    // Rays at 2.9 and -2.9 fall just inside the ends and 3.1 and -3.1 just outside, so a quick
    // test that ignores the stretch would reject the inner ones.
    for (const TCase& c : {TCase{0, true}, TCase{2.9f, true}, TCase{-2.9f, true}, TCase{3.1f, false},
                           TCase{-3.1f, false}}) {
        SCOPED_TRACE(c.X);
        TVector4f point{};
        TGLBaseSceneObject* hit = FScene->RayCastIntersect(TVector4f{{{c.X, 0, 0, 1}}}, down, &point);
        EXPECT_EQ(hit, c.Hit ? cube : nullptr);
        if (c.Hit) {
            // Hits are expected where the downward ray meets the top face, straight below the
            // start.
            EXPECT_NEAR(point.X, c.X, 1e-4);
            EXPECT_NEAR(point.Z, -9.5, 1e-4);
        }
    }
}

TEST_F(Scene, StreamRoundTripKeepsTheTreeAndTheBuffersCamera)
{
    TGLLightSource* light = AddLight();
    light->SetName("Lamp");
    light->SetLightStyle(lsOmni);
    light->SetLinearAttenuation(0.25f);
    light->SetShining(false);
    auto* camera = TGLBaseSceneObject::CreateAsChild<TGLCamera>(light);
    camera->SetName("Eye");
    camera->SetFocalLength(20);
    camera->SetCameraStyle(csInfinitePerspective);
    FScene->SetObjectsSorting(osNone);
    TSpyBuffer buffer;
    // The buffer's camera is part of the tree, so loading replaces it and the buffer must be
    // pointed at the camera read back.
    buffer.SetCamera(camera);
    FScene->AddBuffer(&buffer);

    TMemoryStream stream;
    FScene->SaveToStream(stream);
    // Sorting is changed after saving so the load can be seen to restore osNone.
    FScene->SetObjectsSorting(osRenderFarthestFirst);
    stream.SetPosition(0);
    FScene->LoadFromStream(stream);

    EXPECT_EQ(FScene->ObjectsSorting(), osNone);
    ASSERT_EQ(FScene->Objects()->Count(), 1);
    auto* lamp = dynamic_cast<TGLLightSource*>(FScene->FindSceneObject("Lamp"));
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->LightStyle(), lsOmni);
    EXPECT_FLOAT_EQ(lamp->LinearAttenuation(), 0.25f);
    EXPECT_FALSE(lamp->Shining());
    // The loaded light is new and takes entry 0 again, so the old tree and its entries are gone
    // before the new one enters.
    EXPECT_EQ(EntryOf(lamp), 0);
    auto* eye = dynamic_cast<TGLCamera*>(FScene->FindSceneObject("Eye"));
    ASSERT_NE(eye, nullptr);
    EXPECT_EQ(eye->Parent(), lamp);
    EXPECT_EQ(eye->FocalLength(), 20);
    EXPECT_EQ(eye->CameraStyle(), csInfinitePerspective);
    // The buffer is expected to hold the newly read camera found by name, not the freed one.
    EXPECT_EQ(buffer.Camera(), eye);
    FScene->RemoveBuffer(&buffer);
}

TEST_F(Scene, StreamRoundTripKeepsPlacementColoursAndTheCamerasTarget)
{
    TGLLightSource* light = AddLight();
    light->SetName("Lamp");
    light->Position()->SetPoint(1, 2, 3);
    light->Ambient()->SetColor(0.1f, 0.2f, 0.3f, 0.4f);
    light->Diffuse()->SetColor(0.5f, 0.6f, 0.7f, 0.8f);
    light->Specular()->SetColor(0.9f, 1, 0, 1);
    light->SpotDirection()->SetVector(0, -1, 0);
    auto* box = TGLBaseSceneObject::CreateAsChild<TVAVodadObject>(FScene->Objects());
    box->SetName("Box");
    box->Position()->SetPoint(4, 5, 6);
    box->Scale()->SetVector(2, 3, 4);
    box->SetTurnAngle(90);
    box->SetVisible(false);
    box->SetPickable(false);
    box->SetShowAxes(true);
    box->SetObjectsSorting(osNone);
    box->SetVisibilityCulling(vcHierarchical);
    box->SetHint("crate");
    // The camera comes before its target in the stream: the target is found once the whole stream is in.
    auto* camera = TGLBaseSceneObject::CreateAsChild<TGLCamera>(light);
    camera->SetName("Eye");
    camera->Position()->SetPoint(0, 0, 10);
    camera->Up()->SetVector(1, 0, 0);
    camera->SetTargetObject(box);
    // Directions and up vectors are taken after the turn and the targeting, so the test compares
    // what the objects hold rather than hand-made values.
    const TVector4f boxDirection = box->Direction()->AsVector();
    const TVector4f cameraDirection = camera->Direction()->AsVector();
    const TVector4f cameraUp = camera->Up()->AsVector();

    TMemoryStream stream;
    FScene->SaveToStream(stream);
    const std::string bytes(stream.Memory(), stream.Memory() + stream.Size());
    // The test checks the saved bytes for the property names of position and ambient colour, each
    // with the byte before it.
    EXPECT_NE(bytes.find("\x14Position.Coordinates"), std::string::npos);
    EXPECT_NE(bytes.find("\x0d" "Ambient.Color"), std::string::npos);
    stream.SetPosition(0);
    FScene->LoadFromStream(stream);

    auto* lamp = dynamic_cast<TGLLightSource*>(FScene->FindSceneObject("Lamp"));
    auto* crate = dynamic_cast<TVAVodadObject*>(FScene->FindSceneObject("Box"));
    auto* eye = dynamic_cast<TGLCamera*>(FScene->FindSceneObject("Eye"));
    ASSERT_TRUE(lamp && crate && eye);
    auto expectVector = [](const TVector4f& v, TVector4f expected, const char* what) {
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(v.V[i], expected.V[i], 1e-6) << what << " " << i;
    };
    expectVector(lamp->Position()->AsVector(), {{{1, 2, 3, 1}}}, "light position");
    expectVector(lamp->Ambient()->Color(), {{{0.1f, 0.2f, 0.3f, 0.4f}}}, "ambient");
    expectVector(lamp->Diffuse()->Color(), {{{0.5f, 0.6f, 0.7f, 0.8f}}}, "diffuse");
    expectVector(lamp->Specular()->Color(), {{{0.9f, 1, 0, 1}}}, "specular");
    expectVector(lamp->SpotDirection()->AsVector(), {{{0, -1, 0, 0}}}, "spot direction");
    expectVector(crate->Position()->AsVector(), {{{4, 5, 6, 1}}}, "box position");
    expectVector(crate->Scale()->AsVector(), {{{2, 3, 4, 0}}}, "box scale");
    // The angle is stored as read and not applied again to the direction read with it.
    expectVector(crate->Direction()->AsVector(), boxDirection, "box direction");
    EXPECT_FLOAT_EQ(crate->TurnAngle(), 90);
    EXPECT_FALSE(crate->Visible());
    EXPECT_FALSE(crate->Pickable());
    EXPECT_TRUE(crate->ShowAxes());
    EXPECT_EQ(crate->ObjectsSorting(), osNone);
    EXPECT_EQ(crate->VisibilityCulling(), vcHierarchical);
    EXPECT_EQ(crate->Hint(), "crate");
    expectVector(eye->Position()->AsVector(), {{{0, 0, 10, 1}}}, "camera position");
    expectVector(eye->Direction()->AsVector(), cameraDirection, "camera direction");
    expectVector(eye->Up()->AsVector(), cameraUp, "camera up");
    // The camera is read before its target, so this link only holds if it is set once the whole
    // stream is in.
    EXPECT_EQ(eye->TargetObject(), crate);
}

TEST_F(Scene, CorruptStreamsFailWithAnError)
{
    AddLight()->SetName("Lamp");
    TMemoryStream stream;
    FScene->SaveToStream(stream);
    std::vector<uint8_t> bytes(static_cast<size_t>(stream.Size()));
    stream.SetPosition(0);
    // The bytes of a good save are copied out, and every shorter prefix of them is then fed to the
    // loader.
    stream.ReadBuffer(bytes.data(), stream.Size());
    // Every truncation fails with an exception and leaves the scene as it was.
    for (size_t size = 0; size < bytes.size(); ++size) {
        TMemoryStream truncated;
        // Sizes run from 0 up to one byte short of the whole, so every truncation, including an
        // empty stream, is tried.
        truncated.WriteBuffer(bytes.data(), static_cast<int64_t>(size));
        truncated.SetPosition(0);
        EXPECT_THROW(FScene->LoadFromStream(truncated), Exception) << size;
        // A failed load is expected to keep the old tree with its single light named Lamp.
        ASSERT_EQ(FScene->Objects()->Count(), 1);
        EXPECT_EQ(FScene->Objects()->Children(0)->Name(), "Lamp");
    }
}

TEST_F(Scene, SceneFilesMayStartWithAResourceHeader)
{
    AddLight()->SetName("Lamp");
    TMemoryStream scene;
    FScene->SaveToStream(scene);
    const TempFolder folder;
    const std::string path = folder / "scene_with_header.bin";
    // The file is a fixed header, a four-byte size claim, then the saved scene; only the claim
    // changes between the two writes.
    auto writeFile = [&](uint32_t claimedSize) {
        TFileStream file(path, fmCreate);
        const uint8_t header[] = {0xFF, 10, 0, 'S', 'C', 'E', 'N', 'E', 0, 0x30, 0x10};
        file.WriteBuffer(header, sizeof header);
        file.WriteBuffer(&claimedSize, 4);
        scene.SetPosition(0);
        file.CopyFrom(scene, scene.Size());
    };
    writeFile(static_cast<uint32_t>(scene.Size()));
    // The tree is emptied first, so finding Lamp afterwards proves the file was read.
    FScene->Objects()->DeleteChildren();
    FScene->LoadFromFile(path);
    EXPECT_NE(FScene->FindSceneObject("Lamp"), nullptr);
    // A header naming more data than the file holds is refused before anything is read.
    writeFile(static_cast<uint32_t>(scene.Size()) + 1);
    // The claim is one byte more than the file holds, so the load fails with EReadError and the
    // Lamp read before stays in place.
    EXPECT_THROW(FScene->LoadFromFile(path), EReadError);
    EXPECT_NE(FScene->FindSceneObject("Lamp"), nullptr);
}

TEST_F(Scene, FogBelongsToASceneBuffer)
{
    TSpyBuffer buffer;
    // The fog expects a scene buffer as owner: none, or the scene itself, is expected to throw
    // EInvalidCast.
    EXPECT_THROW(TGLFogEnvironment fog(nullptr), EInvalidCast);
    EXPECT_THROW(TGLFogEnvironment fog(FScene), EInvalidCast);
    TGLFogEnvironment fog(&buffer);
    EXPECT_TRUE(fog.IsAtDefaultValues());
    fog.SetFogEnd(100);
    // Setting the same end twice is expected to notify once, only for the real change.
    fog.SetFogEnd(100);
    EXPECT_EQ(buffer.Changes, 1);
    EXPECT_FALSE(fog.IsAtDefaultValues());
    TGLFogEnvironment copy(&buffer);
    copy.FogColor()->SetAlpha(0.5f);
    copy.SetFogMode(fmExp);
    fog.Assign(&copy);
    EXPECT_EQ(fog.FogMode(), fmExp);
    // Assign copies every setting of the other fog, so the end of 100 is replaced by the copy's
    // untouched end of 1000 along with its mode and alpha.
    EXPECT_FLOAT_EQ(fog.FogEnd(), 1000);
    EXPECT_FLOAT_EQ(fog.FogColor()->Alpha(), 0.5f);
    // Without a context there is nothing to apply the fog to.
    fog.ApplyFog();
}

TEST_F(Scene, ACameraOutsideTheTreeForgetsItsSceneWhenTheSceneIsFreed)
{
    auto* inTree = TGLBaseSceneObject::CreateAsChild<TGLCamera>(FScene->Objects());
    auto* copy = new TGLCamera(nullptr);
    // Assigning from a camera in the tree gives the detached copy that camera's scene, and a child
    // made under the copy reports it as well.
    copy->Assign(inTree);
    auto* carried = TGLBaseSceneObject::CreateAsChild<TGLBaseSceneObject>(copy);
    ASSERT_EQ(copy->Scene(), FScene);
    ASSERT_EQ(carried->Scene(), FScene);

    Free(FScene);
    FScene = nullptr;
    // Freeing the scene is expected to clear the scene of the copy and of its child, though
    // neither is in the tree.
    EXPECT_EQ(copy->Scene(), nullptr);
    EXPECT_EQ(carried->Scene(), nullptr);
    // Under the sanitizer a change reaching the freed scene would be reported.
    copy->SetFocalLength(35);
    carried->Position()->SetPoint(1, 2, 3);
    Free(copy);
}

TEST_F(Scene, ACameraWatchesOnlyTheSceneItIsGiven)
{
    auto* source = TGLBaseSceneObject::CreateAsChild<TGLCamera>(FScene->Objects());
    auto* other = new TVAVodad(nullptr);
    auto* camera = new TGLCamera(nullptr);
    camera->Assign(source);
    // Setting another scene after Assign is expected to make the camera follow only the new scene.
    camera->SetScene(other);
    // The first scene dying leaves the camera with the one it now shows.
    Free(FScene);
    FScene = nullptr;
    EXPECT_EQ(camera->Scene(), other);
    Free(other);
    // Freeing the scene the camera shows is expected to leave it with none.
    EXPECT_EQ(camera->Scene(), nullptr);
    Free(camera);
}

TEST_F(Scene, AMemoryViewerIsReadBackByItsClassName)
{
    auto* viewer = new TGLMemoryViewer(nullptr);
    viewer->SetName("Offscreen");
    TMemoryStream stream;
    TWriter(stream).WriteRootComponent(viewer);
    Free(viewer);
    stream.SetPosition(0);
    // Reading with no owner returns a new component that the test must free, and the dynamic_cast
    // shows the class was made from the name in the stream.
    TComponent* read = TReader(stream).ReadRootComponent(nullptr);
    EXPECT_NE(dynamic_cast<TGLMemoryViewer*>(read), nullptr);
    EXPECT_EQ(read->Name(), "Offscreen");
    Free(read);
}

/*
 * Tests the scene object tree with gtest: orientation and angle properties, absolute matrices and
 * their inverses, child ordering and cycle refusal, removal and freeing, progress order, behaviour
 * and effect collections and their streaming, change notification, copying, bounding volumes, ray
 * casts, silhouettes, orbiting and material blending. TTestScene implements IVAVodadScene. It owns
 * a root object, counts change notifications made outside its update bracket, and keeps a set of
 * the TTestLight objects registered in its tree. TSceneFixture gives every test a fresh scene and
 * frees it in TearDown. The logging behaviour and effect classes append to gProgressLog, so tests
 * can compare the exact order of calls.
 */
#include "VAVodad.h"

#include "ComponentStreams.h"
#include "GLMaterial.h"
#include "GLSilhouette.h"
#include "GLVectorGeometry.h"
#include "Raises.h"
#include "Streams.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

using ::testing::StartsWith;

namespace {

using Vec = std::array<float, 4>;

// Builds a TVector4f by aggregate initialisation; the triple braces reach the inner component
// array that the helpers below read as v.V.
TVector4f V(float x, float y, float z, float w)
{
    return TVector4f{{{x, y, z, w}}};
}

// Checks the four components one by one, so a failure names the component; a tolerance of 0
// demands exact values, as the default-value checks do.
void ExpectNear(const TVector4f& v, const Vec& expected, float tolerance = 1e-5f)
{
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(v.V[i], expected[i], tolerance) << "component " << i;
}

// Compares every entry m.V[i].V[j] with the identity: 1 on the diagonal, 0 elsewhere, each within
// the given tolerance.
void ExpectIdentity(const TMatrix4f& m, float tolerance)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(m.V[i].V[j], i == j ? 1.0f : 0.0f, tolerance) << i << "," << j;
}

// Has no behaviour of its own; TTestScene::Walk recognises a light only by a dynamic_cast to this
// class.
class TTestLight : public TGLBaseSceneObject {
public:
    using TGLBaseSceneObject::TGLBaseSceneObject;
};

// Differs from a plain object only in reporting IsCamera as true, so the library's camera-specific
// handling applies to it.
class TTestCamera : public TGLBaseSceneObject {
public:
    using TGLBaseSceneObject::TGLBaseSceneObject;

protected:
    bool IsCamera() const override { return true; }
};

// The scene side of the tree: counts notifications, and keeps the lights registered in its tree.
class TTestScene : public TComponent, public IVAVodadScene {
public:
    // The root is created with the scene as its owner, so freeing the scene frees it. SetScene
    // then lets objects added under the root find this scene.
    TTestScene() : TComponent(nullptr), FRoot(new TGLBaseSceneObject(this)) { FRoot->SetScene(this); }

    TGLBaseSceneObject* Objects() const override { return FRoot; }
    // Counts a change only when no BeginUpdate is open, so notifications sent inside a bracket are
    // dropped.
    void NotifyChange(TObject*) override
    {
        if (FUpdates == 0) ++Changes;
    }
    void BeginUpdate() override { ++FUpdates; }
    void EndUpdate() override
    {
        // When the last bracket closes the counter is 0, so the NotifyChange call here counts
        // exactly once: BeginUpdate, any number of changes, EndUpdate adds 1.
        if (--FUpdates == 0) NotifyChange(this);
    }
    // Both walk the whole subtree passed in, not just the one object. Lights is a set, so
    // registering a light twice keeps a single entry.
    void AddLights(TGLBaseSceneObject* aObj) override { Walk(aObj, [this](auto* o) { Lights.insert(o); }); }
    void RemoveLights(TGLBaseSceneObject* aObj) override { Walk(aObj, [this](auto* o) { Lights.erase(o); }); }

    int Changes = 0;
    std::set<TGLBaseSceneObject*> Lights;

private:
    // Depth-first and preorder: the object itself is tested before its children, and the recursion
    // goes as deep as the subtree does.
    template <class F> static void Walk(TGLBaseSceneObject* o, F f)
    {
        if (dynamic_cast<TTestLight*>(o)) f(o);
        for (int32_t i = 0; i < o->Count(); ++i) Walk(o->Children(i), f);
    }

    TGLBaseSceneObject* FRoot;
    int FUpdates = 0;
};

// Members are initialised in declaration order, and Root reads Scene->Objects(), so Scene must
// stay declared first.
struct TSceneFixture : ::testing::Test {
    TTestScene* Scene = new TTestScene;
    TGLBaseSceneObject* Root = Scene->Objects();
    // Freeing the scene frees the root it owns and the objects owned through it. Objects left
    // outside that ownership, such as detached subtrees, are freed by the tests themselves.
    void TearDown() override { Free(Scene); }

    // Creates a T under parent through CreateAsChild, which also makes parent the owner
    // (NewObjectDefaults checks Owner() == parent), and then names it; the default name is empty.
    template <class T = TGLBaseSceneObject> T* Child(TGLBaseSceneObject* parent, const std::string& name = "")
    {
        T* object = TGLBaseSceneObject::CreateAsChild<T>(parent);
        object->SetName(name);
        return object;
    }
};

// Lists the children's names in index order, which is how the ordering tests state their
// expectations.
std::vector<std::string> Names(TGLBaseSceneObject* parent)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < parent->Count(); ++i) names.push_back(parent->Children(i)->Name());
    return names;
}

// Appends its name to a shared log on every progress step.
std::vector<std::string> gProgressLog;

// Writes "behaviour <name>" on each progress step. Tests that stream it or create it by class call
// AddXCollectionItemClass<TLogBehaviour>() first.
class TLogBehaviour : public TGLBehaviour {
public:
    explicit TLogBehaviour(TGLXCollection* aOwner) : TGLBehaviour(aOwner, XCollectionItemClassOf<TLogBehaviour>()) {}
    void DoProgress(const TProgressTimes&) override { gProgressLog.push_back("behaviour " + Name()); }
};

// Logs both progress and render calls. BehaviourAndEffectCollections shows that RenderPreEffects
// and RenderPostEffects never reach this plain effect's Render.
class TLogEffect : public TGLObjectEffect {
public:
    explicit TLogEffect(TGLXCollection* aOwner) : TGLObjectEffect(aOwner, XCollectionItemClassOf<TLogEffect>()) {}
    void DoProgress(const TProgressTimes&) override { gProgressLog.push_back("effect " + Name()); }
    void Render(TGLRenderContextInfo&) override { gProgressLog.push_back("render " + Name()); }
};

// Logs only Render; as a post effect it is the kind that RenderPostEffects draws.
class TLogPostEffect : public TGLObjectPostEffect {
public:
    explicit TLogPostEffect(TGLXCollection* aOwner)
        : TGLObjectPostEffect(aOwner, XCollectionItemClassOf<TLogPostEffect>())
    {
    }
    void Render(TGLRenderContextInfo&) override { gProgressLog.push_back("render " + Name()); }
};

// Keeps a free-notified reference to a scene object.
class TWatcher : public TComponent {
public:
    // Has no owner, so the tests keep it on the stack and it is destroyed at the end of their
    // scope.
    TWatcher() : TComponent(nullptr) {}
    // FreeNotification asks the object to send this component an opRemove notification when it is
    // destroyed, which Notification below uses to clear Watched.
    void Watch(TGLBaseSceneObject* object)
    {
        Watched = object;
        object->FreeNotification(this);
    }
    // Clears the reference only for the watched object. The base call still runs for every
    // notification, which keeps the component's owned-component list in step; FreeingASubtree
    // checks that this list ends empty.
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        if (Operation == opRemove && AComponent == Watched) Watched = nullptr;
        TComponent::Notification(AComponent, Operation);
    }
    TGLBaseSceneObject* Watched = nullptr;
};

} // namespace

// A new object has an identity matrix, a position with w = 1, direction, up and scale vectors with
// w = 0, and CreateAsChild makes its parent both Parent and Owner.
TEST_F(TSceneFixture, NewObjectDefaults)
{
    TGLBaseSceneObject* o = Child(Root);
    ExpectIdentity(o->Matrix(), 0);
    ExpectNear(o->Position()->AsVector(), {0, 0, 0, 1}, 0);
    ExpectNear(o->Direction()->AsVector(), {0, 0, 1, 0}, 0);
    ExpectNear(o->Up()->AsVector(), {0, 1, 0, 0}, 0);
    ExpectNear(o->Scale()->AsVector(), {1, 1, 1, 0}, 0);
    EXPECT_TRUE(o->Visible());
    EXPECT_TRUE(o->Pickable());
    EXPECT_EQ(o->Scene(), Scene);
    EXPECT_EQ(o->Parent(), Root);
    EXPECT_EQ(o->Owner(), Root);
    EXPECT_EQ(o->GetParentComponent(), Scene); // under the root, the scene is the streaming parent
}

// Direction and Up are normalised and kept perpendicular. A zero direction passed to SetDirection
// is ignored, and a zero coordinate write falls back to (0, 0, 1).
TEST_F(TSceneFixture, DirectionAndUpStayOrthonormal)
{
    TGLBaseSceneObject* o = Child(Root);
    // A zero vector with CsVector style, with no owner, used only as the argument to SetDirection.
    TGLCoordinates zero(nullptr, V(0, 0, 0, 0), CsVector);
    o->SetDirection(&zero); // ignored by the property
    ExpectNear(o->Direction()->AsVector(), {0, 0, 1, 0});

    o->Direction()->SetVector(1, 1, 0);
    // (1, 1, 0) normalised: each non-zero component becomes 1 / sqrt(2) = sqrt(0.5), about 0.7071.
    const float h = std::sqrt(0.5f);
    ExpectNear(o->Direction()->AsVector(), {h, h, 0, 0});
    EXPECT_NEAR(HmgDot(o->Direction()->AsVector(), o->Up()->AsVector()), 0, 1e-6);
    EXPECT_NEAR(HmgLength(o->Up()->AsVector()), 1, 1e-6);

    // A coordinate write of zero resets Direction and recomputes Up.
    o->Direction()->SetVector(0, 0, 0);
    ExpectNear(o->Direction()->AsVector(), {0, 0, 1, 0});
    EXPECT_NEAR(HmgDot(o->Direction()->AsVector(), o->Up()->AsVector()), 0, 1e-6);

    // Parallel to Up: Right falls back to (0, 0, 1) x Up = (-1, 0, 0), so Up becomes (0, 0, -1).
    TGLBaseSceneObject* p = Child(Root);
    p->Direction()->SetVector(0, 1, 0);
    ExpectNear(p->Direction()->AsVector(), {0, 1, 0, 0});
    ExpectNear(p->Up()->AsVector(), {0, 0, -1, 0});
    // Up along Z and Direction along Z: the second fallback, (1, 0, 0) x Up.
    TGLBaseSceneObject* q = Child(Root);
    // Setting Up along Z while Direction is still the default Z turns Direction to (1, 0, 0), as
    // asserted next.
    q->Up()->SetVector(0, 0, 1);
    ExpectNear(q->Direction()->AsVector(), {1, 0, 0, 0});
    q->Direction()->SetVector(0, 0, 1);
    ExpectNear(q->Direction()->AsVector(), {0, 0, 1, 0});
    ExpectNear(q->Up()->AsVector(), {-1, 0, 0, 0});
}

// Each angle setter stores the wrapped angle and rotates by the old angle minus the new one; an
// unchanged value does nothing and sends no notification.
TEST_F(TSceneFixture, AngleSettersTurnByOldMinusNew)
{
    TGLBaseSceneObject* o = Child(Root);
    o->SetTurnAngle(90);
    EXPECT_EQ(o->TurnAngle(), 90);
    ExpectNear(o->Direction()->AsVector(), {1, 0, 0, 0});
    ExpectNear(o->Up()->AsVector(), {0, 1, 0, 0});

    // Snapshot of the scene's counter, so the repeated set can be shown to notify nothing.
    const int changes = Scene->Changes;
    o->SetTurnAngle(90); // the same value: nothing
    EXPECT_EQ(Scene->Changes, changes);
    ExpectNear(o->Direction()->AsVector(), {1, 0, 0, 0});

    TGLBaseSceneObject* p = Child(Root);
    // 450 wraps to 450 - 360 = 90, and turning by 0 - 450 = -450 is the same as -90, so Direction
    // ends at (1, 0, 0) like o's.
    p->SetTurnAngle(450); // stored wrapped, turned by -450 = -90 (mod 360)
    EXPECT_EQ(p->TurnAngle(), 90);
    ExpectNear(p->Direction()->AsVector(), {1, 0, 0, 0}, 1e-5f);

    TGLBaseSceneObject* q = Child(Root);
    q->SetPitchAngle(90); // about Right = Direction x Up = (-1, 0, 0)
    ExpectNear(q->Direction()->AsVector(), {0, 1, 0, 0});
    ExpectNear(q->Up()->AsVector(), {0, 0, -1, 0});
    // 190 is stored as 190 - 360 = -170.
    q->SetPitchAngle(190);
    EXPECT_EQ(q->PitchAngle(), -170);

    TGLBaseSceneObject* r = Child(Root);
    // Rolling about Direction moves Up from (0, 1, 0) to (-1, 0, 0) and leaves Direction at (0, 0,
    // 1).
    r->SetRollAngle(90); // about Direction
    ExpectNear(r->Up()->AsVector(), {-1, 0, 0, 0});
    ExpectNear(r->Direction()->AsVector(), {0, 0, 1, 0});
    // The matrix follows: its rows are Left x scale, Up and Direction.
    ExpectNear(r->Matrix().Y, {-1, 0, 0, 0});
}

// Turn(30) moves Direction from (0, 0, 1) to (-sin 30, 0, cos 30) = (-0.5, 0, 0.866).
// ResetRotations restores the default Direction and a Rotation of (0, 0, 0, 1).
TEST_F(TSceneFixture, RelativeRotationsKeepTheirAngle)
{
    TGLBaseSceneObject* o = Child(Root);
    o->Turn(30); // the rotation routine turns by minus the angle it is given
    EXPECT_NEAR(o->Direction()->X(), -0.5, 1e-6);
    EXPECT_NEAR(o->Direction()->Z(), std::cos(30 * M_PI / 180), 1e-6);
    o->ResetRotations();
    ExpectNear(o->Direction()->AsVector(), {0, 0, 1, 0}, 0);
    ExpectNear(o->Rotation()->AsVector(), {0, 0, 0, 1}, 0);
    // Pitch(45) raises Direction.Y to sin 45, about 0.707, while PitchAngle reads -45.
    o->Pitch(45);
    EXPECT_NEAR(o->Direction()->Y(), std::sin(45 * M_PI / 180), 1e-6);
    EXPECT_NEAR(o->PitchAngle(), -45, 1e-4);
    // Turning by 90 from a reset orientation gives Direction (-1, 0, 0) with TurnAngle reading 90.
    o->ResetAndPitchTurnRoll(0, 90, 0);
    ExpectNear(o->Direction()->AsVector(), {-1, 0, 0, 0});
    EXPECT_EQ(o->TurnAngle(), 90);
}

// Chain a, b, c. b is turned 90 degrees, so its rows are Left (0, 0, -1), Up (0, 1, 0) and
// Direction (1, 0, 0). c's local (0, 0, 3) therefore lands 3 along world X: (1 + 3, 0 + 2, 0) =
// (4, 2, 0).
TEST_F(TSceneFixture, AbsoluteMatricesFollowMovesTurnsAndReparenting)
{
    TGLBaseSceneObject* a = Child(Root, "a");
    TGLBaseSceneObject* b = Child(a, "b");
    TGLBaseSceneObject* c = Child(b, "c");
    a->Position()->SetPoint(1, 0, 0);
    b->Position()->SetPoint(0, 2, 0);
    b->SetTurnAngle(90); // b's Z axis is the world's X
    c->Position()->SetPoint(0, 0, 3);
    ExpectNear(c->AbsolutePosition(), {4, 2, 0, 1});
    ExpectNear(c->AbsoluteDirection(), {1, 0, 0, 0});

    // Moving the root of the subtree marks every absolute matrix below it stale, once.
    a->Position()->SetPoint(10, 0, 0);
    // Until the next read each object still carries ocAbsoluteMatrix in its change set: the move
    // only marks the subtree, and recomputation happens on demand.
    for (TGLBaseSceneObject* o : {a, b, c}) EXPECT_TRUE(o->Changes().Contains(ocAbsoluteMatrix));
    // a moved to x = 10, so c is at (10 + 3, 2, 0).
    ExpectNear(c->AbsolutePosition(), {13, 2, 0, 1});
    ExpectNear(c->LocalToAbsolute(V(0, 0, 1, 0)), {1, 0, 0, 0});
    // Relative to c at (13, 2, 0) the world point is offset by (0, 0, 1). c's local X axis points
    // along world (0, 0, -1), so the local point is (-1, 0, 0).
    ExpectNear(c->AbsoluteToLocal(V(13, 2, 1, 1)), {-1, 0, 0, 1});

    // A scaled parent: positions below it scale too.
    a->Scale()->SetVector(2, 2, 2);
    // With a scaled by 2, b's offset becomes (0, 4, 0) and c's 3 along b's Z becomes 6 along world
    // X: (10 + 6, 4, 0).
    ExpectNear(c->AbsolutePosition(), {16, 4, 0, 1});
    // c's absolute 3x3 rows are (0, 0, -2), (0, 2, 0) and (2, 0, 0), whose diagonal is (0, 2, 0).
    ExpectNear(c->AbsoluteScale(), {0, 2, 0, 0}, 1e-5f); // the diagonal of a turned matrix

    // Re-parented to the root's child a2: only a2's transformation applies.
    TGLBaseSceneObject* a2 = Child(Root, "a2");
    a2->Position()->SetPoint(0, 0, -5);
    // Under a2 at (0, 0, -5), c's local (0, 0, 3) gives (0, 0, -2); the matrices of a and b no
    // longer apply.
    c->MoveTo(a2);
    ExpectNear(c->AbsolutePosition(), {0, 0, -2, 1});

    // Under the root the absolute matrix is the local one, whatever the root holds.
    Root->Position()->SetPoint(100, 100, 100);
    ExpectNear(a2->AbsolutePosition(), {0, 0, -5, 1});

    // Left without a parent, the absolute matrix no longer holds the old parent's.
    c->MoveTo(nullptr);
    // Only c's local position remains. c is freed explicitly below because it no longer hangs in
    // the scene tree.
    ExpectNear(c->AbsolutePosition(), {0, 0, 3, 1});
    EXPECT_EQ(c->Scene(), nullptr);
    Free(c);
}

// Builds random three-level chains and checks that AbsoluteMatrix times InvAbsoluteMatrix is close
// to the identity. The fixed seed 7 makes every run build the same chains.
TEST_F(TSceneFixture, InverseMatchesTheAbsoluteMatrixOnBothPaths)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-5, 5);
    // Each shape is built once without and once with a non-uniform Scale (x in [1, 6], y 0.5, z
    // 2), so rigid chains and scaled chains are both checked.
    for (bool scaled : {false, true})
        for (int round = 0; round < 20; ++round) {
            TGLBaseSceneObject* parent = Root;
            for (int depth = 0; depth < 3; ++depth) {
                TGLBaseSceneObject* o = Child(parent);
                o->Position()->SetPoint(coord(rng), coord(rng), coord(rng));
                o->Direction()->SetVector(coord(rng), coord(rng), coord(rng) + 0.1f);
                o->Up()->SetVector(coord(rng), coord(rng) + 0.1f, coord(rng));
                if (scaled) o->Scale()->SetVector(1 + std::fabs(coord(rng)), 0.5f, 2);
                parent = o;
            }
            TMatrix4f product;
            MatrixProduct(parent->AbsoluteMatrix(), parent->InvAbsoluteMatrix(), product);
            // 1e-3 allows for float error carried through three levels of products and the
            // inversion.
            ExpectIdentity(product, 1e-3f);
        }
}

// Covers a forced local matrix, writes of the absolute matrix, and the absolute direction setter,
// all under a parent placed at (1, 2, 3).
TEST_F(TSceneFixture, ForcedAndWrittenMatrices)
{
    TGLBaseSceneObject* parent = Child(Root);
    parent->Position()->SetPoint(1, 2, 3);
    TGLBaseSceneObject* o = Child(parent);

    // A forced matrix with a non-uniform scale and shear, while Scale still reads (1, 1, 1): the inverse must
    // come from a general inversion.
    TMatrix4f forced = IdentityHmgMatrix;
    // Rows X (2, 0.5, 0) and Y (0, 3, 0) give a non-uniform scale with shear, and W (1, 1, 1) is
    // the translation.
    forced.X = V(2, 0.5f, 0, 0);
    forced.Y = V(0, 3, 0, 0);
    forced.W = V(1, 1, 1, 1);
    o->ForceLocalMatrix(forced);
    TMatrix4f product;
    MatrixProduct(o->AbsoluteMatrix(), o->InvAbsoluteMatrix(), product);
    ExpectIdentity(product, 1e-5f);

    // Writing the absolute matrix on an object whose cache was never computed.
    TGLBaseSceneObject* fresh = Child(parent);
    // Absolute target (5, 5, 5) under the parent at (1, 2, 3) must give the local position (5 - 1,
    // 5 - 2, 5 - 3) = (4, 3, 2).
    TMatrix4f target = IdentityHmgMatrix;
    target.W = V(5, 5, 5, 1);
    fresh->SetAbsoluteMatrix(target);
    ExpectNear(fresh->AbsolutePosition(), {5, 5, 5, 1});
    ExpectNear(fresh->Position()->AsVector(), {4, 3, 2, 1});

    // Writing back the old absolute matrix after a move returns the object (the cache is brought up to date
    // before the comparison).
    const TMatrix4f old = fresh->AbsoluteMatrix();
    // Moving to the origin changes the local matrix, so the cached absolute matrix differs from
    // old when old is written back below.
    fresh->Position()->SetPoint(0, 0, 0);
    fresh->SetAbsoluteMatrix(old);
    ExpectNear(fresh->AbsolutePosition(), {5, 5, 5, 1});

    ExpectNear(fresh->AbsoluteXVector(), {1, 0, 0, 0});
    // Only rotation applies to a direction, so (1, 0, 0) becomes the local Direction unchanged,
    // with no offset from the parent's translation.
    fresh->SetAbsoluteAffineDirection(TVector3f{{{1, 0, 0}}}); // a direction: the parent's offset does not apply
    ExpectNear(fresh->Direction()->AsVector(), {1, 0, 0, 0});
}

// Ordering moves clamp out-of-range indices. ExchangeChildrenSafe ignores an invalid or equal pair
// without notifying, while ExchangeChildren, Children and Insert throw EListError for index 3 or
// more.
TEST_F(TSceneFixture, ChildOrderOperations)
{
    TGLBaseSceneObject* a = Child(Root, "a");
    Child(Root, "b");
    Child(Root, "c");
    TGLBaseSceneObject* b = Root->Children(1);
    // 99 is past the end and is clamped to the last index: a, b, c becomes a, c, b. Below, -5 is
    // clamped to 0.
    b->SetIndex(99);
    EXPECT_EQ(Names(Root), (std::vector<std::string>{"a", "c", "b"}));
    b->SetIndex(-5);
    EXPECT_EQ(Names(Root), (std::vector<std::string>{"b", "a", "c"}));
    b->MoveLast();
    EXPECT_EQ(Names(Root), (std::vector<std::string>{"a", "c", "b"}));
    b->MoveFirst();
    // MoveFirst gives b, a, c, and MoveDown swaps b with the next child: a, b, c.
    b->MoveDown();
    EXPECT_EQ(Names(Root), (std::vector<std::string>{"a", "b", "c"}));
    b->MoveUp();
    b->MoveUp(); // already first: nothing
    EXPECT_EQ(Names(Root), (std::vector<std::string>{"b", "a", "c"}));
    const int changes = Scene->Changes;
    Root->ExchangeChildrenSafe(0, 3);
    Root->ExchangeChildrenSafe(1, 1);
    EXPECT_EQ(Scene->Changes, changes);
    // b, a, c with indices 0 and 2 swapped gives c, a, b, and this real swap does notify the
    // scene.
    Root->ExchangeChildren(0, 2);
    EXPECT_EQ(Names(Root), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_GT(Scene->Changes, changes);

    EXPECT_THROW(Root->ExchangeChildren(0, 3), EListError);
    EXPECT_THROW(Root->Children(3), EListError);
    EXPECT_THROW(Root->Insert(5, new TGLBaseSceneObject(a)), EListError); // owned by a, freed with it
    TGLBaseSceneObject* grandChild = Child(Child(a, "a1"), "a11");
    // Both the AddChild and the Insert of a under its own grandchild are refused. a keeps Root as
    // its parent, as checked below.
    EXPECT_THROW(grandChild->AddChild(a), EAssertionFailed); // a has a parent, and is an ancestor
    EXPECT_THROW(grandChild->Insert(0, a), EAssertionFailed);
    EXPECT_THROW(a->Insert(0, a), EAssertionFailed);
    EXPECT_EQ(a->Parent(), Root);
    EXPECT_EQ(MessageOf<EAssertionFailed>([&] { grandChild->MoveChildUp(0); }), // never had a child
              "No children found! (VAVodad\\Source\\VAVodad)");
    // EndUpdate without a matching BeginUpdate raises an assertion with this message.
    EXPECT_EQ(MessageOf<EAssertionFailed>([&] { a->EndUpdate(); }),
              "Unbalanced Begin/EndUpdate (VAVodad\\Source\\VAVodad)");
}

// An object is refused under itself and under any object of its own subtree, however deep, whether it still hangs
// in the tree (a move) or was taken out with its children; a childless object and a subtree elsewhere are taken.
TEST_F(TSceneFixture, ACycleIsRefusedAtAnyDepth)
{
    // Expected text of the cycle assertion; each refused call below must raise exactly this
    // message.
    const std::string cycle = "A scene object cannot be a child of its own subtree (VAVodad\\Source\\VAVodad)";
    // Depth 1 makes top, middle and bottom the same object; depth 500 makes the check walk a long
    // chain of ancestors.
    for (const int depth : {1, 2, 3, 500}) {
        SCOPED_TRACE(depth);
        std::vector<TGLBaseSceneObject*> chain{Child(Root)};
        while (static_cast<int>(chain.size()) < depth) chain.push_back(Child(chain.back()));
        TGLBaseSceneObject* const top = chain.front();
        TGLBaseSceneObject* const bottom = chain.back();
        TGLBaseSceneObject* const middle = chain[chain.size() / 2];
        EXPECT_EQ(MessageOf<EAssertionFailed>([&] { bottom->AddChild(bottom); }), cycle);
        EXPECT_EQ(MessageOf<EAssertionFailed>([&] { bottom->Insert(0, bottom); }), cycle);
        EXPECT_EQ(MessageOf<EAssertionFailed>([&] { bottom->Insert(0, middle); }), cycle);
        EXPECT_EQ(MessageOf<EAssertionFailed>([&] { bottom->Insert(0, top); }), cycle);
        // Passing false detaches top without handing its children up, so the chain stays intact
        // below it while top has no parent.
        Root->Remove(top, false);
        EXPECT_EQ(MessageOf<EAssertionFailed>([&] { bottom->AddChild(top); }), cycle);
        EXPECT_EQ(top->Parent(), nullptr);
        for (size_t i = 1; i < chain.size(); ++i) EXPECT_EQ(chain[i]->Parent(), chain[i - 1]);
        // top goes back under the root, so the legal inserts below act on a chain that is part of
        // the scene again.
        Root->AddChild(top);
        // Legal: a new leaf at the bottom, and another subtree moved under it.
        TGLBaseSceneObject* const leaf = Child(bottom);
        TGLBaseSceneObject* const other = Child(Root);
        Child(other);
        // other brings its own child along; since it is not an ancestor of bottom, the insert
        // succeeds.
        bottom->Insert(0, other);
        EXPECT_EQ(other->Parent(), bottom);
        EXPECT_EQ(leaf->Parent(), bottom);
        // Clears the root so the next depth starts from an empty tree.
        Root->DeleteChildren();
    }
}

// Name matching ignores case ("TARGET" finds "Target"). With false the nested match under first is
// returned before the direct child "target"; with true the direct child is returned.
TEST_F(TSceneFixture, FindChildPrefersTheDeeperMatch)
{
    TGLBaseSceneObject* first = Child(Root, "first");
    TGLBaseSceneObject* deep = Child(first, "Target");
    TGLBaseSceneObject* direct = Child(Root, "target");
    EXPECT_EQ(Root->FindChild("TARGET", false), deep);
    EXPECT_EQ(Root->FindChild("target", true), direct);
    EXPECT_EQ(Root->FindChild("missing", false), nullptr);
    EXPECT_EQ(deep->FindChild("x", false), nullptr);
}

// Remove with true hands mid's children to p in reverse order: x, y, z, light becomes light, z, y,
// x. The light stays registered with the scene.
TEST_F(TSceneFixture, RemoveKeepingChildrenReversesThem)
{
    TGLBaseSceneObject* p = Child(Root, "p");
    TGLBaseSceneObject* mid = Child(p, "mid");
    for (const char* name : {"x", "y", "z"}) Child(mid, name);
    TTestLight* light = Child<TTestLight>(mid, "light");
    EXPECT_EQ(Scene->Lights, std::set<TGLBaseSceneObject*>{light});

    // mid leaves both the tree and the scene, while its children, now directly under p, keep the
    // scene.
    p->Remove(mid, true);
    EXPECT_EQ(Names(p), (std::vector<std::string>{"light", "z", "y", "x"}));
    EXPECT_EQ(mid->Parent(), nullptr);
    EXPECT_EQ(mid->Scene(), nullptr);
    EXPECT_EQ(light->Scene(), Scene);
    EXPECT_EQ(Scene->Lights, std::set<TGLBaseSceneObject*>{light});

    TGLBaseSceneObject* other = Child(p, "other");
    TGLBaseSceneObject* kept = Child(other, "kept");
    // Remove with false keeps kept under other, and the whole detached subtree loses its scene.
    p->Remove(other, false);
    EXPECT_EQ(kept->Parent(), other);
    EXPECT_EQ(kept->Scene(), nullptr); // no longer in any scene
    // Both detached objects are outside the tree the root frees, so the test frees them itself.
    Free(mid);
    Free(other);
}

// Within one DoProgress step children run first, in reverse index order (c2 before c1), then the
// behaviours in order, then the effects, and the object's own OnProgress last.
TEST_F(TSceneFixture, ProgressOrder)
{
    gProgressLog.clear();
    AddXCollectionItemClass<TLogBehaviour>();
    TGLBaseSceneObject* p = Child(Root, "p");
    for (const char* name : {"c1", "c2"}) {
        TGLBaseSceneObject* c = Child(p, name);
        // The lambda captures c by value, so each child logs its own name.
        c->OnProgress = [c](TObject*, double, double) { gProgressLog.push_back("progress " + c->Name()); };
    }
    for (const char* name : {"b1", "b2"}) p->AddNewBehaviour(XCollectionItemClassOf<TLogBehaviour>())->SetName(name);
    p->AddNewEffect(XCollectionItemClassOf<TLogEffect>())->SetName("e1");
    double delta = 0, time = 0;
    p->OnProgress = [&](TObject*, double d, double t) {
        gProgressLog.push_back("progress p");
        delta = d;
        time = t;
    };
    // The delta of 0.25 and the time of 3.5 reach OnProgress unchanged, as checked after the
    // order.
    Root->DoProgress(TProgressTimes{0.25, 3.5});
    EXPECT_EQ(gProgressLog, (std::vector<std::string>{"progress c2", "progress c1", "behaviour b1", "behaviour b2",
                                                      "effect e1", "progress p"}));
    EXPECT_EQ(delta, 0.25);
    EXPECT_EQ(time, 3.5);
}

// Each collection accepts only its own item kind: a wrong class raises an assertion and adds
// nothing. Collections are named under their owner as "o.Behaviours" and "o.Effects".
TEST_F(TSceneFixture, BehaviourAndEffectCollections)
{
    TGLBaseSceneObject* o = Child(Root, "o");
    EXPECT_THAT(MessageOf<EAssertionFailed>([&] { o->AddNewBehaviour(XCollectionItemClassOf<TLogEffect>()); }),
                StartsWith("Assertion failure (VAVodad\\Source\\VAVodad"));
    EXPECT_EQ(o->Behaviours()->Count(), 0);
    EXPECT_THROW(o->AddNewEffect(XCollectionItemClassOf<TLogBehaviour>()), EAssertionFailed);
    EXPECT_EQ(o->Effects()->Count(), 0);
    EXPECT_EQ(o->Behaviours()->GetNamePath(), "o.Behaviours");
    EXPECT_EQ(o->Effects()->GetNamePath(), "o.Effects");
    // A behaviours collection needs an owning object; a null owner raises an assertion.
    EXPECT_THROW(TGLBehaviours(nullptr), EAssertionFailed);

    auto* b = static_cast<TGLBaseBehaviour*>(o->GetOrCreateBehaviour(XCollectionItemClassOf<TLogBehaviour>()));
    // GetOrCreateBehaviour returns the existing item of the class instead of creating a second
    // one.
    EXPECT_EQ(o->GetOrCreateBehaviour(XCollectionItemClassOf<TLogBehaviour>()), b);
    EXPECT_EQ(b->OwnerBaseSceneObject(), o);

    // Only post effects draw.
    gProgressLog.clear();
    o->AddNewEffect(XCollectionItemClassOf<TLogEffect>())->SetName("plain");
    o->AddNewEffect(XCollectionItemClassOf<TLogPostEffect>())->SetName("post");
    TGLRenderContextInfo rci{};
    // Only "render post" must appear after both passes, so neither pass calls the plain effect's
    // Render.
    o->RenderPreEffects(rci);
    o->RenderPostEffects(rci);
    EXPECT_EQ(gProgressLog, (std::vector<std::string>{"render post"}));
}

// Writes behaviours and effects and reads them back, checks the byte tail of a behaviour
// collection, and shows that a changed trailing marker is refused.
TEST_F(TSceneFixture, CollectionsStreamWithTheirMarkers)
{
    AddXCollectionItemClass<TLogBehaviour>();
    AddXCollectionItemClass<TLogEffect>();
    TGLBaseSceneObject* o = Child(Root, "o");
    o->AddNewBehaviour(XCollectionItemClassOf<TLogBehaviour>())->SetName("b");
    o->AddNewEffect(XCollectionItemClassOf<TLogEffect>())->SetName("e");
    o->SetTagFloat(0.5f);

    TMemoryStream behaviourStream;
    {
        TWriter writer(behaviourStream);
        o->Behaviours()->WriteToFiler(writer);
    }
    // After the class name: the item header (version 0, name "b"), then the behaviour's Integer 0.
    const std::vector<uint8_t> tail = {vaInt8, 0, vaString, 1, 'b', vaInt8, 0};
    const auto* bytes = behaviourStream.Memory();
    const std::vector<uint8_t> written(bytes, bytes + behaviourStream.Size());
    ASSERT_GE(written.size(), tail.size());
    // Compares only the last seven bytes; the class name written before them is not checked.
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), written.end() - tail.size()));

    // Through the component stream.
    TMemoryStream stream;
    // Written as a root component and read into a new object, the copy gets the same items, the
    // effect's class is preserved, and TagFloat 0.5 is restored.
    TWriter(stream).WriteRootComponent(o);
    TGLBaseSceneObject* copy = Child(Root, "copy");
    stream.SetPosition(0);
    TReader(stream).ReadRootComponent(copy);
    ASSERT_EQ(copy->Behaviours()->Count(), 1);
    EXPECT_EQ(copy->Behaviours()->Items(0)->Name(), "b");
    ASSERT_EQ(copy->Effects()->Count(), 1);
    EXPECT_EQ(copy->Effects()->Items(0)->Name(), "e");
    EXPECT_NE(dynamic_cast<TLogEffect*>(copy->Effects()->Items(0)), nullptr);
    EXPECT_EQ(copy->TagFloat(), 0.5f);

    // A marker other than 0 is refused.
    std::vector<uint8_t> corrupt = written;
    // Sets the behaviour's trailing marker to 1.
    corrupt.back() = 1;
    TMemoryStream corruptStream;
    corruptStream.WriteBuffer(corrupt.data(), corrupt.size());
    corruptStream.SetPosition(0);
    TReader reader(corruptStream);
    // Reads the collection straight from the raw bytes, without any component header, so only the
    // marker differs from a valid stream.
    EXPECT_THROW(copy->Behaviours()->ReadFromFiler(reader), EAssertionFailed);
}

// A position write notifies the scene at once. Inside the object's BeginUpdate/EndUpdate two
// changes notify nothing, and EndUpdate sends one.
TEST_F(TSceneFixture, NotificationReachesTheSceneUnlessHeldBack)
{
    TGLBaseSceneObject* o = Child(Root);
    int changes = Scene->Changes;
    o->Position()->SetPoint(1, 0, 0);
    EXPECT_GT(Scene->Changes, changes);

    o->BeginUpdate();
    changes = Scene->Changes;
    o->Position()->SetPoint(2, 0, 0);
    o->SetVisible(false);
    EXPECT_EQ(Scene->Changes, changes);
    o->EndUpdate();
    EXPECT_EQ(Scene->Changes, changes + 1);

    // Read from a stream: the properties read do not notify.
    TMemoryStream stream;
    TWriter(stream).WriteRootComponent(o);
    stream.SetPosition(0);
    changes = Scene->Changes;
    o->SetTagFloat(0);
    TReader(stream).ReadRootComponent(o);
    // SetTagFloat(0) lies inside the counted span, and the total still rises by exactly one.
    EXPECT_EQ(Scene->Changes, changes + 1); // only Loaded's Position.W := 1
}

// Freeing a subtree with a camera, a light, a watched object, an item-carrying leaf and a child
// owned by another component leaves no registered lights, no watched references and no owned
// components behind.
TEST_F(TSceneFixture, FreeingASubtreeLeavesNothingDangling)
{
    AddXCollectionItemClass<TLogBehaviour>();
    TWatcher watcher;
    TGLBaseSceneObject* top = Child(Root, "top");
    TTestCamera* camera = Child<TTestCamera>(top, "camera");
    TGLBaseSceneObject* underCamera = Child(camera, "underCamera");
    TTestLight* light = Child<TTestLight>(underCamera, "light");
    TGLBaseSceneObject* leaf = Child(top, "leaf");
    leaf->AddNewBehaviour(XCollectionItemClassOf<TLogBehaviour>());
    leaf->AddNewEffect(XCollectionItemClassOf<TLogPostEffect>());
    watcher.Watch(underCamera);
    TWatcher lightWatcher;
    lightWatcher.Watch(light);
    // Owned by another component than its parent.
    TGLBaseSceneObject* foreign = new TGLBaseSceneObject(&watcher);
    // foreign hangs under top while the watcher owns it; the test later expects the watcher's
    // component count to drop to 0.
    top->AddChild(foreign);
    EXPECT_EQ(Scene->Lights.size(), 1u);

    std::string movedTo;
    // Records the name of the new parent when underCamera is re-added somewhere during the free.
    underCamera->OnAddedToParent = [&](TObject* sender) {
        movedTo = static_cast<TGLBaseSceneObject*>(sender)->Parent()->Name();
    };

    Free(top);
    EXPECT_EQ(movedTo, "top"); // the camera went first and handed its child up
    EXPECT_EQ(watcher.Watched, nullptr);
    EXPECT_EQ(lightWatcher.Watched, nullptr);
    EXPECT_EQ(watcher.ComponentCount(), 0);
    EXPECT_TRUE(Scene->Lights.empty());
    EXPECT_EQ(Root->Count(), 0);
}

// Children leave from the front, the middle and the end, with reorders between: the others keep their order and
// indices, and the root, which owns them, keeps its components in step.
TEST_F(TSceneFixture, FreedChildrenLeaveTheOthersInOrder)
{
    std::vector<TGLBaseSceneObject*> objects;
    for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h"}) {
        // Owned by Root and added as its child, so Root's component list and child list hold the
        // same objects.
        objects.push_back(new TGLBaseSceneObject(Root));
        objects.back()->SetName(name);
        Root->AddChild(objects.back());
    }
    const auto named = [&](char name) { return objects[name - 'a']; };
    Free(named('a'));
    Free(named('d'));
    // a and d are gone from a..h; e moves from index 4 to index 2.
    EXPECT_EQ(Names(Root), (std::vector<std::string>{"b", "c", "e", "f", "g", "h"}));
    EXPECT_EQ(named('e')->Index(), 2);
    // h, b, c, e, f, g; freeing c and h then leaves b, e, f, g.
    named('h')->MoveFirst();
    Free(named('c'));
    Free(named('h'));
    EXPECT_EQ(Names(Root), (std::vector<std::string>{"b", "e", "f", "g"}));
    Free(named('g'));
    Free(named('b'));
    Free(named('e'));
    TGLBaseSceneObject* i = Child(Root, "i");
    EXPECT_EQ(Names(Root), (std::vector<std::string>{"f", "i"}));
    EXPECT_EQ(i->Index(), 1);
    // Only f and i remain, in the same order as components and as children.
    EXPECT_EQ(Root->ComponentCount(), 2);
    EXPECT_EQ(Root->Components(0), named('f'));
    EXPECT_EQ(Root->Components(1), i);
}

// Assign copies position, scale, turn, tag, children and behaviours but not Pickable. The bounding
// checks use a unit cube scaled by 2.
TEST_F(TSceneFixture, DeepCopyAndBoundingVolumes)
{
    // Registration lets Assign recreate the child by class, and the behaviour class is added for
    // the same reason.
    RegisterClass<TGLBaseSceneObject>();
    AddXCollectionItemClass<TLogBehaviour>();
    TGLBaseSceneObject* source = Child(Root, "source");
    source->Position()->SetPoint(1, 2, 3);
    source->Scale()->SetVector(2, 2, 2);
    source->SetTurnAngle(90);
    source->SetPickable(false);
    source->SetTag(7);
    Child(source, "kid")->Position()->SetPoint(0, 0, 4);
    source->AddNewBehaviour(XCollectionItemClassOf<TLogBehaviour>())->SetName("b");
    TGLBaseSceneObject* copy = Child(Root, "copy");
    copy->Assign(source);
    ExpectNear(copy->AbsolutePosition(), {1, 2, 3, 1});
    ExpectNear(copy->Direction()->AsVector(), {1, 0, 0, 0});
    EXPECT_EQ(copy->TurnAngle(), 90);
    EXPECT_TRUE(copy->Pickable()); // not copied
    EXPECT_EQ(copy->Tag(), 7);
    ASSERT_EQ(copy->Count(), 1);
    // The kid's local (0, 0, 4) is scaled by 2 and turned onto world X: 1 + 8 = 9, giving (9, 2,
    // 3).
    ExpectNear(copy->Children(0)->AbsolutePosition(), {9, 2, 3, 1});
    EXPECT_EQ(copy->Behaviours()->Items(0)->Name(), "b");
    // Assigning from a coordinates object is refused with EConvertError.
    EXPECT_THROW(copy->Assign(source->Position()), EConvertError);

    // Unit cube half sizes, scaled by 2; the child's box reaches 4 + 0.5 along the parent's Z.
    EXPECT_FLOAT_EQ(source->BoundingSphereRadius(), std::sqrt(3.0f));
    const TAABB box = source->AxisAlignedBoundingBoxUnscaled(true);
    EXPECT_FLOAT_EQ(box.Max.Z, 4.5f);
    EXPECT_FLOAT_EQ(box.Min.Z, -0.5f);
    // The scaled box reaches 4.5 * 2 = 9 along Z.
    const TAABB cached = source->AxisAlignedBoundingBoxEx();
    EXPECT_FLOAT_EQ(cached.Max.Z, 9.0f);
    // Relative to the centre (1, 2, 3), an offset of 0.4 lies within the scaled half size 1, while
    // an offset of 2 lies outside.
    EXPECT_TRUE(source->PointInObject(V(1.4f, 2, 3, 1)));
    EXPECT_FALSE(source->PointInObject(V(1, 2, 5, 1)));
}

// The ray is cast at the sphere of radius sqrt(0.75), half a unit cube's diagonal, centred at z =
// -10. Silhouette counts are checked for both styles, with and without capping, and orbiting is
// checked near the pole.
TEST_F(TSceneFixture, RayCastSilhouetteAndOrbit)
{
    TGLBaseSceneObject* o = Child(Root);
    o->Position()->SetPoint(0, 0, -10);
    TVector4f hit, normal;
    // A ray from the origin towards -Z hits the near side of that sphere at z = -10 + r, with
    // normal (0, 0, 1). The next ray, at y = 5, misses it.
    ASSERT_TRUE(o->RayCastIntersect(V(0, 0, 0, 1), V(0, 0, -1, 0), &hit, &normal));
    const float r = std::sqrt(0.75f);
    ExpectNear(hit, {0, 0, -10 + r, 1});
    ExpectNear(normal, {0, 0, 1, 0});
    EXPECT_FALSE(o->RayCastIntersect(V(0, 5, 0, 1), V(0, 0, -1, 0)));

    for (TGLSilhouetteStyle style : {ssParallel, ssOmni})
        for (bool capping : {false, true}) {
            const TGLSilhouetteParameters parameters{{{{0, 0, 10}}}, {{{0, 0, -1}}}, style, capping};
            std::unique_ptr<TGLSilhouette> s = o->GenerateSilhouette(parameters);
            EXPECT_EQ(s->Vertices()->Count(), capping ? 22 : 21);
            EXPECT_EQ(s->Indices()->Count(), 42);
            EXPECT_EQ(s->Indices()->Get(41), 0);
            EXPECT_EQ(s->CapIndices()->Count(), capping ? 63 : 0);
            if (style == ssParallel) {
                EXPECT_NEAR(HmgLength(s->Vertices()->Get(0)), r * 0.98f, 1e-5);
            }
        }

    // Orbiting over the pole stops short of it.
    TGLBaseSceneObject* target = Child(Root);
    TGLBaseSceneObject* eye = Child(Root);
    eye->Position()->SetPoint(0, 0, 10);
    // Ten pitches of 40 degrees would pass over the pole, yet the eye ends 0.025 radians short of
    // pi from Up, still 10 units from the target.
    for (int i = 0; i < 10; ++i) eye->MoveObjectAround(target, 40, 0);
    TVector4f toEye = eye->AbsolutePosition();
    HmgNormalizeInPlace(toEye);
    const double angleToUp = std::acos(HmgDot(toEye, V(0, 1, 0, 0)));
    EXPECT_NEAR(angleToUp, M_PI - 0.025, 1e-3); // a positive pitch goes towards pi
    EXPECT_NEAR(HmgLength(eye->AbsolutePosition()), 10, 1e-3);
    // A null target gives a distance of 0.
    EXPECT_EQ(eye->DistanceTo(nullptr), 0);
}

// The eye, placed at (5, 0, 0) through its parent, points at the target at (5, 0, -10), so its
// absolute Direction is (0, 0, -1).
TEST_F(TSceneFixture, PointingAndRelativeMoves)
{
    TGLBaseSceneObject* parent = Child(Root);
    parent->Position()->SetPoint(5, 0, 0);
    TGLBaseSceneObject* eye = Child(parent);
    TGLBaseSceneObject* target = Child(Root);
    target->Position()->SetPoint(5, 0, -10);
    eye->PointTo(target, V(0, 1, 0, 0));
    ExpectNear(eye->AbsoluteDirection(), {0, 0, -1, 0});
    ExpectNear(eye->Up()->AsVector(), {0, 1, 0, 0});
    // A null target leaves the orientation unchanged.
    eye->PointTo(nullptr, V(0, 1, 0, 0)); // nothing

    eye->Move(2);  // along Direction
    eye->Lift(1);  // along Up
    eye->Slide(3); // along Right = Direction x Up = (1, 0, 0)
    // Move 2 gives (5, 0, -2), Lift 1 gives y = 1, and Slide 3 gives x = 8.
    ExpectNear(eye->AbsolutePosition(), {8, 1, -2, 1});
    // The offset to the target is (3, 1, 8), so the distance is sqrt(9 + 1 + 64) = sqrt(74).
    EXPECT_FLOAT_EQ(eye->DistanceTo(target), std::sqrt(9.0f + 1 + 64));
    EXPECT_FLOAT_EQ(eye->SqrDistanceTo(TVector3f{{{5, 0, -10}}}), 74);

    // Orbiting all around keeps the distance and faces the target.
    eye->MoveObjectAllAround(target, 30, 45);
    // Orbiting keeps the distance at sqrt(74) and turns the eye to face the target, which the
    // normalised direction check confirms.
    EXPECT_NEAR(eye->DistanceTo(target), std::sqrt(74.0f), 1e-4);
    TVector4f toTarget;
    HmgSubtract(target->AbsolutePosition(), eye->AbsolutePosition(), toTarget);
    HmgNormalizeInPlace(toTarget);
    ExpectNear(eye->AbsoluteDirection(), {toTarget.X, toTarget.Y, toTarget.Z, 0}, 1e-5f);
}

TEST_F(TSceneFixture, AbsoluteRotationAndForcedParentMatrices)
{
    // About the world's Y axis wherever the object stands: its orientation turns, its position stays.
    TGLBaseSceneObject* o = Child(Root);
    // RotateAbsolute(0, 90, 0) takes Direction from Z to X. The axis form with 90 about Y then
    // takes it from X back to Z, so the two overloads turn in opposite senses for the same angle.
    o->Position()->SetPoint(10, 0, 0);
    o->RotateAbsolute(0, 90, 0);
    ExpectNear(o->Direction()->AsVector(), {1, 0, 0, 0});
    ExpectNear(o->Up()->AsVector(), {0, 1, 0, 0});
    ExpectNear(o->AbsolutePosition(), {10, 0, 0, 1});
    o->RotateAbsolute(TVector3f{{{0, 1, 0}}}, 90);
    ExpectNear(o->Direction()->AsVector(), {0, 0, 1, 0});

    // A forced matrix reaches the children's absolute matrices.
    TGLBaseSceneObject* child = Child(o);
    // With o at (10, 0, 0) and identity orientation, the child lands at (10, 0, 1).
    child->Position()->SetPoint(0, 0, 1);
    ExpectNear(child->AbsolutePosition(), {10, 0, 1, 1});
    TMatrix4f moved = IdentityHmgMatrix;
    moved.W = V(0, 5, 0, 1);
    // Forcing o's matrix to a translation of (0, 5, 0) moves the child to (0, 5, 1).
    o->ForceLocalMatrix(moved);
    ExpectNear(child->AbsolutePosition(), {0, 5, 1, 1});
}

// Deleting a light's children unregisters the inner light only; the parent light stays in the
// scene's set.
TEST_F(TSceneFixture, DeletingALightsChildrenKeepsTheLightLit)
{
    TTestLight* light = Child<TTestLight>(Root, "light");
    TTestLight* inner = Child<TTestLight>(light, "inner");
    EXPECT_EQ(Scene->Lights, (std::set<TGLBaseSceneObject*>{light, inner}));
    light->DeleteChildren();
    EXPECT_EQ(Scene->Lights, std::set<TGLBaseSceneObject*>{light});
    EXPECT_EQ(light->Count(), 0);
}

// Blended follows the blending mode of the library material named by the object: true for
// transparency and additive, false for opaque.
TEST(SceneObjectBlended, TheAnswerFollowsTheLibraryMaterialAndItsLoss)
{
    // Library and object have no owner and no scene, so the test frees both itself.
    auto* library = new TGLMaterialLibrary(nullptr);
    TGLLibMaterial* glass = library->Materials()->Add();
    glass->SetName("glass");
    glass->Material()->SetBlendingMode(bmTransparency);
    auto* object = new TVAVodadObject(nullptr);
    object->Material()->SetMaterialLibrary(library);
    object->Material()->SetLibMaterialName("glass");
    EXPECT_TRUE(object->Blended());
    glass->Material()->SetBlendingMode(bmOpaque);
    EXPECT_FALSE(object->Blended());
    glass->Material()->SetBlendingMode(bmAdditive);
    EXPECT_TRUE(object->Blended());
    // The library material goes without telling its users: the object's own opaque material answers.
    Free(library);
    EXPECT_FALSE(object->Blended());
    Free(object);
}

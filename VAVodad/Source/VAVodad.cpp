/*
 * Implements the scene-graph node: objects form a tree, and each holds position, direction, up,
 * scale and rotation coordinates from which a local matrix is rebuilt lazily. That matrix is
 * chained with the parent's into cached absolute and inverse-absolute matrices. Setters and tree
 * edits only set flags: FChanges for transformation, matrices and structure, and FBBChanges for
 * bounding volumes. The flags travel down to children or up to ancestors and are cleared by the
 * getters that recompute. Adding, inserting, removing and freeing children keep the scene pointer,
 * light registrations, display-list handles and a hole-tolerant child list with per-child index
 * hints in step. The file also covers streaming and progress of behaviour and effect collections,
 * silhouettes, and compiling the display list once per structure, context and handle revision.
 */
#include "VAVodad.h"

#include "ComponentStreams.h"
#include "GLBoundingBoxes.h"
#include "GLContext.h"
#include "GLSilhouette.h"
#include "GLState.h"
#include "GLVectorGeometry.h"
#include "SceneObjectPool.h"
#include "VAVodad_vectors.h"
#include "ZODLog.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

namespace {

// Axis vectors carry w 0, so a matrix's translation never moves them; the origin carries w 1 as a
// point, and the unit scale keeps w 0 like the other stored vectors.
constexpr TVector4f cXHmgVector{{{1, 0, 0, 0}}};
constexpr TVector4f cYHmgVector{{{0, 1, 0, 0}}};
constexpr TVector4f cZHmgVector{{{0, 0, 1, 0}}};
constexpr TVector4f cOriginPoint{{{0, 0, 0, 1}}};
constexpr TVector4f cUnitScale{{{1, 1, 1, 0}}};

// Eight origin corners mark "no box": HmgBoxIsNull compares against this exact value, and the
// bounding-volume code skips or replaces such boxes. Any real box collapsed onto the origin
// therefore counts as null too.
const THmgBoundingBox cNullHmgBox = {{cOriginPoint, cOriginPoint, cOriginPoint, cOriginPoint, cOriginPoint,
                                      cOriginPoint, cOriginPoint, cOriginPoint}};

// Callers pass w 1 for points and 0 for directions, so that a later transform applies a matrix's
// translation only to points.
TVector4f Hmg(const TVector3f& v, float w)
{
    return TVector4f{{{v.X, v.Y, v.Z, w}}};
}

// Up and Direction turned together about an axis (copied first: it may be one of them), each normalised. The
// writes notify the owner, which ignores them while it calculates.
void RotateUpAndDirection(TGLCoordinates& up, TGLCoordinates& direction, const TVector4f axis, float radians)
{
    up.Rotate(axis, radians);
    up.Normalize();
    direction.Rotate(axis, radians);
    direction.Normalize();
}

// The angle (degrees) of a unit vector out of the plane its two other axes span, continued past +-90 on the
// side where the correcting component is negative.
float RecomputedAngle(float along, float across1, float across2, float correctX, float correctY)
{
    float angle = static_cast<float>(-RadiansToDegrees(std::atan2(along, FloatHypot(across1, across2))));
    // Example: along 0.5, across1 -0.866, across2 0 gives atan2(0.5, 0.866) = 30, negated to -30.
    // Since correctX is negative and correctY (0.5) is not, the result is -180 - (-30) = -150.
    if (correctX < 0) angle = (correctY >= 0 ? -180.0f : 180.0f) - angle;
    return angle;
}

// Exact corner-by-corner equality, with no tolerance.
bool HmgBoxIsNull(const THmgBoundingBox& box)
{
    return HmgBoxEquals(box, cNullHmgBox);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Construction and destruction

// The address sanitizer (and its leak checker, which does not look into the pool's blocks) sees scene objects only
// on the heap it watches.
#if defined(__SANITIZE_ADDRESS__)
#define SCENE_OBJECTS_ON_WATCHED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SCENE_OBJECTS_ON_WATCHED_HEAP 1
#endif
#endif

#if defined(SCENE_OBJECTS_ON_WATCHED_HEAP)
void* TGLBaseSceneObject::operator new(std::size_t size, std::align_val_t alignment)
{
    return ::operator new(size, alignment);
}

void TGLBaseSceneObject::operator delete(void* p, std::size_t size, std::align_val_t alignment) noexcept
{
    ::operator delete(p, size, alignment);
}
#else
// Without the sanitizer, any alignment the pool can meet is served from the shared scene-object
// pool. Only a larger alignment falls back to the global aligned operator new.
void* TGLBaseSceneObject::operator new(std::size_t size, std::align_val_t alignment)
{
    if (static_cast<std::size_t>(alignment) > TSceneObjectPool::cAlignment) return ::operator new(size, alignment);
    return TSceneObjectPool::SceneObjects().Allocate(size);
}

// Makes the same choice as operator new from the same alignment, so each block goes back to the
// allocator it came from; the pool gets the size back through the sized delete.
void TGLBaseSceneObject::operator delete(void* p, std::size_t size, std::align_val_t alignment) noexcept
{
    if (static_cast<std::size_t>(alignment) > TSceneObjectPool::cAlignment)
        ::operator delete(p, size, alignment);
    else
        TSceneObjectPool::SceneObjects().Release(p, size);
}
#endif

// Every coordinate is created with this object as its owner, so that its changes come back through
// CoordinateChanged. The defaults give position at the origin as a point, direction +Z, up +Y,
// scale 1 on each axis and zero rotation angles. The three cached boxes start as the null box.
TGLBaseSceneObject::TGLBaseSceneObject(TComponent* AOwner)
    : TGLCoordinatesUpdateAbleComponent(AOwner), FLocalMatrix(IdentityHmgMatrix),
      FBoundingBoxPersonalUnscaled(cNullHmgBox), FBoundingBoxOfChildren(cNullHmgBox),
      FBoundingBoxIncludingChildren(cNullHmgBox)
{
    FPosition = std::make_unique<TGLCoordinates>(this, cOriginPoint, CsPoint);
    FDirection = std::make_unique<TGLCoordinates>(this, cZHmgVector, CsVector);
    FUp = std::make_unique<TGLCoordinates>(this, cYHmgVector, CsVector);
    FScaling = std::make_unique<TGLCoordinates>(this, cUnitScale, CsVector);
    FRotation = std::make_unique<TGLCoordinates>(this, TVector4f{}, CsVector);
}

// Detaching here, before the destructor chain runs, lets the destructor's own DetachFromTree call
// return at once through FDetached.
void TGLBaseSceneObject::BeforeDestruction()
{
    DetachFromTree();
    TGLCoordinatesUpdateAbleComponent::BeforeDestruction();
}

// A destructor is implicitly noexcept, so an exception escaping DetachFromTree would terminate the
// program; it is logged instead.
TGLBaseSceneObject::~TGLBaseSceneObject()
{
    // Reached without the pre-destroy step only by a plain delete; detach as far as the base class can.
    try {
        DetachFromTree();
    } catch (const std::exception& e) {
        GlobalLogSession()->LogError(std::string("Scene object destruction: ") + e.what());
    } catch (...) {
        GlobalLogSession()->LogError("Scene object destruction: unknown error");
    }
}

// Runs once; FDetached makes later calls from the destructor or a second path return early. Child
// cameras go first, unless an ancestor's DeleteChildren already cleared this subtree. Next come
// the effect and behaviour collections and both list handles, then leaving the parent, and last
// freeing the children.
void TGLBaseSceneObject::DetachFromTree()
{
    if (FDetached) return;
    FDetached = true;
    if (!FSubtreeCleared) DeleteChildCameras();
    FGLObjectEffects.reset();
    FGLBehaviours.reset();
    FreeAndNil(FListHandle);
    FSharedList.reset();
    // keepChildren false: the children are not lifted to the parent here, because they are freed
    // together with this object below.
    if (FParent) FParent->Remove(this, false);
    // FChildrenCreated is set only by AddChild and Insert, so an object that never had children
    // skips the freeing.
    if (FChildrenCreated) {
        DeleteChildren();
        Kids().Clear();
    }
}

void TGLBaseSceneObject::DeleteChildCameras()
{
    // Depth first, so a camera's children are free of cameras when they move up to its parent; the children
    // that move up are appended beyond the index reached.
    for (int32_t i = Count() - 1; i >= 0; i = std::min(i - 1, Count() - 1)) {
        TGLBaseSceneObject* child = Kids().Items(i);
        child->DeleteChildCameras();
        if (child->IsCamera()) {
            // keepChildren true lifts the camera's non-subcomponent children into this object
            // before the camera is freed.
            Remove(child, true);
            Free(child);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Tree

int32_t TGLBaseSceneObject::IndexOfChild(TGLBaseSceneObject* aChild) const
{
    return Kids().IndexOf(aChild);
}

// Looks at direct children only; any one with the csSubComponent style is enough.
bool TGLBaseSceneObject::HasSubChildren() const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (Kids().Items(i)->ComponentStyle() & csSubComponent) return true;
    return false;
}

void TGLBaseSceneObject::CheckNewChild(TGLBaseSceneObject* AChild) const
{
    Assert(AChild != nullptr, "", cVAVodadUnit);
    // An object under itself would make every walk of the tree endless. Only an object with children can be an
    // ancestor of another: a childless one (as every object is while a scene is built) is refused only under itself,
    // so that building a deep scene does not walk up its whole depth for each object added. A list of holes alone
    // counts as children here; the walk settles it.
    bool cycle = AChild == this;
    // Example: with A over B over C, adding A under C walks up from C's parent B to A and finds
    // the cycle, provided A has children, which it must have to be C's ancestor.
    if (AChild->FChildren.Count() > 0)
        for (const TGLBaseSceneObject* ancestor = FParent; ancestor && !cycle; ancestor = ancestor->FParent)
            cycle = ancestor == AChild;
    if (cycle) Assert(false, "A scene object cannot be a child of its own subtree", cVAVodadUnit);
}

// Unlike Insert, the child must have no parent already; MoveTo meets this by removing it first.
void TGLBaseSceneObject::AddChild(TGLBaseSceneObject* AChild)
{
    CheckNewChild(AChild);
    Assert(!AChild->FParent, "", cVAVodadUnit);
    if (FScene) FScene->AddLights(AChild);
    FChildrenCreated = true;
    // The hint records the slot Add returned, so ReleaseChildEntry can later find the child
    // without a search.
    AChild->FIndexHint = Kids().Add(AChild);
    AChild->FParent = this;
    AChild->SetScene(FScene);
    // This object notifies its scene; the child marks its own absolute matrices and its subtree's
    // stale, since they now include this object's matrices.
    TransformationChanged();
    AChild->TransformationChanged();
    AChild->DoOnAddedToParent();
    // The child bit is added to this object's set, and SetBBChanges carries it up through each
    // ancestor whose set actually changes.
    SetBBChanges(FBBChanges + TObjectBBChanges{oBBcChild});
}

// The new object is owned by this object's owner, not by this object, so Remove does not take it
// out of a component list.
TGLBaseSceneObject* TGLBaseSceneObject::AddNewChild(const TPersistentClass& aClass)
{
    auto* child = dynamic_cast<TGLBaseSceneObject*>(aClass.Create(Owner()));
    Assert(child != nullptr, aClass.ClassName() + " is not a scene object class", cVAVodadUnit);
    AddChild(child);
    return child;
}

// Goes through Insert at index 0, so unlike AddNewChild it neither marks this object's
// transformation nor adds the child bounding-box bit.
TGLBaseSceneObject* TGLBaseSceneObject::AddNewChildFirst(const TPersistentClass& aClass)
{
    auto* child = dynamic_cast<TGLBaseSceneObject*>(aClass.Create(Owner()));
    Assert(child != nullptr, aClass.ClassName() + " is not a scene object class", cVAVodadUnit);
    Insert(0, child);
    return child;
}

void TGLBaseSceneObject::Insert(int32_t AIndex, TGLBaseSceneObject* AChild)
{
    CheckNewChild(AChild);
    FChildrenCreated = true;
    // The scene the child had before leaving its parent: handles survive a move within one scene.
    IVAVodadScene* previousScene = AChild->FScene;
    // Remove clears the child's scene through ForgetScene, which is why the previous scene was
    // read first.
    if (AChild->FParent) AChild->FParent->Remove(AChild, false);
    Kids().Insert(AIndex, AChild); // checked: 0..Count
    AChild->FParent = this;
    // Handles are destroyed here, not by SetScene: after Remove the child's scene is null, so
    // SetScene finds no old scene to destroy handles for.
    if (previousScene != FScene) AChild->DestroyHandles();
    AChild->SetScene(FScene);
    if (FScene) FScene->AddLights(AChild);
    AChild->TransformationChanged();
    AChild->DoOnAddedToParent();
}

// Does nothing unless aChild is a direct child of this object, so a repeated or stray Remove is
// harmless.
void TGLBaseSceneObject::Remove(TGLBaseSceneObject* aChild, bool keepChildren)
{
    if (!aChild || aChild->FParent != this) return;
    if (FScene) FScene->RemoveLights(aChild);
    // Only a child owned by this object as a component is taken out of its component list.
    if (aChild->Owner() == this) RemoveComponent(aChild);
    ReleaseChildEntry(aChild);
    aChild->FParent = nullptr;
    // ForgetScene only nulls the scene down the subtree and keeps display lists, unlike
    // SetScene(nullptr), so that Insert can keep them when the object stays in one scene.
    aChild->ForgetScene();
    // Its absolute matrices no longer include this object's.
    aChild->InvalidateAbsoluteMatrices();
    // The former child's children, except subcomponents, are appended to this object. BeginUpdate
    // holds back their notifications until EndUpdate sends a single one.
    if (keepChildren) {
        BeginUpdate();
        // Each MoveTo takes a grandchild out of aChild and so changes its count; the index is
        // clamped to stay inside the list.
        for (int32_t i = aChild->Count() - 1; i >= 0; i = std::min(i - 1, aChild->Count() - 1)) {
            TGLBaseSceneObject* grandChild = aChild->Kids().Items(i);
            if (!(grandChild->ComponentStyle() & csSubComponent)) grandChild->MoveTo(this);
        }
        EndUpdate();
    } else {
        NotifyChange(this);
    }
}

// The hinted slot is tried first, with a search as the fallback. The last entry is deleted
// outright; any other becomes a null hole, and the list is packed once the holes exceed half its
// length. Example: with 10 entries and only middle removals, the sixth hole (12 > 10) packs the
// list.
void TGLBaseSceneObject::ReleaseChildEntry(TGLBaseSceneObject* aChild)
{
    const int32_t hint = aChild->FIndexHint;
    // Cleared before anything else, so the child carries no stale hint into its next parent.
    aChild->FIndexHint = -1;
    // A hint is trusted only if the raw list still holds this very child at that slot; otherwise
    // the child is searched for.
    const bool hinted = hint >= 0 && hint < FChildren.Count() && FChildren.List()[hint] == aChild;
    const int32_t index = hinted ? hint : Kids().IndexOf(aChild);
    if (index < 0) return;
    if (index + 1 == FChildren.Count()) {
        FChildren.Delete(index);
        return;
    }
    FChildren.SetItems(index, nullptr);
    if (2 * ++FChildHoles > FChildren.Count()) PackChildren();
}

// Packing drops the null holes and moves entries, so every remaining child's hint is rewritten to
// its new slot and the holes counter restarts at zero.
void TGLBaseSceneObject::PackChildren() const
{
    FChildren.Pack();
    FChildHoles = 0;
    TGLBaseSceneObject* const* children = FChildren.List();
    for (int32_t i = 0, count = FChildren.Count(); i < count; ++i) children[i]->FIndexHint = i;
}

void TGLBaseSceneObject::ForgetScene()
{
    FScene = nullptr;
    for (int32_t i = 0; i < Count(); ++i) Kids().Items(i)->ForgetScene();
}

// The guard is true for a child freed by an ancestor's DeleteChildren, which sets FSubtreeCleared
// before freeing it.
void TGLBaseSceneObject::DeleteChildren()
{
    // The whole subtree is cleared of cameras and light entries here, once: the children freed below do not walk
    // their own subtrees again, so that freeing a tree costs the same for each object however deep it is.
    if (!FSubtreeCleared) {
        DeleteChildCameras();
        // The children's lights only: this object, a light itself perhaps, stays in the tree.
        if (FScene)
            for (int32_t i = 0; i < Count(); ++i) FScene->RemoveLights(Kids().Items(i));
    }
    // Taking the last entry each time lets Delete remove it outright and leaves no hole behind.
    while (Count() > 0) {
        TGLBaseSceneObject* child = Kids().Items(Count() - 1);
        Kids().Delete(Count() - 1);
        child->FParent = nullptr; // so it does not remove itself again
        // This makes the child's own detach skip the camera and light walks over its subtree,
        // which are already done.
        child->FSubtreeCleared = true;
        Free(child);
    }
    SetBBChanges(FBBChanges + TObjectBBChanges{oBBcChild});
}

// AddChild asserts the child has no parent, so the old parent's Remove must come first.
void TGLBaseSceneObject::MoveTo(TGLBaseSceneObject* newParent)
{
    if (newParent == FParent) return;
    if (FParent) FParent->Remove(this, false);
    // For a null parent, the scene was already cleared by Remove through ForgetScene, so
    // SetScene(nullptr) does work only for an object that had no parent but still had a scene.
    if (newParent)
        newParent->AddChild(this);
    else
        SetScene(nullptr);
}

// Leaving a scene destroys this object's display-list handles and, through DestroyHandles, its
// subtree's; each child then takes the new scene by its own call.
void TGLBaseSceneObject::SetScene(IVAVodadScene* Value)
{
    if (Value == FScene) return;
    if (FScene) DestroyHandles();
    FScene = Value;
    for (int32_t i = 0; i < Count(); ++i) Kids().Items(i)->SetScene(Value);
}

// Names are compared with SameText; the exact matching rules are those of that function.
TGLBaseSceneObject* TGLBaseSceneObject::FindChild(const std::string& aName, bool ownChildrenOnly) const
{
    TGLBaseSceneObject* direct = nullptr;
    for (int32_t i = 0; i < Count(); ++i) {
        TGLBaseSceneObject* child = Kids().Items(i);
        if (SameText(child->Name(), aName)) {
            direct = child;
            break;
        }
    }
    if (ownChildrenOnly) return direct;
    // A match deeper in any child's subtree beats a direct child of the same name. Example: a
    // direct child A named "X" that itself has a child B named "X" gives B. The direct match is
    // returned only when no subtree holds one.
    for (int32_t i = 0; i < Count(); ++i)
        if (TGLBaseSceneObject* found = Kids().Items(i)->FindChild(aName, false)) return found;
    return direct;
}

int32_t TGLBaseSceneObject::Index() const
{
    // Without a parent the index is -1.
    return FParent ? FParent->IndexOfChild(const_cast<TGLBaseSceneObject*>(this)) : -1;
}

void TGLBaseSceneObject::SetIndex(int32_t aValue)
{
    if (!FParent) return;
    // Example: with 4 siblings, 9 becomes 3 and -2 becomes 0.
    aValue = std::clamp(aValue, 0, FParent->Count() - 1);
    if (aValue == Index()) return;
    TGLBaseSceneObject* parent = FParent;
    IVAVodadScene* scene = FScene;
    if (scene) scene->BeginUpdate();
    // Insert takes the object out of the parent itself and, seeing it stay in its scene, keeps its display list
    // (a separate Remove would make it forget the scene first).
    TryFinally([&] { parent->Insert(aValue, this); }, [scene] {
        if (scene) scene->EndUpdate();
    });
}

void TGLBaseSceneObject::MoveUp()
{
    // Each of these four moves does nothing without a parent and otherwise lets the parent move
    // this object's slot.
    if (FParent) FParent->MoveChildUp(Index());
}

void TGLBaseSceneObject::MoveDown()
{
    if (FParent) FParent->MoveChildDown(Index());
}

void TGLBaseSceneObject::MoveFirst()
{
    if (FParent) FParent->MoveChildFirst(Index());
}

void TGLBaseSceneObject::MoveLast()
{
    if (FParent) FParent->MoveChildLast(Index());
}

void TGLBaseSceneObject::CheckChildren() const
{
    Assert(FChildrenCreated, "No children found!", cVAVodadUnit);
}

// Index 0 has no earlier slot and is left in place without notifying.
void TGLBaseSceneObject::MoveChildUp(int32_t anIndex)
{
    CheckChildren();
    if (anIndex > 0) {
        Kids().Exchange(anIndex, anIndex - 1);
        NotifyChange(this);
    }
}

void TGLBaseSceneObject::MoveChildDown(int32_t anIndex)
{
    CheckChildren();
    // The last index has no later slot and is left in place without notifying.
    if (anIndex < Kids().Count() - 1) {
        Kids().Exchange(anIndex, anIndex + 1);
        NotifyChange(this);
    }
}

// Moving to the front or the back notifies only if the child is not already there.
void TGLBaseSceneObject::MoveChildFirst(int32_t anIndex)
{
    CheckChildren();
    if (anIndex != 0) {
        Kids().Move(anIndex, 0);
        NotifyChange(this);
    }
}

void TGLBaseSceneObject::MoveChildLast(int32_t anIndex)
{
    CheckChildren();
    if (anIndex != Kids().Count() - 1) {
        Kids().Move(anIndex, Kids().Count() - 1);
        NotifyChange(this);
    }
}

void TGLBaseSceneObject::ExchangeChildren(int32_t anIndex1, int32_t anIndex2)
{
    CheckChildren();
    Kids().Exchange(anIndex1, anIndex2);
    NotifyChange(this);
}

// Unlike ExchangeChildren, indices out of range or equal to each other do nothing and send no
// notification.
void TGLBaseSceneObject::ExchangeChildrenSafe(int32_t anIndex1, int32_t anIndex2)
{
    CheckChildren();
    const int32_t count = Kids().Count();
    if (anIndex1 < 0 || anIndex1 >= count || anIndex2 < 0 || anIndex2 >= count || anIndex1 == anIndex2) return;
    Kids().Exchange(anIndex1, anIndex2);
    NotifyChange(this);
}

// ---------------------------------------------------------------------------------------------------------
// Component streaming

void TGLBaseSceneObject::GetChildren(const TGetChildProc& Proc, TComponent* /*Root*/)
{
    // Subcomponents are left out of the children handed to the streaming system.
    for (int32_t i = 0; i < Count(); ++i) {
        TGLBaseSceneObject* child = Kids().Items(i);
        if (!(child->ComponentStyle() & csSubComponent)) Proc(child);
    }
}

// A scene given as parent stands for its root object. A component that is neither a scene nor a
// scene object gives null, which takes this object out of the tree.
void TGLBaseSceneObject::SetParentComponent(TComponent* Value)
{
    TGLCoordinatesUpdateAbleComponent::SetParentComponent(Value);
    TGLBaseSceneObject* parent = nullptr;
    if (auto* scene = dynamic_cast<IVAVodadScene*>(Value))
        parent = scene->Objects();
    else
        parent = dynamic_cast<TGLBaseSceneObject*>(Value);
    if (parent != FParent) MoveTo(parent);
}

TComponent* TGLBaseSceneObject::GetParentComponent() const
{
    // The mirror of SetParentComponent: children of the scene root report the scene itself, so
    // streaming them back puts them under the root again.
    if (FParent && FScene && FParent == FScene->Objects()) return dynamic_cast<TComponent*>(FScene);
    return FParent;
}

void TGLBaseSceneObject::DefineProperties(TFiler& Filer)
{
    TGLCoordinatesUpdateAbleComponent::DefineProperties(Filer);
    // The last argument decides whether the property is written: TagFloat only when it is nonzero.
    Filer.DefineProperty(
        "TagFloat", [this](TReader& reader) { FTagFloat = reader.ReadSingle(); },
        [this](TWriter& writer) { writer.WriteSingle(FTagFloat); }, FTagFloat != 0);
    // Reading goes through Behaviours() and Effects(), which create a collection that may not
    // exist yet. Writing dereferences the member directly and runs only when the flag found it
    // non-null and nonempty.
    Filer.DefineBinaryProperty(
        "BehavioursData",
        [this](TStream& stream) {
            TReader reader(stream);
            Behaviours()->ReadFromFiler(reader);
        },
        [this](TStream& stream) {
            TWriter writer(stream);
            FGLBehaviours->WriteToFiler(writer);
        },
        FGLBehaviours && FGLBehaviours->Count() > 0);
    Filer.DefineBinaryProperty(
        "EffectsData",
        [this](TStream& stream) {
            TReader reader(stream);
            Effects()->ReadFromFiler(reader);
        },
        [this](TStream& stream) {
            TWriter writer(stream);
            FGLObjectEffects->WriteToFiler(writer);
        },
        FGLObjectEffects && FGLObjectEffects->Count() > 0);
}

void TGLBaseSceneObject::Loaded()
{
    TGLCoordinatesUpdateAbleComponent::Loaded();
    // Whatever was streamed, the position is set back to w 1 so it stays a point.
    FPosition->SetW(1);
    if (FGLBehaviours) FGLBehaviours->Loaded();
    if (FGLObjectEffects) FGLObjectEffects->Loaded();
}

// A source that is not a scene object is left to the base class; assigning an object to itself
// does nothing.
void TGLBaseSceneObject::Assign(TPersistent* Source)
{
    auto* source = dynamic_cast<TGLBaseSceneObject*>(Source);
    if (!source) {
        TGLCoordinatesUpdateAbleComponent::Assign(Source);
        return;
    }
    if (source == this) return;
    DestroyHandles();
    FVisible = source->FVisible;
    // The source matrix is rebuilt first so its FLocalMatrix holds any pending coordinate changes.
    // SetMatrix then derives direction, up, scale and position from it.
    source->RebuildMatrix();
    SetMatrix(source->FLocalMatrix);
    FShowAxes = source->FShowAxes;
    FObjectsSorting = source->FObjectsSorting;
    FVisibilityCulling = source->FVisibilityCulling;
    // SetMatrix does not touch the rotation angles, so they are copied on their own.
    FRotation->Assign(source->FRotation.get());
    // Existing children are freed. Each source child is then recreated from the class found under
    // its class name and assigned recursively, so the copy is deep.
    DeleteChildren();
    IVAVodadScene* const scene = FScene;
    if (scene) scene->BeginUpdate();
    TryFinally(
        [&] {
            for (int32_t i = 0; i < source->Count(); ++i) {
                TGLBaseSceneObject* sourceChild = source->Kids().Items(i);
                AddNewChild(FindClass(sourceChild->ClassName()))->Assign(sourceChild);
            }
        },
        [scene] {
            if (scene) scene->EndUpdate();
        });
    OnProgress = source->OnProgress;
    // When the source has no collection, this object's is dropped, so no leftover behaviours or
    // effects survive the copy.
    if (source->FGLBehaviours)
        Behaviours()->Assign(source->FGLBehaviours.get());
    else
        FGLBehaviours.reset();
    if (source->FGLObjectEffects)
        Effects()->Assign(source->FGLObjectEffects.get());
    else
        FGLObjectEffects.reset();
    FTag = source->FTag;
    FTagFloat = source->FTagFloat;
}

// ---------------------------------------------------------------------------------------------------------
// Change notification

bool TGLBaseSceneObject::IsUpdating() const
{
    // An object being read from a stream counts as updating, so streaming sends no change
    // notifications.
    return FUpdateCount != 0 || (ComponentState() & csReading);
}

void TGLBaseSceneObject::NotifyChange(TObject* /*Sender*/)
{
    if (FScene && !IsUpdating()) FScene->NotifyChange(this);
}

void TGLBaseSceneObject::BeginUpdate()
{
    ++FUpdateCount;
}

void TGLBaseSceneObject::EndUpdate()
{
    Assert(FUpdateCount > 0, "Unbalanced Begin/EndUpdate", cVAVodadUnit);
    // Only the outermost EndUpdate sends a notification, one for the whole batch.
    if (--FUpdateCount == 0) NotifyChange(this);
}

void TGLBaseSceneObject::TransformationChanged()
{
    // The flag stays set until RebuildMatrix clears it, so repeated changes between rebuilds cost
    // only this test. While loading, matrices are still invalidated but no notification is sent.
    if (FChanges.Contains(ocTransformation)) return;
    FChanges.Include(ocTransformation);
    InvalidateAbsoluteMatrices();
    if (!(ComponentState() & csLoading)) NotifyChange(this);
}

void TGLBaseSceneObject::InvalidateAbsoluteMatrices()
{
    // The walk goes down only while it finds a flag to set; an object with both already set ends
    // it for its subtree.
    if (FChanges.Contains(ocAbsoluteMatrix) && FChanges.Contains(ocInvAbsoluteMatrix)) return;
    FChanges += TObjectChanges{ocAbsoluteMatrix, ocInvAbsoluteMatrix};
    TGLBaseSceneObject* const* children = Kids().List();
    for (int32_t i = 0, count = Kids().Count(); i < count; ++i) children[i]->InvalidateAbsoluteMatrices();
}

void TGLBaseSceneObject::StructureChanged()
{
    // The shared list and its cached name are dropped, so the next GetHandle builds an own list
    // from the new structure.
    if (FSharedList) {
        FSharedList.reset();
        FListName = 0;
    }
    // Only the first change after a rebuild notifies, except that an osDirectDraw object notifies
    // on every change.
    if (!FChanges.Contains(ocStructure)) {
        FChanges.Include(ocStructure);
        NotifyChange(this);
    } else if (FObjectStyle.Contains(osDirectDraw)) {
        NotifyChange(this);
    }
}

// New geometry may change the object's own extent, so its personal bounding box is marked stale.
void TGLBaseSceneObject::ClearStructureChanged()
{
    FChanges.Exclude(ocStructure);
    SetBBChanges(FBBChanges + TObjectBBChanges{oBBcStructure});
}

// Ancestors are walked only while their set actually changes, so an ancestor that already holds
// the child bit ends the walk.
void TGLBaseSceneObject::SetBBChanges(TObjectBBChanges Value)
{
    if (Value == FBBChanges) return;
    FBBChanges = Value;
    if (FParent) FParent->SetBBChanges(FParent->FBBChanges + TObjectBBChanges{oBBcChild});
}

// FIsCalculating stops re-entry, since the SetDirectVector writes below reach this method again.
// When direction or up changes, the written vector keeps its way and the other is rebuilt
// perpendicular to it through a right vector.
void TGLBaseSceneObject::CoordinateChanged(TGLCustomCoordinates* Sender)
{
    if (FIsCalculating) return;
    {
        TScopedValue calculating(FIsCalculating, true);
        if (Sender == FDirection.get() || Sender == FUp.get()) {
            // A zero vector has no direction, so it is reset to the default axis before anything
            // is crossed with it.
            if (Sender == FDirection.get() && FDirection->VectorLength() == 0) FDirection->SetDirectVector(cZHmgVector);
            if (Sender == FUp.get() && FUp->VectorLength() == 0) FUp->SetDirectVector(cYHmgVector);
            TVector4f right = Cross(FDirection->AsVector(), FUp->AsVector());
            // Direction and up that are nearly parallel give no usable right vector. Example:
            // direction and up both (0,1,0) give right Z×up = (-1,0,0), and the new up becomes
            // right×direction = (0,0,-1).
            if (HmgLength(right) < 1e-5) {
                right = Cross(cZHmgVector, FUp->AsVector());
                if (HmgLength(right) < 1e-5) right = Cross(cXHmgVector, FUp->AsVector());
            }
            if (Sender == FDirection.get()) {
                FDirection->SetDirectVector(Normalized(FDirection->AsVector()));
                FUp->SetDirectVector(Normalized(Cross(right, FDirection->AsVector())));
            } else {
                FUp->SetDirectVector(Normalized(FUp->AsVector()));
                FDirection->SetDirectVector(Normalized(Cross(FUp->AsVector(), right)));
            }
        }
        // Position, scale and rotation changes also arrive here and need only the matrix
        // invalidation.
        TransformationChanged();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Properties

void TGLBaseSceneObject::SetVisible(bool aValue)
{
    // Each of these property setters returns without notifying when the value is unchanged.
    if (FVisible == aValue) return;
    FVisible = aValue;
    NotifyChange(this);
}

void TGLBaseSceneObject::SetPickable(bool aValue)
{
    if (FPickable == aValue) return;
    FPickable = aValue;
    NotifyChange(this);
}

void TGLBaseSceneObject::SetShowAxes(bool aValue)
{
    if (FShowAxes == aValue) return;
    FShowAxes = aValue;
    NotifyChange(this);
}

void TGLBaseSceneObject::SetObjectsSorting(TGLObjectsSorting aValue)
{
    if (FObjectsSorting == aValue) return;
    FObjectsSorting = aValue;
    NotifyChange(this);
}

void TGLBaseSceneObject::SetVisibilityCulling(TGLVisibilityCulling aValue)
{
    if (FVisibilityCulling == aValue) return;
    FVisibilityCulling = aValue;
    NotifyChange(this);
}

void TGLBaseSceneObject::SetPosition(TGLCoordinates* Value)
{
    // Only X, Y and Z are read from Value.
    FPosition->SetPoint(Value->X(), Value->Y(), Value->Z());
}

void TGLBaseSceneObject::SetDirection(TGLCoordinates* Value)
{
    // A zero vector is refused and the current direction is kept; the same holds for SetUp below.
    if (Value->X() == 0 && Value->Y() == 0 && Value->Z() == 0) return;
    FDirection->SetVector(Value->X(), Value->Y(), Value->Z());
}

void TGLBaseSceneObject::SetUp(TGLCoordinates* Value)
{
    if (Value->X() == 0 && Value->Y() == 0 && Value->Z() == 0) return;
    FUp->SetVector(Value->X(), Value->Y(), Value->Z());
}

void TGLBaseSceneObject::SetScale(TGLCoordinates* Value)
{
    FScaling->Assign(Value);
    TransformationChanged();
}

void TGLBaseSceneObject::SetRotation(TGLCoordinates* Value)
{
    FRotation->Assign(Value);
    TransformationChanged();
}

// ---------------------------------------------------------------------------------------------------------
// Matrices

void TGLBaseSceneObject::RebuildMatrix()
{
    // The rows are left×scale.X, up×scale.Y, direction×scale.Z, with the position as W. Example:
    // with defaults, left = up×direction = (0,1,0)×(0,0,1) = (1,0,0), so unit scale at the origin
    // gives the identity matrix.
    if (!FChanges.Contains(ocTransformation)) return;
    const TVector4f& scale = FScaling->AsVector();
    HmgScaleTo(LeftVector(), scale.X, FLocalMatrix.X);
    HmgScaleTo(FUp->AsVector(), scale.Y, FLocalMatrix.Y);
    HmgScaleTo(FDirection->AsVector(), scale.Z, FLocalMatrix.Z);
    FLocalMatrix.W = FPosition->AsVector();
    // A rebuild from the coordinates replaces any forced matrix, so the inverse may take the cheap
    // rigid path again.
    FLocalMatrixForced = false;
    FChanges.Exclude(ocTransformation);
    FChanges += TObjectChanges{ocAbsoluteMatrix, ocInvAbsoluteMatrix};
}

const TMatrix4f* TGLBaseSceneObject::MatrixAsAddress()
{
    RebuildMatrix();
    return &FLocalMatrix;
}

TMatrix4f* TGLBaseSceneObject::LocalMatrix()
{
    RebuildMatrix();
    return &FLocalMatrix;
}

// Scale comes from the lengths of the X, Y and Z rows, and direction and up from the normalised Z
// and Y rows. Example: a Y row of (0,3,0) gives up (0,1,0) and scale.Y 3.
void TGLBaseSceneObject::SetMatrix(const TMatrix4f& m)
{
    FLocalMatrix = m;
    FDirection->SetDirectVector(Normalized(m.Z));
    FUp->SetDirectVector(Normalized(m.Y));
    FScaling->SetVector(static_cast<float>(HmgLength(m.X)), static_cast<float>(HmgLength(m.Y)),
                        static_cast<float>(HmgLength(m.Z)), 0);
    FPosition->SetDirectVector(m.W);
    TransformationChanged();
}

// The matrix is used as given. Clearing ocTransformation keeps RebuildMatrix from overwriting it
// until a coordinate changes, and the forced flag makes the inverse use a general inversion.
void TGLBaseSceneObject::ForceLocalMatrix(const TMatrix4f& aMatrix)
{
    FLocalMatrix = aMatrix;
    FLocalMatrixForced = true;
    FChanges.Exclude(ocTransformation);
    // The children's absolute matrices include this one.
    InvalidateAbsoluteMatrices();
}

bool TGLBaseSceneObject::HasTransformingParent() const
{
    // The scene root's matrix is never applied: its direct children treat their local matrix as
    // absolute.
    return FParent && !(FScene && FParent == FScene->Objects());
}

const TMatrix4f* TGLBaseSceneObject::AbsoluteMatrixAsAddress()
{
    // The parent's absolute matrix is obtained by the same method, so the chain is rebuilt
    // recursively up to the first valid ancestor. The inverse is marked stale because it derives
    // from the new absolute matrix, and so is the absolute bounding sphere.
    if (FChanges.Contains(ocAbsoluteMatrix)) {
        RebuildMatrix();
        TMatrix4f& absolute = FAbsoluteMatrix[0];
        if (HasTransformingParent())
            MatrixProductSafe(FLocalMatrix, *FParent->AbsoluteMatrixAsAddress(), absolute);
        else
            absolute = FLocalMatrix;
        FChanges.Exclude(ocAbsoluteMatrix);
        FChanges.Include(ocInvAbsoluteMatrix);
        FAbsoluteSphereStale = true;
    }
    return &FAbsoluteMatrix[0];
}

const TMatrix4f* TGLBaseSceneObject::InvAbsoluteMatrixAsAddress()
{
    if (FChanges.Contains(ocInvAbsoluteMatrix)) {
        RebuildMatrix();
        TMatrix4f& inverse = FAbsoluteMatrix[1];
        // Taken only for a matrix rebuilt from the coordinates with unit scale, where the inverse
        // follows from the transpose-like cheap form. Forced or scaled matrices take the general
        // inversion of the absolute matrix.
        if (!FLocalMatrixForced && FScaling->Equals(cUnitScale)) {
            // A rigid local matrix: its inverse is cheap, and the parent's is cached.
            TMatrix4f localInverse;
            MatrixInverseUniformScale(FLocalMatrix, localInverse);
            if (HasTransformingParent())
                MatrixProduct(*FParent->InvAbsoluteMatrixAsAddress(), localInverse, inverse);
            else
                inverse = localInverse;
        } else {
            inverse = *AbsoluteMatrixAsAddress();
            MatrixInvertInPlace(inverse);
        }
        FChanges.Exclude(ocInvAbsoluteMatrix);
    }
    return &FAbsoluteMatrix[1];
}

void TGLBaseSceneObject::SetAbsoluteMatrix(const TMatrix4f& Value)
{
    // Compared with an up-to-date cache, so writing back an old matrix after a move is not skipped.
    if (MatrixIdentical(Value, *AbsoluteMatrixAsAddress())) return;
    if (FParent) {
        TMatrix4f local;
        // Multiplying by the parent's inverse gives the local matrix that, chained with the
        // parent's absolute matrix, reproduces Value.
        MatrixProduct(Value, *FParent->InvAbsoluteMatrixAsAddress(), local);
        SetMatrix(local);
    } else {
        SetMatrix(Value);
    }
}

TVector4f TGLBaseSceneObject::AbsoluteDirection()
{
    // These three return unit axes; the X, Y and Z vector getters below keep the scale in their
    // lengths.
    return Normalized(AbsoluteMatrixAsAddress()->Z);
}

TVector4f TGLBaseSceneObject::AbsoluteUp()
{
    return Normalized(AbsoluteMatrixAsAddress()->Y);
}

TVector4f TGLBaseSceneObject::AbsoluteRight()
{
    return Normalized(AbsoluteMatrixAsAddress()->X);
}

TVector4f TGLBaseSceneObject::AbsoluteLeft()
{
    TVector4f r = AbsoluteRight();
    HmgNegateInPlace(r);
    return r;
}

TVector4f TGLBaseSceneObject::AbsoluteXVector()
{
    return Hmg(Affine(AbsoluteMatrixAsAddress()->X), 0);
}

TVector4f TGLBaseSceneObject::AbsoluteYVector()
{
    return Hmg(Affine(AbsoluteMatrixAsAddress()->Y), 0);
}

TVector4f TGLBaseSceneObject::AbsoluteZVector()
{
    return Hmg(Affine(AbsoluteMatrixAsAddress()->Z), 0);
}

TVector4f TGLBaseSceneObject::AbsoluteScale()
{
    const TMatrix4f& m = *AbsoluteMatrixAsAddress();
    return TVector4f{{{m.X.X, m.Y.Y, m.Z.Z, 0}}};
}

void TGLBaseSceneObject::SetAbsolutePosition(const TVector4f& v)
{
    // Conversion goes through the parent's inverse absolute matrix, since the stored coordinates
    // are in the parent's frame. The w of v decides whether the parent's translation applies.
    FPosition->SetAsVector(FParent ? FParent->AbsoluteToLocal(v) : v);
}

void TGLBaseSceneObject::SetAbsoluteDirection(const TVector4f& v)
{
    FDirection->SetAsVector(FParent ? FParent->AbsoluteToLocal(v) : v);
}

void TGLBaseSceneObject::SetAbsoluteUp(const TVector4f& v)
{
    FUp->SetAsVector(FParent ? FParent->AbsoluteToLocal(v) : v);
}

void TGLBaseSceneObject::SetAbsoluteScale(const TVector4f& v)
{
    FScaling->SetAsVector(FParent ? FParent->AbsoluteToLocal(v) : v);
}

TVector3f TGLBaseSceneObject::AbsoluteAffinePosition()
{
    return Affine(AbsolutePosition());
}

void TGLBaseSceneObject::SetAbsoluteAffinePosition(const TVector3f& v)
{
    SetAbsolutePosition(Hmg(v, 1));
}

TVector3f TGLBaseSceneObject::AbsoluteAffineDirection()
{
    return Affine(AbsoluteDirection());
}

// A direction, not a point: the parent's translation must not apply to it.
void TGLBaseSceneObject::SetAbsoluteAffineDirection(const TVector3f& v)
{
    SetAbsoluteDirection(Hmg(v, 0));
}

TVector3f TGLBaseSceneObject::AbsoluteAffineUp()
{
    return Affine(AbsoluteUp());
}

void TGLBaseSceneObject::SetAbsoluteAffineUp(const TVector3f& v)
{
    SetAbsoluteUp(Hmg(v, 0));
}

TVector3f TGLBaseSceneObject::AbsoluteAffineScale()
{
    return Affine(AbsoluteScale());
}

void TGLBaseSceneObject::SetAbsoluteAffineScale(const TVector3f& v)
{
    SetAbsoluteScale(Hmg(v, 0));
}

// Uses this object's own frame, which is why the absolute setters call it on the parent rather
// than on themselves.
TVector4f TGLBaseSceneObject::AbsoluteToLocal(const TVector4f& v)
{
    return Transformed(v, *InvAbsoluteMatrixAsAddress());
}

TVector3f TGLBaseSceneObject::AbsoluteToLocal(const TVector3f& v)
{
    TVector3f r;
    AffineTransformPoint(v, *InvAbsoluteMatrixAsAddress(), r);
    return r;
}

TVector4f TGLBaseSceneObject::LocalToAbsolute(const TVector4f& v)
{
    return Transformed(v, *AbsoluteMatrixAsAddress());
}

TVector3f TGLBaseSceneObject::LocalToAbsolute(const TVector3f& v)
{
    TVector3f r;
    AffineTransformPoint(v, *AbsoluteMatrixAsAddress(), r);
    return r;
}

TVector4f TGLBaseSceneObject::Right() const
{
    // Example: with defaults, direction×up = (0,0,1)×(0,1,0) = (-1,0,0), so Right points along -X
    // while LeftVector, its negation, points along +X.
    return Cross(FDirection->AsVector(), FUp->AsVector());
}

TVector4f TGLBaseSceneObject::LeftVector() const
{
    return Cross(FUp->AsVector(), FDirection->AsVector());
}

TVector3f TGLBaseSceneObject::AffineRight() const
{
    return Affine(Right());
}

TVector3f TGLBaseSceneObject::AffineLeftVector() const
{
    return Affine(LeftVector());
}

float TGLBaseSceneObject::SqrDistanceTo(TGLBaseSceneObject* anObject)
{
    // A null object gives distance 0, as in DistanceTo.
    return anObject ? SqrDistanceTo(anObject->AbsolutePosition()) : 0;
}

float TGLBaseSceneObject::SqrDistanceTo(const TVector4f& pt)
{
    return static_cast<float>(HmgDistanceSquared(AbsolutePosition(), pt));
}

float TGLBaseSceneObject::SqrDistanceTo(const TVector3f& pt)
{
    return static_cast<float>(AffineDistanceSquared(AbsoluteAffinePosition(), pt));
}

float TGLBaseSceneObject::DistanceTo(TGLBaseSceneObject* anObject)
{
    return anObject ? DistanceTo(anObject->AbsolutePosition()) : 0;
}

float TGLBaseSceneObject::DistanceTo(const TVector4f& pt)
{
    return static_cast<float>(HmgDistance(AbsolutePosition(), pt));
}

float TGLBaseSceneObject::DistanceTo(const TVector3f& pt)
{
    return static_cast<float>(AffineDistance(AbsoluteAffinePosition(), pt));
}

TVector4f TGLBaseSceneObject::BarycenterAbsolutePosition()
{
    // Here the barycentre is simply the absolute position.
    return AbsolutePosition();
}

float TGLBaseSceneObject::BarycenterSqrDistanceTo(const TVector4f& pt)
{
    return static_cast<float>(HmgDistanceSquared(BarycenterAbsolutePosition(), pt));
}

void TGLBaseSceneObject::Translate(float tx, float ty, float tz)
{
    // The change reaches CoordinateChanged through the position coordinate; Lift, Move and Slide
    // below also mark the transformation themselves.
    FPosition->Translate(TVector3f{{{tx, ty, tz}}});
}

void TGLBaseSceneObject::Lift(float aDistance)
{
    FPosition->AddScaledVector(aDistance, FUp->AsVector());
    TransformationChanged();
}

void TGLBaseSceneObject::Move(float aDistance)
{
    FPosition->AddScaledVector(aDistance, FDirection->AsVector());
    TransformationChanged();
}

void TGLBaseSceneObject::Slide(float aDistance)
{
    FPosition->AddScaledVector(aDistance, Right());
    TransformationChanged();
}

// ---------------------------------------------------------------------------------------------------------
// Orientation

void TGLBaseSceneObject::SetAngle(int axis, float aValue)
{
    // The basis turns by the difference stored minus new about Right, up or direction for axes 0,
    // 1 and 2. Example: stored 10, new 40 turns by -30 degrees. While loading, only the stored
    // angle is written.
    const float stored = FRotation->GetCoordinate(axis);
    if (aValue == stored) return;
    if (!(ComponentState() & csLoading)) {
        // Set so the SetDirectVector writes below do not run the re-orthogonalisation in
        // CoordinateChanged.
        TScopedValue calculating(FIsCalculating, true);
        const TVector4f rotationAxis = axis == 0 ? Right() : axis == 1 ? FUp->AsVector() : FDirection->AsVector();
        const float radians = static_cast<float>(DegreesToRadiansExt(static_cast<double>(stored) - aValue));
        TMatrix4f rotation;
        MatrixRotationAxisHmg(rotationAxis, radians, rotation);
        FUp->SetDirectVector(Normalized(Transformed(FUp->AsVector(), rotation)));
        FDirection->SetDirectVector(Normalized(Transformed(FDirection->AsVector(), rotation)));
        TransformationChanged();
    }
    TVector4f angles = FRotation->AsVector();
    // The new angle is stored wrapped by WrapDegrees.
    angles.V[axis] = WrapDegrees(aValue);
    FRotation->SetDirectVector(angles);
}

void TGLBaseSceneObject::SetPitchAngle(float aValue)
{
    SetAngle(0, aValue);
}

void TGLBaseSceneObject::SetTurnAngle(float aValue)
{
    SetAngle(1, aValue);
}

void TGLBaseSceneObject::SetRollAngle(float aValue)
{
    SetAngle(2, aValue);
}

void TGLBaseSceneObject::Pitch(float angle)
{
    {
        TScopedValue calculating(FIsCalculating, true);
        // Pitch turns by the negated angle about Right, then recomputes the X angle from the new
        // direction's Y component out of its X-Z plane.
        RotateUpAndDirection(*FUp, *FDirection, Right(), -static_cast<float>(DegreesToRadians(angle)));
        const TVector4f& d = FDirection->AsVector();
        FRotation->SetX(RecomputedAngle(d.Y, d.X, d.Z, d.X, d.Y));
    }
    TransformationChanged();
}

void TGLBaseSceneObject::Turn(float angle)
{
    {
        TScopedValue calculating(FIsCalculating, true);
        // Turn rotates about up and recomputes the Y angle from the direction's X component.
        RotateUpAndDirection(*FUp, *FDirection, FUp->AsVector(), static_cast<float>(DegreesToRadians(angle)));
        const TVector4f& d = FDirection->AsVector();
        FRotation->SetY(RecomputedAngle(d.X, d.Y, d.Z, d.X, d.Y));
    }
    TransformationChanged();
}

void TGLBaseSceneObject::Roll(float angle)
{
    {
        TScopedValue calculating(FIsCalculating, true);
        // Roll rotates about direction and recomputes the Z angle from the Right vector instead,
        // since roll leaves the direction in place.
        RotateUpAndDirection(*FUp, *FDirection, FDirection->AsVector(), static_cast<float>(DegreesToRadians(angle)));
        const TVector4f r = Right();
        FRotation->SetZ(RecomputedAngle(r.Y, r.X, r.Z, r.X, r.Y));
    }
    TransformationChanged();
}

void TGLBaseSceneObject::ResetRotations()
{
    const TVector4f& scale = FScaling->AsVector();
    // The matrix is written directly as axis-aligned with the scales on its diagonal and the
    // current position, so no rebuild is needed.
    FLocalMatrix = TMatrix4f{};
    FLocalMatrix.X.X = scale.X;
    FLocalMatrix.Y.Y = scale.Y;
    FLocalMatrix.Z.Z = scale.Z;
    FLocalMatrix.W = FPosition->AsVector();
    FLocalMatrixForced = false;
    FRotation->SetDirectVector(TVector4f{{{0, 0, 0, 1}}});
    FDirection->SetDirectVector(cZHmgVector);
    FUp->SetDirectVector(cYHmgVector);
    TransformationChanged();
    // TransformationChanged has already invalidated the absolute matrices and notified; the flag
    // is cleared afterwards so RebuildMatrix does not recompute an identical matrix.
    FChanges.Exclude(ocTransformation); // the matrix is already consistent
}

void TGLBaseSceneObject::ResetAndPitchTurnRoll(float degX, float degY, float degZ)
{
    ResetRotations();
    const auto rotate = [this](const TVector4f& axis, float degrees) {
        TMatrix4f rotation;
        MatrixRotationAxisHmg(axis, static_cast<float>(degrees * std::numbers::pi / 180), rotation);
        FUp->SetDirectVector(Normalized(Transformed(FUp->AsVector(), rotation)));
        FDirection->SetDirectVector(Normalized(Transformed(FDirection->AsVector(), rotation)));
    };
    // Each axis is read after the previous rotation: the turn uses the pitched up, and the roll
    // uses the pitched and turned direction.
    rotate(Right(), degX);
    rotate(FUp->AsVector(), degY);
    rotate(FDirection->AsVector(), degZ);
    FRotation->SetDirectVector(TVector4f{{{WrapDegrees(degX), WrapDegrees(degY), WrapDegrees(degZ), 1}}});
    TransformationChanged();
    NotifyChange(this);
}

void TGLBaseSceneObject::RotateAbsolute(float rx, float ry, float rz)
{
    TMatrix4f m = Matrix();
    const float angles[3] = {rx, ry, rz};
    const TVector4f axes[3] = {cXHmgVector, cYHmgVector, cZHmgVector};
    for (int i = 0; i < 3; ++i) {
        if (angles[i] == 0) continue;
        TMatrix4f rotation;
        // Each world axis is taken into this object's frame as a direction (w 0) and the rotation
        // is multiplied in before the current matrix. Zero angles are skipped.
        MatrixRotationAxis(Affine(AbsoluteToLocal(axes[i])), -static_cast<float>(DegreesToRadians(angles[i])),
                           rotation);
        MatrixProduct(rotation, m, m);
    }
    SetMatrix(m);
}

void TGLBaseSceneObject::RotateAbsolute(const TVector3f& axis, float angle)
{
    if (angle == 0) return;
    TMatrix4f rotation, m;
    // The axis is a direction: the object's translation must not move it.
    MatrixRotationAxis(Affine(AbsoluteToLocal(Hmg(axis, 0))), static_cast<float>(DegreesToRadians(angle)), rotation);
    MatrixProduct(rotation, Matrix(), m);
    SetMatrix(m);
}

void TGLBaseSceneObject::PointTo(TGLBaseSceneObject* ATargetObject, const TVector4f& AUpVector)
{
    if (ATargetObject) PointTo(ATargetObject->AbsolutePosition(), AUpVector);
}

void TGLBaseSceneObject::PointTo(const TVector4f& AAbsolutePosition, const TVector4f& AUpVector)
{
    // d aims at the target, and the given up only chooses r. u is recomputed perpendicular to
    // both, so the stored up need not equal AUpVector.
    const TVector4f d = Normalized(Difference(AAbsolutePosition, AbsolutePosition()));
    const TVector4f r = Normalized(Cross(d, AUpVector));
    const TVector4f u = Cross(r, d);
    // Both vectors are converted into the parent's frame, where the stored coordinates live.
    if (FParent) {
        FDirection->SetAsVector(FParent->AbsoluteToLocal(d));
        FUp->SetAsVector(FParent->AbsoluteToLocal(u));
    } else {
        FDirection->SetAsVector(d);
        FUp->SetAsVector(u);
    }
    TransformationChanged();
}

void TGLBaseSceneObject::MoveObjectAround(TGLBaseSceneObject* anObject, float pitchDelta, float turnDelta)
{
    if (!anObject) return;
    // Moves this object over the sphere around anObject, keeping its distance and leaving its
    // orientation alone.
    const TVector4f position = AbsolutePosition();
    const TVector4f toSelf = Difference(position, anObject->AbsolutePosition());
    const float dist = static_cast<float>(HmgLength(toSelf));
    const TVector4f n = Normalized(toSelf);
    const TVector4f up = AbsoluteUp();
    TVector4f right = Cross(up, n);
    right = HmgLength(right) < 0.001 ? cXHmgVector : Normalized(right);
    // 0 looks down on the target, pi up at it; the poles stay out of reach.
    const double pitch =
        std::clamp(ArcCosine(HmgDot(up, n)) + DegreesToRadians(pitchDelta), 0.025, 3.1165926);
    // w is up turned down by the pitch about right and around up by the turn, scaled to the old
    // distance. position + (w - toSelf) is then the target plus w.
    TVector4f w = up;
    HmgRotateInPlace(w, right, -static_cast<float>(pitch));
    HmgRotateInPlace(w, up, -static_cast<float>(DegreesToRadians(turnDelta)));
    HmgScaleInPlace(w, dist);
    TVector4f newPosition;
    HmgAdd(position, Difference(w, toSelf), newPosition);
    if (FParent) newPosition = FParent->AbsoluteToLocal(newPosition);
    FPosition->SetAsVector(newPosition);
}

void TGLBaseSceneObject::MoveObjectAllAround(TGLBaseSceneObject* anObject, float pitchDelta, float turnDelta)
{
    if (!anObject) return;
    const TVector4f target = anObject->AbsolutePosition();
    const TVector4f f = Normalized(Difference(target, AbsolutePosition()));
    TVector4f u = Normalized(AbsoluteUp());
    TVector4f r;
    // The frame comes from the forward vector and up, with up rebuilt perpendicular to it. When
    // the two are within about 8 degrees of parallel, a helper axis, X or Y if forward lies along
    // X, stands in for up.
    if (std::fabs(HmgDot(f, u)) <= 0.99) {
        r = Cross(f, u);
        u = Cross(r, f);
    } else {
        const TVector4f h = std::fabs(HmgDot(cXHmgVector, f)) > 0.99 ? cYHmgVector : cXHmgVector;
        u = Cross(h, f);
        r = Cross(f, u);
    }
    const float pitchRadians = static_cast<float>(DegreesToRadians(pitchDelta));
    // Unlike MoveObjectAround, the pitch is not clamped, so the object can pass over the poles.
    // Its up turns with the pitch and its direction is aimed back at the target.
    TVector4f p = Difference(AbsolutePosition(), target);
    HmgRotateInPlace(p, r, -pitchRadians);
    HmgRotateInPlace(p, u, -static_cast<float>(DegreesToRadians(turnDelta)));
    TVector4f newPosition;
    HmgAdd(target, p, newPosition);
    SetAbsolutePosition(newPosition);
    HmgRotateInPlace(u, r, -pitchRadians);
    SetAbsoluteUp(u);
    SetAbsoluteDirection(Difference(target, AbsolutePosition()));
}

// ---------------------------------------------------------------------------------------------------------
// Bounding volumes

TVector4f TGLBaseSceneObject::AxisAlignedDimensions()
{
    // Half-sizes: the base object is a unit cube, 0.5 each way before scaling.
    TVector4f r = AxisAlignedDimensionsUnscaled();
    HmgMultiplyComponentsInPlace(r, FScaling->AsVector());
    return r;
}

TVector4f TGLBaseSceneObject::AxisAlignedDimensionsUnscaled()
{
    return TVector4f{{{0.5f, 0.5f, 0.5f, 0}}};
}

TAABB TGLBaseSceneObject::AxisAlignedBoundingBoxUnscaled(bool AIncludeChilden)
{
    TAABB result;
    AABBFromHalfSize(result, AxisAlignedDimensionsUnscaled());
    if (AIncludeChilden)
        for (int32_t i = 0; i < Count(); ++i) {
            TGLBaseSceneObject* child = Kids().Items(i);
            // Each child's box, with its children, is carried into this object's frame by the
            // child's local matrix, which includes the child's own scale.
            TAABB childBox = child->AxisAlignedBoundingBoxUnscaled(true);
            AABBTransformInPlace(childBox, *child->MatrixAsAddress());
            AABBIncludeInPlace(result, childBox);
        }
    return result;
}

TAABB TGLBaseSceneObject::AxisAlignedBoundingBox(bool AIncludeChilden)
{
    TAABB result = AxisAlignedBoundingBoxUnscaled(AIncludeChilden);
    AABBScaleInPlace(result, FScaling->AsAffineVector());
    return result;
}

TAABB TGLBaseSceneObject::AxisAlignedBoundingBoxAbsolute(bool AIncludeChilden, bool AUseBaryCenter)
{
    return HmgBoxToAABB(BoundingBoxAbsolute(AIncludeChilden, AUseBaryCenter));
}

THmgBoundingBox TGLBaseSceneObject::BoundingBox(bool AIncludeChilden, bool AUseBaryCenter)
{
    THmgBoundingBox result = AABBToHmgBox(AxisAlignedBoundingBox(AIncludeChilden));
    if (AUseBaryCenter)
        HmgBoxOffsetInPlace(result, Difference(AbsoluteToLocal(BarycenterAbsolutePosition()), FPosition->AsVector()));
    return result;
}

THmgBoundingBox TGLBaseSceneObject::BoundingBoxUnscaled(bool AIncludeChilden, bool AUseBaryCenter)
{
    THmgBoundingBox result = AABBToHmgBox(AxisAlignedBoundingBoxUnscaled(AIncludeChilden));
    if (AUseBaryCenter)
        HmgBoxOffsetInPlace(result, Difference(AbsoluteToLocal(BarycenterAbsolutePosition()), FPosition->AsVector()));
    return result;
}

THmgBoundingBox TGLBaseSceneObject::BoundingBoxAbsolute(bool AIncludeChilden, bool AUseBaryCenter)
{
    // The unscaled box is used because the absolute matrix already carries this object's scale.
    THmgBoundingBox result = BoundingBoxUnscaled(AIncludeChilden, false);
    for (TVector4f& corner : result.BBox) corner = LocalToAbsolute(corner);
    if (AUseBaryCenter) HmgBoxOffsetInPlace(result, Difference(BarycenterAbsolutePosition(), AbsolutePosition()));
    return result;
}

float TGLBaseSceneObject::BoundingSphereRadius()
{
    // The length of the half-size vector, half the box's diagonal. Example: the unit cube gives
    // sqrt(0.75), about 0.866.
    return static_cast<float>(HmgLength(AxisAlignedDimensions()));
}

float TGLBaseSceneObject::BoundingSphereRadiusUnscaled()
{
    return static_cast<float>(HmgLength(AxisAlignedDimensionsUnscaled()));
}

bool TGLBaseSceneObject::PointInObject(const TVector4f& point)
{
    // The point is taken into local space and each of X, Y and Z is tested against the scaled
    // half-size on that axis.
    const TVector4f local = Transformed(point, *InvAbsoluteMatrixAsAddress());
    const TVector4f dims = AxisAlignedDimensions();
    const TVector4f& scale = FScaling->AsVector();
    for (int i = 0; i < 3; ++i)
        if (std::fabs(scale.V[i] * local.V[i]) > dims.V[i]) return false;
    return true;
}

THmgBoundingBox TGLBaseSceneObject::CalculateBoundingBoxPersonalUnscaled()
{
    THmgBoundingBox result = AABBToHmgBox(AxisAlignedBoundingBoxUnscaled(false));
    HmgBoxOffsetInPlace(result, AbsoluteToLocal(BarycenterAbsolutePosition()));
    return result;
}

THmgBoundingBox TGLBaseSceneObject::BoundingBoxPersonalUnscaledEx()
{
    // Recomputed only when oBBcStructure is set, which ClearStructureChanged does after a
    // structure change.
    if (FBBChanges.Contains(oBBcStructure)) {
        FBoundingBoxPersonalUnscaled = CalculateBoundingBoxPersonalUnscaled();
        FBBChanges.Exclude(oBBcStructure);
    }
    return FBoundingBoxPersonalUnscaled;
}

THmgBoundingBox TGLBaseSceneObject::BoundingBoxOfChildrenEx()
{
    if (FBBChanges.Contains(oBBcChild)) {
        // Null child boxes are skipped; the first real one starts the union, and with none the
        // result stays the null box.
        FBoundingBoxOfChildren = cNullHmgBox;
        bool any = false;
        for (int32_t i = 0; i < Count(); ++i) {
            TGLBaseSceneObject* child = Kids().Items(i);
            THmgBoundingBox childBox = child->BoundingBoxIncludingChildrenEx();
            if (HmgBoxIsNull(childBox)) continue;
            HmgBoxTransformInPlace(childBox, *child->MatrixAsAddress());
            if (any) {
                HmgBoxInclude(FBoundingBoxOfChildren, childBox, FBoundingBoxOfChildren);
            } else {
                FBoundingBoxOfChildren = childBox;
                any = true;
            }
        }
        FBBChanges.Exclude(oBBcChild);
    }
    return FBoundingBoxOfChildren;
}

THmgBoundingBox TGLBaseSceneObject::BoundingBoxIncludingChildrenEx()
{
    // Any bit triggers the update; inside it, the personal and children boxes each recompute only
    // when their own bit is set.
    if (!FBBChanges.Empty()) UpdateBoundingVolumes();
    return FBoundingBoxIncludingChildren;
}

void TGLBaseSceneObject::UpdateBoundingVolumes()
{
    const THmgBoundingBox personal = BoundingBoxPersonalUnscaledEx();
    const THmgBoundingBox children = BoundingBoxOfChildrenEx();
    if (!HmgBoxIsNull(personal)) {
        FBoundingBoxIncludingChildren = personal;
        if (!HmgBoxIsNull(children))
            HmgBoxInclude(FBoundingBoxIncludingChildren, children, FBoundingBoxIncludingChildren);
    } else {
        FBoundingBoxIncludingChildren = children;
    }
    // The sphere is centred in the box and reaches its corners. Example: min (0,0,0) and max
    // (2,4,4) give centre (1,2,2) and radius sqrt(1+4+4) = 3.
    const TAABB extent = HmgBoxToAABB(FBoundingBoxIncludingChildren);
    double radius2 = 0;
    for (int i = 0; i < 3; ++i) {
        FBoundingSphereIncludingChildren.V[i] = (extent.Min.V[i] + extent.Max.V[i]) / 2;
        const double half = (double(extent.Max.V[i]) - extent.Min.V[i]) / 2;
        radius2 += half * half;
    }
    FBoundingSphereIncludingChildren.W = static_cast<float>(std::sqrt(radius2));
    FAbsoluteSphereStale = true;
}

void TGLBaseSceneObject::UpdateAbsoluteBoundingSphere()
{
    // The radius is scaled by the square root of the sum of squares of the nine rotation-and-scale
    // entries, which is never below the matrix's largest stretch. Example: a uniform scale of 2
    // gives sqrt(12), about 3.46.
    const TMatrix4f& m = *AbsoluteMatrixAsAddress();
    const TVector4f& local = BoundingSphereIncludingChildrenEx();
    double stretch2 = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) stretch2 += double(m.V[i].V[j]) * m.V[i].V[j];
    FAbsoluteBoundingSphere = Transformed(TVector4f{{{local.X, local.Y, local.Z, 1}}}, m);
    FAbsoluteBoundingSphere.W = static_cast<float>(local.W * std::sqrt(stretch2));
    FAbsoluteSphereStale = false;
}

TAABB TGLBaseSceneObject::AxisAlignedBoundingBoxEx()
{
    TAABB result = HmgBoxToAABB(BoundingBoxIncludingChildrenEx());
    AABBScaleInPlace(result, FScaling->AsAffineVector());
    return result;
}

TAABB TGLBaseSceneObject::AxisAlignedBoundingBoxAbsoluteEx()
{
    THmgBoundingBox box = BoundingBoxIncludingChildrenEx();
    HmgBoxTransformInPlace(box, *AbsoluteMatrixAsAddress());
    return HmgBoxToAABB(box);
}

bool TGLBaseSceneObject::RayCastIntersect(const TVector4f& rayStart, const TVector4f& rayVector,
                                          TVector4f* intersectPoint, TVector4f* intersectNormal)
{
    // The object is tested as a sphere around its absolute position with the scaled bounding
    // radius. A count of zero or less is a miss; the nearer hit i1 and its outward normal are
    // returned.
    const TVector4f centre = AbsolutePosition();
    TVector4f i1, i2;
    if (RayIntersectSphere(rayStart, rayVector, centre, BoundingSphereRadius(), i1, i2) <= 0) return false;
    if (intersectPoint) *intersectPoint = i1;
    if (intersectNormal) *intersectNormal = Normalized(Difference(i1, centre));
    return true;
}

std::unique_ptr<TGLSilhouette> TGLBaseSceneObject::GenerateSilhouette(
    const TGLSilhouetteParameters& silhouetteParameters)
{
    // The silhouette is a ring of 21 points around the origin in the plane perpendicular to
    // SeenFrom.
    constexpr int cSegments = 21;
    constexpr float cAngleStep = 0.2991993f; // 2 pi / 21
    const float r = BoundingSphereRadiusUnscaled();
    const TVector3f& seenFrom = silhouetteParameters.SeenFrom;
    const float d = static_cast<float>(AffineLength(seenFrom));
    float radius;
    switch (silhouetteParameters.Style) {
    case ssOmni:
        // Omni silhouettes use the sphere's apparent radius seen from SeenFrom's distance;
        // parallel ones use the radius itself. Any other style asserts and yields nothing.
        radius = SphereApparentRadius(d, r);
        break;
    case ssParallel:
        radius = r;
        break;
    default:
        Assert(false, "", cVAVodadUnit);
        return nullptr;
    }
    TVector3f a, b;
    // a is perpendicular to SeenFrom, built from Y when SeenFrom lies along X, and b is
    // perpendicular to both, so a and b span the ring's plane.
    AffineCross(seenFrom, XVector, a);
    if (AffineLength(a) < 0.001) AffineCross(seenFrom, YVector, a);
    AffineCross(seenFrom, a, b);
    AffineNormalizeInPlace(a);
    AffineNormalizeInPlace(b);
    // The ring is shrunk to 98 percent of the radius.
    radius *= 0.98f;

    auto silhouette = std::make_unique<TGLSilhouette>();
    silhouette->SetParameters(silhouetteParameters);
    TVectorList* vertices = silhouette->Vertices();
    TIntegerList* indices = silhouette->Indices();
    for (int i = 0; i < cSegments; ++i) {
        float s, c;
        SinCosScaled(i * cAngleStep, radius, s, c);
        TVector3f p;
        AffineScale(a, s, p);
        AffineAddScaledInPlace(p, b, c);
        vertices->AddPoint(p);
        // Each edge joins a point to the next; the modulo closes the loop, so point 20 joins point
        // 0.
        indices->Add(i, (i + 1) % cSegments);
    }
    if (silhouetteParameters.CappingRequired) {
        // The cap is a fan around index 21, the origin point appended after the ring's 21 points.
        for (int i = 0; i < cSegments; ++i)
            silhouette->CapIndices()->Add(cSegments, i, (i + 1) % cSegments);
        vertices->Add(cOriginPoint);
    }
    return silhouette;
}

// ---------------------------------------------------------------------------------------------------------
// Behaviours and effects

TGLBehaviours* TGLBaseSceneObject::Behaviours()
{
    // Created on first use; the setters below copy Value's contents into the collection rather
    // than taking it over.
    if (!FGLBehaviours) FGLBehaviours = std::make_unique<TGLBehaviours>(this);
    return FGLBehaviours.get();
}

void TGLBaseSceneObject::SetBehaviours(TGLBehaviours* Value)
{
    Behaviours()->Assign(Value);
}

TGLObjectEffects* TGLBaseSceneObject::Effects()
{
    if (!FGLObjectEffects) FGLObjectEffects = std::make_unique<TGLObjectEffects>(this);
    return FGLObjectEffects.get();
}

void TGLBaseSceneObject::SetEffects(TGLObjectEffects* Value)
{
    Effects()->Assign(Value);
}

TGLXCollectionItem* TGLBaseSceneObject::GetOrCreateBehaviour(const TGLXCollectionItemClass& aBehaviour)
{
    return Behaviours()->GetOrCreate(aBehaviour);
}

TGLXCollectionItem* TGLBaseSceneObject::AddNewBehaviour(const TGLXCollectionItemClass& aBehaviour)
{
    // The class must be allowed by the collection's CanAdd; behaviours refuse effect classes.
    Assert(Behaviours()->CanAdd(aBehaviour), "", cVAVodadUnit);
    return aBehaviour.Create(Behaviours());
}

TGLXCollectionItem* TGLBaseSceneObject::GetOrCreateEffect(const TGLXCollectionItemClass& anEffect)
{
    return Effects()->GetOrCreate(anEffect);
}

TGLXCollectionItem* TGLBaseSceneObject::AddNewEffect(const TGLXCollectionItemClass& anEffect)
{
    Assert(Effects()->CanAdd(anEffect), "", cVAVodadUnit);
    return anEffect.Create(Effects());
}

void TGLBaseSceneObject::DoProgress(const TProgressTimes& progressTime)
{
    // A child may free itself or a sibling while it progresses: the index is clamped each time.
    for (int32_t i = Count() - 1; i >= 0; i = std::min(i - 1, Count() - 1))
        Kids().Items(i)->DoProgress(progressTime);
    for (TGLXCollection* collection :
         {static_cast<TGLXCollection*>(FGLBehaviours.get()), static_cast<TGLXCollection*>(FGLObjectEffects.get())})
        if (collection)
            for (int32_t i = 0; i < collection->Count(); ++i)
                static_cast<TGLBaseBehaviour*>(collection->Items(i))->DoProgress(progressTime);
    if (OnProgress) OnProgress(this, progressTime.deltaTime, progressTime.newTime);
}

void TGLBaseSceneObject::DoOnAddedToParent()
{
    if (OnAddedToParent) OnAddedToParent(this);
}

// ---------------------------------------------------------------------------------------------------------
// Drawing support

TGLSharedList::TGLSharedList() : FHandle(new TGLListHandle()) {}

TGLSharedList::~TGLSharedList()
{
    Free(FHandle);
}

void TGLSharedList::Changed()
{
    FHandle->NotifyChangesOfData();
}

uint32_t TGLBaseSceneObject::GetHandle(TGLRenderContextInfo& rci)
{
    // Kept from the last call while the geometry, the context and every context handle stay as they were.
    if (FListName && FListContext == GetCurrentGLContext() && FListRevision == TGLContextHandle::Revision() &&
        !FChanges.Contains(ocStructure))
        return FListName;
    TGLListHandle& handle = ListHandle();
    uint32_t name = handle.Handle();
    // A name is allocated on first use or after the handle was destroyed.
    if (name == 0) name = handle.AllocateHandle();
    if (FChanges.Contains(ocStructure)) {
        ClearStructureChanged();
        // A shared list changes only through its own Changed: the object was given it with its geometry made.
        if (!FSharedList) handle.NotifyChangesOfData();
    }
    if (handle.IsDataNeedUpdate()) {
        rci.GLStates->NewList(name, GL_COMPILE);
        // TryFinally closes the list with EndList even if BuildList throws.
        TryFinally([&] { BuildList(rci); }, [&] { rci.GLStates->EndList(); });
        handle.NotifyDataUpdated();
    }
    FListName = name;
    FListContext = GetCurrentGLContext();
    FListRevision = TGLContextHandle::Revision();
    return name;
}

TGLListHandle* TGLBaseSceneObject::ListHandleInUse() const
{
    // A shared list takes precedence; with neither list set, the result is null.
    return FSharedList ? &FSharedList->Handle() : FListHandle;
}

TGLListHandle& TGLBaseSceneObject::ListHandle()
{
    // An own handle is created only when no shared list is set.
    if (!FSharedList && !FListHandle) FListHandle = new TGLListHandle();
    return *ListHandleInUse();
}

void TGLBaseSceneObject::SetSharedList(std::shared_ptr<TGLSharedList> list)
{
    // The cached name is cleared so the fast path in GetHandle cannot return the previous list;
    // with a shared list set, the own handle is freed.
    FSharedList = std::move(list);
    FListName = 0;
    if (FSharedList) FreeAndNil(FListHandle);
}

bool TGLBaseSceneObject::ListHandleAllocated() const
{
    const TGLListHandle* handle = ListHandleInUse();
    // Reports false while a structure change is pending, even if a name exists.
    return handle && handle->Handle() != 0 && !FChanges.Contains(ocStructure);
}

void TGLBaseSceneObject::DestroyHandle()
{
    if (TGLListHandle* handle = ListHandleInUse()) handle->DestroyHandle();
}

void TGLBaseSceneObject::DestroyHandles()
{
    // Children's handles go first, then this object's own.
    for (int32_t i = 0; i < Count(); ++i) Kids().Items(i)->DestroyHandles();
    DestroyHandle();
}

void TGLBaseSceneObject::RenderPostEffects(TGLRenderContextInfo& rci)
{
    if (!FGLObjectEffects) return;
    // Only effects that are post effects render here.
    for (int32_t i = 0; i < FGLObjectEffects->Count(); ++i)
        if (auto* effect = dynamic_cast<TGLObjectPostEffect*>(FGLObjectEffects->Items(i))) effect->Render(rci);
}

// ---------------------------------------------------------------------------------------------------------
// TGLBaseBehaviour, TGLObjectEffect

TGLBaseSceneObject* TGLBaseBehaviour::OwnerBaseSceneObject() const
{
    // An item's owner is the collection, whose owner is the scene object the collection
    // constructors assert.
    return Owner() ? static_cast<TGLBaseSceneObject*>(Owner()->Owner()) : nullptr;
}

void TGLBaseBehaviour::WriteToFiler(TWriter& writer)
{
    TGLXCollectionItem::WriteToFiler(writer);
    // The data version 0 is written after the base item data; reading asserts the same 0.
    writer.WriteInteger(0); // behaviour data version
}

void TGLBaseBehaviour::ReadFromFiler(TReader& reader)
{
    // The base item data is read only when the collection's archive version is above 0.
    if (Owner()->archiveVersion() > 0) TGLXCollectionItem::ReadFromFiler(reader);
    Assert(reader.ReadInteger() == 0, "", cVAVodadUnit);
}

void TGLObjectEffect::WriteToFiler(TWriter& writer)
{
    TGLBaseBehaviour::WriteToFiler(writer);
    writer.WriteInteger(0); // effect data version
}

void TGLObjectEffect::ReadFromFiler(TReader& reader)
{
    if (Owner()->archiveVersion() > 0) TGLBaseBehaviour::ReadFromFiler(reader);
    Assert(reader.ReadInteger() == 0, "", cVAVodadUnit);
}

// ---------------------------------------------------------------------------------------------------------
// TGLBehaviours, TGLObjectEffects

TGLBehaviours::TGLBehaviours(TPersistent* aOwner) : TGLXCollection(aOwner)
{
    Assert(dynamic_cast<TGLBaseSceneObject*>(aOwner) != nullptr, "", cVAVodadUnit);
}

const TGLXCollectionItemClass& TGLBehaviours::ItemsClass() const
{
    return XCollectionItemClassOf<TGLBehaviour>();
}

bool TGLBehaviours::CanAdd(const TGLXCollectionItemClass& aClass) const
{
    // Behaviours refuse effect classes, while effects accept only effect classes, so an effect can
    // never land among the behaviours.
    return !aClass.InheritsFrom(XCollectionItemClassOf<TGLObjectEffect>()) && TGLXCollection::CanAdd(aClass);
}

std::string TGLBehaviours::GetNamePath() const
{
    return Owner()->GetNamePath() + ".Behaviours";
}

TGLObjectEffects::TGLObjectEffects(TPersistent* aOwner) : TGLXCollection(aOwner)
{
    Assert(dynamic_cast<TGLBaseSceneObject*>(aOwner) != nullptr, "", cVAVodadUnit);
}

const TGLXCollectionItemClass& TGLObjectEffects::ItemsClass() const
{
    return XCollectionItemClassOf<TGLObjectEffect>();
}

bool TGLObjectEffects::CanAdd(const TGLXCollectionItemClass& aClass) const
{
    return aClass.InheritsFrom(XCollectionItemClassOf<TGLObjectEffect>()) && TGLXCollection::CanAdd(aClass);
}

std::string TGLObjectEffects::GetNamePath() const
{
    return Owner()->GetNamePath() + ".Effects";
}

/*
 * Holds the scene side of the engine: light sources, the scene component that owns the object
 * tree, a fixed table of lights and the list of scene buffers, and the fog settings a buffer
 * applies. Changes made to lights, objects and settings call NotifyChange, which the scene passes
 * on to each buffer unless an update, a load or a destruction is under way. A light gets a slot in
 * the table, and the slot index is its light ID. SetupLights sends the lights in the table to the
 * state cache, and also to OpenGL when the fixed-function pipeline lights. Ray casts walk the tree
 * with a cheap sphere test, then a box test, then the object's own test, keeping the nearest hit.
 * Loading first reads the stream into a separate trial scene, and only then clears this scene and
 * reads the stream again.
 */
#include "VAVodad.h"

#include "ComponentStreams.h"
#include "GLApplicationFileIO.h"
#include "GLBoundingBoxes.h"
#include "GLContext.h"
#include "GLPersistentClasses.h"
#include "GLPipelineTransformation.h"
#include "GLSilhouette.h"
#include "GLState.h"
#include "GLVectorGeometry.h"
#include "OpenGLAdapter.h"
#include "Streams.h"
#include "SysUtils.h"
#include "VAVodad_streaming.h"
#include "VAVodad_vectors.h"
#include "ZODLog.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// The stored names of the light styles, read and written by the LightStyle property in
// DefineProperties.
constexpr TEnumNames<4> cLightStyleNames{"lsSpot", "lsOmni", "lsParallel", "lsParallelSpot"};

// Takes v by value and returns it with W replaced: W 1 makes a point for GL_POSITION, W 0 makes a
// direction.
TVector4f WithW(TVector4f v, float w)
{
    v.W = w;
    return v;
}

// The distance mode the driver had before the first default fog; -1 until read.
int32_t vDefaultFogDistanceMode = -1;

// Whether the ray (from origin along direction, not behind it) can meet the sphere (the centre, the radius in W);
// direction2 is the squared length of direction. Much cheaper than an object's box in world space, which the ray
// cast builds only for the objects this lets through.
bool RayMayMeetSphere(const TVector3f& origin, const TVector3f& direction, double direction2, const TVector4f& sphere)
{
    // toCentre runs from the ray origin to the sphere centre, and along is its dot product with
    // the direction, that is, its projection scaled by the direction's length.
    double toCentre[3];
    double along = 0;
    for (int i = 0; i < 3; ++i) {
        toCentre[i] = double(sphere.V[i]) - origin.V[i];
        along += toCentre[i] * direction.V[i];
    }
    // With the centre behind the origin, or a zero direction, t stays 0, so the origin itself
    // counts as the nearest point of the ray.
    const double t = along > 0 && direction2 > 0 ? along / direction2 : 0; // the nearest point of the ray
    // Example: origin (0,0,0), direction (2,0,0), centre (4,3,0), radius 3 gives along 8,
    // direction2 4 and t 2. The nearest point is (4,0,0) and miss2 is 9, which is within 9 × (1 +
    // 1e-4) + 1e-6, so the ray may meet the sphere.
    double miss2 = 0;
    for (int i = 0; i < 3; ++i) {
        const double d = toCentre[i] - t * direction.V[i];
        miss2 += d * d;
    }
    // A little room for the rounding of single precision; the box test that follows is exact.
    return miss2 <= double(sphere.W) * sphere.W * (1 + 1e-4) + 1e-6;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// TGLLightSource

TGLLightSource::TGLLightSource(TComponent* AOwner) : TGLBaseSceneObject(AOwner)
{
    // The spot direction points down -Z with W 0, a direction. Ambient and specular start opaque
    // black and diffuse starts opaque white.
    FSpotDirection = std::make_unique<TGLCoordinates>(this, TVector4f{{{0, 0, -1, 0}}}, CsVector);
    FAmbient = std::make_unique<TGLColor>(this, TVector4f{{{0, 0, 0, 1}}});
    FDiffuse = std::make_unique<TGLColor>(this, TVector4f{{{1, 1, 1, 1}}});
    FSpecular = std::make_unique<TGLColor>(this, TVector4f{{{0, 0, 0, 1}}});
}

TGLLightSource::~TGLLightSource() = default;

// Copies the vector instead of keeping the given object, and forces W to 0 so that it stays a
// direction whatever was passed.
void TGLLightSource::SetSpotDirection(TGLCoordinates* AValue)
{
    FSpotDirection->SetDirectVector(AValue->AsVector());
    FSpotDirection->SetW(0);
    NotifyChange(this);
}

// Like the other setters, an unchanged value returns early, so no change notification goes out.
void TGLLightSource::SetSpotExponent(float AValue)
{
    if (FSpotExponent == AValue) return;
    FSpotExponent = AValue;
    NotifyChange(this);
}

void TGLLightSource::SetSpotCutOff(float AValue)
{
    if (FSpotCutOff == AValue) return;
    // Only a value in [0, 90] or exactly 180 is taken, so 120 is dropped without notice. 180 is
    // the OpenGL value for no cone, and SetupLights then sends no spot direction.
    if ((AValue >= 0 && AValue <= 90) || AValue == 180) {
        FSpotCutOff = AValue;
        NotifyChange(this);
    }
}

void TGLLightSource::SetConstAttenuation(float AValue)
{
    if (FConstAttenuation == AValue) return;
    FConstAttenuation = AValue;
    NotifyChange(this);
}

void TGLLightSource::SetLinearAttenuation(float AValue)
{
    if (FLinearAttenuation == AValue) return;
    FLinearAttenuation = AValue;
    NotifyChange(this);
}

void TGLLightSource::SetQuadraticAttenuation(float AValue)
{
    if (FQuadraticAttenuation == AValue) return;
    FQuadraticAttenuation = AValue;
    NotifyChange(this);
}

void TGLLightSource::SetShining(bool AValue)
{
    if (FShining == AValue) return;
    FShining = AValue;
    NotifyChange(this);
}

void TGLLightSource::SetAmbient(TGLColor* AValue)
{
    FAmbient->SetColor(AValue->Color());
    NotifyChange(this);
}

void TGLLightSource::SetDiffuse(TGLColor* AValue)
{
    FDiffuse->SetColor(AValue->Color());
    NotifyChange(this);
}

void TGLLightSource::SetSpecular(TGLColor* AValue)
{
    FSpecular->SetColor(AValue->Color());
    NotifyChange(this);
}

void TGLLightSource::SetLightStyle(TLightStyle AValue)
{
    if (FLightStyle == AValue) return;
    FLightStyle = AValue;
    NotifyChange(this);
}

// A parallel light is never attenuated. Any other light is attenuated unless its factors are 1, 0,
// 0, the defaults given in DefineProperties. For example, constant 1 with linear 0.1 is
// attenuated.
bool TGLLightSource::Attenuated() const
{
    return FLightStyle != lsParallel &&
           (FConstAttenuation != 1 || FLinearAttenuation != 0 || FQuadraticAttenuation != 0);
}

// A change of the spot direction counts as a change of the light's transformation, on top of what
// the base class does for its own coordinates.
void TGLLightSource::CoordinateChanged(TGLCustomCoordinates* Sender)
{
    TGLBaseSceneObject::CoordinateChanged(Sender);
    if (Sender == FSpotDirection.get()) TransformationChanged();
}

// Lights cast no silhouette and return an empty pointer.
std::unique_ptr<TGLSilhouette> TGLLightSource::GenerateSilhouette(const TGLSilhouetteParameters&)
{
    return nullptr;
}

// A light draws nothing of its own, so renderSelf is ignored and only the children are drawn.
void TGLLightSource::DoRender(TGLRenderContextInfo& rci, bool /*renderSelf*/, bool renderChildren)
{
    if (renderChildren && Count() > 0) RenderChildren(0, Count() - 1, rci);
}

// Read values go through the setters, so the cut-off's range check and the change notifications
// also apply to loaded scenes.
void TGLLightSource::DefineProperties(TFiler& Filer)
{
    TGLBaseSceneObject::DefineProperties(Filer);
    DefineNestedProperties(Filer, "Ambient", *FAmbient);
    DefineSingleProperty(Filer, "ConstAttenuation", FConstAttenuation, 1,
                         [this](float v) { SetConstAttenuation(v); });
    DefineNestedProperties(Filer, "Diffuse", *FDiffuse);
    DefineSingleProperty(Filer, "LinearAttenuation", FLinearAttenuation, 0,
                         [this](float v) { SetLinearAttenuation(v); });
    DefineSingleProperty(Filer, "QuadraticAttenuation", FQuadraticAttenuation, 0,
                         [this](float v) { SetQuadraticAttenuation(v); });
    DefineNestedProperties(Filer, "Position", *Position());
    DefineEnumProperty<TLightStyle>(Filer, "LightStyle", cLightStyleNames, FLightStyle, lsSpot,
                                    [this](TLightStyle v) { SetLightStyle(v); });
    DefineBooleanProperty(Filer, "Shining", FShining, true, [this](bool v) { SetShining(v); });
    DefineNestedProperties(Filer, "Specular", *FSpecular);
    DefineSingleProperty(Filer, "SpotCutOff", FSpotCutOff, 180, [this](float v) { SetSpotCutOff(v); });
    DefineNestedProperties(Filer, "SpotDirection", *FSpotDirection);
    DefineSingleProperty(Filer, "SpotExponent", FSpotExponent, 0, [this](float v) { SetSpotExponent(v); });
}

// ---------------------------------------------------------------------------------------------------------
// TVAVodad: construction and destruction

TVAVodad::TVAVodad(TComponent* AOwner) : TGLUpdateAbleComponent(AOwner)
{
    // The table starts with cLightTableSize empty slots, so a slot's index can serve as the ID of
    // the light placed in it.
    FLights = std::make_unique<TPersistentObjectList>();
    FLights->AddNils(cLightTableSize);
    // The root is held by a raw pointer and freed by Teardown through FreeAndNil.
    FObjects = new TVAVodadRootObject(this);
    FObjects->SetName("ObjectRoot");
}

void TVAVodad::BeforeDestruction()
{
    // Teardown can run twice: after it, FObjects is null, the table is gone and the buffer list is
    // empty, so the destructor's call finds nothing left to do.
    Teardown();
    TGLUpdateAbleComponent::BeforeDestruction();
}

TVAVodad::~TVAVodad()
{
    // Reached without the pre-destroy step only by a plain delete.
    try {
        Teardown();
    } catch (const std::exception& e) {
        // The error is logged and swallowed, because an exception escaping a destructor would
        // terminate the program.
        GlobalLogSession()->LogError(std::string("Scene destruction: ") + e.what());
    }
}

void TVAVodad::Teardown()
{
    // The tree goes first: its lights give their entries back while the table still exists.
    if (FObjects) {
        FObjects->DestroyHandles();
        FreeAndNil(FObjects);
    }
    FLights.reset();
    FBuffers.clear();
}

// ---------------------------------------------------------------------------------------------------------
// Change notification and buffers

void TVAVodad::BeginUpdate()
{
    // Updates nest. Begin, Begin, End leaves the count at 1 and sends nothing; the last End brings
    // it to 0 and sends one notification.
    ++FUpdateCount;
}

void TVAVodad::EndUpdate()
{
    Assert(FUpdateCount > 0, "", cVAVodadUnit);
    if (--FUpdateCount == 0) NotifyChange(this);
}

bool TVAVodad::IsUpdating() const
{
    // Notifications are also held back while the component is loading or being destroyed.
    return FUpdateCount != 0 || (ComponentState() & (csLoading | csDestroying));
}

void TVAVodad::NotifyChange(TObject* /*Sender*/)
{
    if (IsUpdating()) return;
    // A buffer may leave the scene while it hears of the change.
    for (size_t i = 0; i < FBuffers.size(); ++i) FBuffers[i]->NotifyChange(this);
}

void TVAVodad::AddBuffer(IVAVodadSceneBuffer* aBuffer)
{
    // A null buffer or one already in the list is ignored.
    if (!aBuffer || std::find(FBuffers.begin(), FBuffers.end(), aBuffer) != FBuffers.end()) return;
    FBuffers.push_back(aBuffer);
    TGLContext* base = BaseContext();
    TGLContext* context = aBuffer->RenderingContext();
    // Each buffer after the first whose context differs from the first buffer's context is made to
    // share lists with it.
    if (FBuffers.size() > 1 && base && context && context != base) context->ShareLists(base);
}

void TVAVodad::RemoveBuffer(IVAVodadSceneBuffer* aBuffer)
{
    std::erase(FBuffers, aBuffer);
    // The current buffer is forgotten so that it does not point at a removed buffer.
    if (FCurrentBuffer == aBuffer) FCurrentBuffer = nullptr;
}

TGLContext* TVAVodad::BaseContext() const
{
    // The base context belongs to the earliest buffer still in the list, so removing the first
    // buffer makes the next one the base.
    return FBuffers.empty() ? nullptr : FBuffers.front()->RenderingContext();
}

void TVAVodad::SetObjectsSorting(TGLObjectsSorting Value)
{
    // At scene level there is nothing to inherit from, so osInherited becomes osRenderBlendedLast,
    // the stored default; vcInherited likewise becomes vcNone below.
    if (Value == osInherited) Value = osRenderBlendedLast;
    if (FObjectsSorting == Value) return;
    FObjectsSorting = Value;
    NotifyChange(this);
}

void TVAVodad::SetVisibilityCulling(TGLVisibilityCulling Value)
{
    if (Value == vcInherited) Value = vcNone;
    if (FVisibilityCulling == Value) return;
    FVisibilityCulling = Value;
    NotifyChange(this);
}

// ---------------------------------------------------------------------------------------------------------
// Lights

void TVAVodad::AddLight(TGLLightSource* aLight)
{
    // Nothing happens once the table is gone or when the light is already in it.
    if (!FLights || FLights->IndexOf(aLight) >= 0) return;
    // The first empty slot takes the light and gives it its ID. With every slot taken, the light
    // gets no slot and keeps whatever FLightID it had.
    for (int32_t i = 0; i < cLightTableSize; ++i) {
        if (!FLights->Get(i)) {
            FLights->Put(i, aLight);
            aLight->FLightID = static_cast<uint32_t>(i);
            return;
        }
    }
}

void TVAVodad::RemoveLight(TGLLightSource* aLight)
{
    if (!FLights) return;
    const int32_t i = FLights->IndexOf(aLight);
    // Emptying the slot lets a later light reuse this ID.
    if (i >= 0) FLights->Put(i, nullptr);
}

// Registers every light in the subtree, the object itself included.
void TVAVodad::AddLights(TGLBaseSceneObject* anObj)
{
    if (auto* light = dynamic_cast<TGLLightSource*>(anObj)) AddLight(light);
    for (int32_t i = 0; i < anObj->Count(); ++i) AddLights(anObj->Children(i));
}

void TVAVodad::RemoveLights(TGLBaseSceneObject* anObj)
{
    // By identity, not by class: an object may be on its way out of its destructor.
    if (FLights) {
        const int32_t i = FLights->IndexOf(anObj);
        if (i >= 0) FLights->Put(i, nullptr);
    }
    for (int32_t i = 0; i < anObj->Count(); ++i) RemoveLights(anObj->Children(i));
}

// Looks at the first min(cLightTableSize, maxLights) slots. An empty slot, or a light that is not
// shining, leaves that light index disabled. Every index from that bound up to the cache's
// MaxLights is then disabled, so maxLights 3 turns off lights 3 and above. The model matrix ends
// at identity, because the positional branch changes it.
void TVAVodad::SetupLights(int32_t maxLights)
{
    TGLContext* context = GetCurrentGLContextOrAbort();
    TGLStateCache& states = *context->GLStates();
    TGLTransformation& transformation = *context->PipelineTransformation();
    const int32_t n = std::min(cLightTableSize, maxLights);
    for (int32_t i = 0; i < n; ++i) {
        auto* light = static_cast<TGLLightSource*>(FLights->Get(i));
        if (!light) {
            states.SetLightEnabling(i, false);
            continue;
        }
        const int32_t id = static_cast<int32_t>(light->FLightID);
        states.SetLightEnabling(id, light->FShining);
        if (!light->FShining) continue;
        // Spot and omni lights are positional and send their position with W 1. The parallel
        // styles send their spot direction with W 0 instead.
        const bool positional = light->FLightStyle == lsSpot || light->FLightStyle == lsOmni;
        const TVector4f spotDirection = light->FSpotDirection->AsVector();
        if (states.FixedFunctionPipeLight()) {
            // Sent straight to OpenGL, so that the model matrix in place transforms them.
            (void)light->MatrixAsAddress();
            TGLExtensionsAndEntryPoints& gl = *GetCurrentGL();
            const GLenum glLight = GL_LIGHT0 + static_cast<GLenum>(id);
            if (positional) {
                // A position lies in the parent's space, so the parent's absolute matrix
                // transforms it; a light without a parent uses the identity.
                transformation.SetModelMatrix(light->Parent() ? light->Parent()->AbsoluteMatrix() : IdentityHmgMatrix);
                gl.Lightfv(glLight, GL_POSITION, WithW(light->Position()->AsVector(), 1).V);
            } else {
                // The direction lies in the light's own space, so the light's absolute matrix is
                // used.
                transformation.SetModelMatrix(light->AbsoluteMatrix());
                gl.Lightfv(glLight, GL_POSITION, WithW(spotDirection, 0).V);
            }
            // The spot direction is sent only for the two spot styles that have a real cone, that
            // is, a cut-off other than 180.
            if ((light->FLightStyle == lsSpot || light->FLightStyle == lsParallelSpot) && light->FSpotCutOff != 180)
                gl.Lightfv(glLight, GL_SPOT_DIRECTION, spotDirection.V);
        }
        // The state cache gets the world-space position, with W 1 for positional lights and 0
        // otherwise, together with the untransformed spot direction.
        states.SetLightPosition(id, WithW(light->AbsolutePosition(), positional ? 1.0f : 0.0f));
        states.SetLightSpotDirection(id, Affine(spotDirection));
        states.SetLightAmbient(id, light->FAmbient->Color());
        states.SetLightDiffuse(id, light->FDiffuse->Color());
        states.SetLightSpecular(id, light->FSpecular->Color());
        states.SetConstantAtten(id, light->FConstAttenuation);
        states.SetLinearAtten(id, light->FLinearAttenuation);
        states.SetQuadAtten(id, light->FQuadraticAttenuation);
        states.SetSpotExponent(id, light->FSpotExponent);
        states.SetSpotCutoff(id, light->FSpotCutOff);
    }
    for (int32_t i = std::max(n, 0); i < static_cast<int32_t>(states.MaxLights()); ++i)
        states.SetLightEnabling(i, false);
    transformation.SetModelMatrix(IdentityHmgMatrix);
}

namespace {

void ShutdownLights(TGLBaseSceneObject* anObj)
{
    // SetShining(false) on each light in the subtree also sends a change notification for each
    // light that was shining.
    if (auto* light = dynamic_cast<TGLLightSource*>(anObj)) light->SetShining(false);
    for (int32_t i = 0; i < anObj->Count(); ++i) ShutdownLights(anObj->Children(i));
}

} // namespace

void TVAVodad::ShutdownAllLights()
{
    ShutdownLights(FObjects);
}

// ---------------------------------------------------------------------------------------------------------
// Progress, search, ray casts

void TVAVodad::Progress(double deltaTime, double newTime)
{
    // The delta is stored before the events and the tree's progress run, so they can read it. The
    // order is the before event, then the objects, then the progress event.
    FCurrentDeltaTime = deltaTime;
    if (OnBeforeProgress) OnBeforeProgress(this, deltaTime, newTime);
    FObjects->DoProgress(TProgressTimes{deltaTime, newTime});
    if (OnProgress) OnProgress(this, deltaTime, newTime);
}

TGLBaseSceneObject* TVAVodad::FindSceneObject(const std::string& AName) const
{
    return FObjects->FindChild(AName, false);
}

TGLBaseSceneObject* TVAVodad::RayCastIntersect(const TVector4f& rayStart, const TVector4f& rayVector,
                                               TVector4f* intersectPoint, TVector4f* intersectNormal)
{
    // Distances are squared and measured from the ray start, so a hit nearer than 1e10 units
    // replaces this starting value.
    float bestDist2 = 1e20f;
    TGLBaseSceneObject* bestObject = nullptr;
    RayCastChildren(FObjects, rayStart, rayVector, intersectPoint, intersectNormal, bestDist2, bestObject);
    return bestObject;
}

void TVAVodad::RayCastChildren(TGLBaseSceneObject* anObject, const TVector4f& rayStart, const TVector4f& rayVector,
                               TVector4f* intersectPoint, TVector4f* intersectNormal, float& bestDist2,
                               TGLBaseSceneObject*& bestObject)
{
    // Only the x, y and z parts of the ray are used, and they are worked out again at each level
    // of the recursion.
    const TVector3f origin = Affine(rayStart);
    const TVector3f direction = Affine(rayVector);
    const double direction2 = AffineDistanceSquared(direction, TVector3f{});
    // The count is read again each round: an object's own test may change the tree.
    for (int32_t i = 0; i < anObject->Count(); ++i) {
        const int32_t ahead = i + TGLBaseSceneObject::cRayCastPrefetchAhead;
        if (ahead < anObject->Count()) anObject->Children(ahead)->PrefetchRayCastFields();
        TGLBaseSceneObject* child = anObject->Children(i);
        // The cached sphere rejects nearly every object a ray passes, from one line of the object; the box in world
        // space is built only for those it lets through, and the object's own test runs only where the box is met
        // nearer than the best.
        if (!RayMayMeetSphere(origin, direction, direction2, child->AbsoluteBoundingSphereEx()) || !child->Visible())
            continue;
        const TAABB box = child->AxisAlignedBoundingBoxAbsoluteEx();
        float tNear = 0;
        float tFar = 0;
        if (!RayIntersectAABB(origin, direction, box, tNear, tFar)) continue;
        // tNear is measured in direction lengths. With direction2 4 (length 2) and tNear 3,
        // nearDist2 is 36, meaning the box is met 6 units away.
        const float nearDist2 = static_cast<float>(tNear * tNear * direction2);
        // A box met farther away than the best hit cannot hold a nearer one, unless the ray starts
        // inside it.
        if (nearDist2 > bestDist2 && !AABBContainsPoint(rayStart, box)) continue;
        TVector4f point{};
        TVector4f normal{};
        // A normal is asked for only when the caller wants one; the hit is then ranked by the real
        // distance of its point, not by the box.
        if (child->RayCastIntersect(rayStart, rayVector, &point, intersectNormal ? &normal : nullptr)) {
            const float dist2 = static_cast<float>(AffineDistanceSquared(Affine(point), origin));
            if (dist2 < bestDist2) {
                bestDist2 = dist2;
                bestObject = child;
                if (intersectPoint) *intersectPoint = point;
                if (intersectNormal) *intersectNormal = normal;
            }
        }
        // Children are reached only through a parent that passed the sphere, visibility and box
        // tests, so an invisible parent hides its whole subtree from the ray cast.
        if (child->Count() > 0)
            RayCastChildren(child, rayStart, rayVector, intersectPoint, intersectNormal, bestDist2, bestObject);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Scene files

void TVAVodad::GetChildren(const TGetChildProc& Proc, TComponent* Root)
{
    FObjects->GetChildren(Proc, Root);
}

void TVAVodad::DefineProperties(TFiler& Filer)
{
    TGLUpdateAbleComponent::DefineProperties(Filer);
    // The defaults match what the setters map the inherited values to.
    DefineEnumProperty<TGLObjectsSorting>(Filer, "ObjectsSorting", cObjectsSortingNames, FObjectsSorting,
                                          osRenderBlendedLast, [this](TGLObjectsSorting v) { SetObjectsSorting(v); });
    DefineEnumProperty<TGLVisibilityCulling>(Filer, "VisibilityCulling", cVisibilityCullingNames, FVisibilityCulling,
                                             vcNone, [this](TGLVisibilityCulling v) { SetVisibilityCulling(v); });
}

void TVAVodad::SaveToStream(TStream& aStream)
{
    TWriter(aStream).WriteRootComponent(this);
}

void TVAVodad::LoadFromStream(TStream& aStream)
{
    // A stream that fails leaves this scene as it was: it is read first into a scene of its own, beside this
    // one so that references by name reach the same components. Only then is this scene cleared and the
    // stream read into it; moving what the trial made would cut the references between its components, as
    // each move tells the others that one left.
    const int64_t start = aStream.Position();
    {
        // The trial scene is freed at the end of the block. If its read throws, the exception
        // leaves before anything in this scene has changed.
        const std::unique_ptr<TVAVodad, TFreeDeleter> trial(new TVAVodad(Owner()));
        TReader(aStream).ReadRootComponent(trial.get());
    }
    // Clearing the tree deletes the buffers' cameras, so their names are kept and bound again to
    // the objects of the same names once the stream is read.
    std::vector<std::pair<IVAVodadSceneBuffer*, std::string>> cameraNames;
    for (IVAVodadSceneBuffer* buffer : FBuffers)
        if (TGLCamera* camera = buffer->Camera()) cameraNames.emplace_back(buffer, camera->Name());
    // Lights are switched off before their objects are deleted.
    ShutdownAllLights();
    FObjects->DeleteChildren();
    // What the stream leaves out takes its default.
    SetObjectsSorting(osRenderBlendedLast);
    SetVisibilityCulling(vcNone);
    // The second read starts again where the trial read began.
    aStream.SetPosition(start);
    TReader(aStream).ReadRootComponent(this);
    for (const auto& [buffer, name] : cameraNames)
        if (auto* camera = dynamic_cast<TGLCamera*>(FindSceneObject(name))) buffer->SetCamera(camera);
}

void TVAVodad::SaveToFile(const std::string& fileName)
{
    std::unique_ptr<TStream> stream = CreateHookedFileStream(fileName, fmCreate);
    SaveToStream(*stream);
}

// Expects a 0xFF marker, the type bytes 10 and 0, a zero-terminated name and six bytes, of which
// the last four give the data size least significant byte first. It leaves the stream at the start
// of that data.
void SkipSceneResourceHeader(TStream& stream)
{
    const int64_t size = stream.Size();
    auto readBytes = [&](void* buffer, int64_t count) {
        if (stream.Position() + count > size) throw EReadError("Invalid stream format");
        stream.ReadBuffer(buffer, count);
    };
    uint8_t marker = 0;
    uint8_t type[2] = {};
    readBytes(&marker, 1);
    readBytes(type, 2);
    if (marker != 0xFF || type[0] != 10 || type[1] != 0) throw EReadError("Invalid stream format");
    uint8_t c = 1;
    while (c != 0) readBytes(&c, 1);
    uint8_t flagsAndSize[6] = {};
    readBytes(flagsAndSize, 6);
    // Example: size bytes 0x10, 0x02, 0, 0 give 0x0210, which is 528 bytes, and these must fit in
    // what is left of the stream.
    const uint32_t dataSize = flagsAndSize[2] | (flagsAndSize[3] << 8) | (flagsAndSize[4] << 16) |
                              (static_cast<uint32_t>(flagsAndSize[5]) << 24);
    if (dataSize > size - stream.Position()) throw EReadError("Invalid stream format");
}

void TVAVodad::LoadFromFile(const std::string& fileName)
{
    std::unique_ptr<TStream> stream = CreateHookedFileStream(fileName, fmOpenRead | fmShareDenyWrite);
    uint8_t first = 0;
    // An empty stream leaves first at 0, so it goes straight to LoadFromStream.
    if (stream->Size() > 0) {
        stream->ReadBuffer(&first, 1);
        stream->SetPosition(0);
    }
    if (first == 0xFF) SkipSceneResourceHeader(*stream);
    LoadFromStream(*stream);
}

// ---------------------------------------------------------------------------------------------------------
// TGLFogEnvironment

TGLFogEnvironment::TGLFogEnvironment(TPersistent* AOwner)
    : TGLUpdateAbleObject(AOwner), FSceneBuffer(dynamic_cast<IVAVodadSceneBuffer*>(AOwner))
{
    // The owner must be a scene buffer; any other owner throws EInvalidCast.
    if (!FSceneBuffer) throw EInvalidCast();
    FFogColor = std::make_unique<TGLColor>(this, TVector4f{{{0, 0, 0, 1}}});
}

TGLFogEnvironment::~TGLFogEnvironment() = default;

void TGLFogEnvironment::SetFogColor(TGLColor* Value)
{
    // A null colour is ignored.
    if (!Value) return;
    FFogColor->Assign(Value);
    NotifyChange(this);
}

void TGLFogEnvironment::SetFogStart(float Value)
{
    if (FFogStart == Value) return;
    FFogStart = Value;
    NotifyChange(this);
}

void TGLFogEnvironment::SetFogEnd(float Value)
{
    if (FFogEnd == Value) return;
    FFogEnd = Value;
    NotifyChange(this);
}

void TGLFogEnvironment::SetFogMode(TFogMode Value)
{
    if (FFogMode == Value) return;
    FFogMode = Value;
    NotifyChange(this);
}

void TGLFogEnvironment::SetFogDistance(TFogDistance Value)
{
    if (FFogDistance == Value) return;
    FFogDistance = Value;
    NotifyChange(this);
}

void TGLFogEnvironment::Assign(TPersistent* Source)
{
    // The fields of another fog environment are copied directly and followed by one notification;
    // any other source goes to the base class.
    auto* fog = dynamic_cast<TGLFogEnvironment*>(Source);
    if (!fog) {
        TGLUpdateAbleObject::Assign(Source);
        return;
    }
    FFogColor->Assign(fog->FFogColor.get());
    FFogStart = fog->FFogStart;
    FFogEnd = fog->FFogEnd;
    FFogMode = fog->FFogMode;
    FFogDistance = fog->FFogDistance;
    NotifyChange(this);
}

bool TGLFogEnvironment::IsAtDefaultValues() const
{
    const TVector4f& c = FFogColor->Color();
    // The defaults are opaque black, start 10, end 1000, linear mode and the default distance
    // mode.
    return c.X == 0 && c.Y == 0 && c.Z == 0 && c.W == 1 && FFogStart == 10 && FFogEnd == 1000 &&
           FFogMode == fmLinear && FFogDistance == fdDefault;
}

void TGLFogEnvironment::ApplyFog()
{
    TGLContext* context = FSceneBuffer->RenderingContext();
    if (!context) return;
    // TActiveContext is given the context only when it is not active yet; otherwise it gets null.
    const TActiveContext active(context->Active() ? nullptr : context);

    TGLExtensionsAndEntryPoints& gl = *GetCurrentGL();
    switch (FFogMode) {
    case fmLinear:
        gl.Fogi(GL_FOG_MODE, GL_LINEAR);
        break;
    case fmExp:
    case fmExp2:
        gl.Fogi(GL_FOG_MODE, FFogMode == fmExp ? GL_EXP : GL_EXP2);
        // The exponential modes take their density from the fog colour's alpha, so alpha 0.5 gives
        // density 0.5.
        gl.Fogf(GL_FOG_DENSITY, FFogColor->Alpha());
        break;
    }
    gl.Fogfv(GL_FOG_COLOR, FFogColor->Color().V);
    gl.Fogf(GL_FOG_START, FFogStart);
    gl.Fogf(GL_FOG_END, FFogEnd);
    // The distance mode is set only when the NV_fog_distance extension is present.
    if (gl.NV_fog_distance) {
        switch (FFogDistance) {
        case fdEyeRadial:
            gl.Fogi(GL_FOG_DISTANCE_MODE_NV, GL_EYE_RADIAL_NV);
            break;
        case fdEyePlane:
            gl.Fogi(GL_FOG_DISTANCE_MODE_NV, GL_EYE_PLANE_ABSOLUTE_NV);
            break;
        case fdDefault:
            // The driver's own mode, read the first time and put back afterwards.
            if (vDefaultFogDistanceMode == -1)
                gl.GetIntegerv(GL_FOG_DISTANCE_MODE_NV, &vDefaultFogDistanceMode);
            else
                gl.Fogi(GL_FOG_DISTANCE_MODE_NV, vDefaultFogDistanceMode);
            // The saved mode is a single file-level value, shared by every fog environment and
            // context.
            break;
        default:
            Assert(false, "", cVAVodadUnit);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------

void RegisterVAVodadClasses()
{
    // Makes these classes known to the streaming system, so that a scene read from a stream can
    // create them.
    RegisterClasses<TGLBaseSceneObject, TVAVodad, TGLLightSource, TGLCamera, TVAVodadObject, TGLImmaterialSceneObject,
                    TGLCameraInvariantObject, TGLDirectOpenGL, TGLRenderPoint, TGLProxyObject, TGLMemoryViewer>();
}

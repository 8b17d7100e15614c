/*
 * Holds a stack of transformation levels, each with model, view and projection matrices, and
 * derives model-view, inverses, the normal matrix, view-projection and frustum on demand. Flags in
 * each level's FStates mark which derived values are stale; a getter recomputes a value only while
 * its flag is set and then clears it. While loading is enabled, the top level's model-view and
 * projection are mirrored into OpenGL. Unsent pushes and pops set FLoadPending, so the next matrix
 * change or LoadMatrices sends the whole top. The last matrices sent are remembered, so a
 * bit-identical matrix is not sent again.
 */
#include "GLPipelineTransformation.h"

#include "GLVectorGeometryMatrices.h"
#include "OpenGLAdapter.h"
#include "ZODLog.h"

#include <cstring>
#include <utility>

// A push made from a position above this logs a warning, so the warnings begin when the stack is
// pushed from position 129.
static constexpr int32_t cMaxSilentStackPos = 128;

// Bit for bit: a matrix that only compares equal (0 and -0) is sent again, which is harmless.
static bool SameMatrix(const TMatrix4f& a, const TMatrix4f& b)
{
    return std::memcmp(&a, &b, sizeof(TMatrix4f)) == 0;
}

// Every derived value is flagged stale, which IdentityAll uses so that all caches are recomputed
// from the new identities.
static const TGLPipelineTransformationStates cAllStates = {trsModelViewChanged, trsInvModelViewChanged,
                                                           trsInvModelChanged,  trsNormalModelChanged,
                                                           trsViewProjChanged,  trsFrustum};

// Level 0 must exist before IdentityAll calls Top(), which indexes the vector without checking its
// size.
TGLTransformation::TGLTransformation() : FStack(1)
{
    IdentityAll();
}

void TGLTransformation::IdentityAll()
{
    TTransformationRec& top = Top();
    top.FModelMatrix = IdentityHmgMatrix;
    top.FViewMatrix = IdentityHmgMatrix;
    top.FProjectionMatrix = IdentityHmgMatrix;
    top.FStates = cAllStates;
    // Loading starts disabled, so at construction this only clears FLoadPending.
    LoadMatrices();
}

static void WarnOfDeepStack(int32_t AStackPos)
{
    if (AStackPos > cMaxSilentStackPos)
        GlobalLogSession()->LogWarningFmt("Transformation stack overflow, more then %d values", {cMaxSilentStackPos});
}

void TGLTransformation::PushModelMatrix(const TMatrix4f& AMatrix, bool send)
{
    // The check runs before Grow, so it sees the position being pushed from.
    WarnOfDeepStack(FStackPos);
    Grow();
    // These references are taken after Grow because resize may reallocate the vector.
    const TTransformationRec& below = FStack[FStackPos - 1];
    TTransformationRec& top = FStack[FStackPos];
    top.FViewMatrix = below.FViewMatrix;
    top.FProjectionMatrix = below.FProjectionMatrix;
    top.FStates = below.FStates;
    // The view-projection product and the frustum are copied only when they are up to date below.
    // Otherwise the stale flags copied with FStates make the new level recompute them.
    if (!below.FStates.Contains(trsViewProjChanged)) top.FViewProjectionMatrix = below.FViewProjectionMatrix;
    if (!below.FStates.Contains(trsFrustum)) top.FFrustum = below.FFrustum;
    if (send) {
        // SetModelMatrix flags the model-derived caches. If a load is pending it sends both
        // matrices, otherwise only the model-view, since the projection is the one below's.
        SetModelMatrix(AMatrix);
        return;
    }
    top.FModelMatrix = AMatrix;
    top.FStates += {trsModelViewChanged, trsInvModelViewChanged, trsInvModelChanged, trsNormalModelChanged};
    // With loading disabled nothing is ever left pending.
    FLoadPending = FLoadMatricesEnabled;
}

void TGLTransformation::Push(const TTransformationRec* AValue)
{
    WarnOfDeepStack(FStackPos);
    if (!AValue) {
        // By index once the array has grown: a reference taken before would dangle after a reallocation.
        Grow();
        // The copy carries the caches and flags, and nothing is sent. OnPush does not fire for
        // this kind of push.
        FStack[FStackPos] = FStack[FStackPos - 1];
        return; // the matrices are those OpenGL already has
    }
    // The record is copied before Grow, since AValue may point into FStack and a resize would
    // invalidate it.
    const TTransformationRec value = *AValue; // it may lie in the stack itself
    Grow();
    FStack[FStackPos] = value;
    // An identical record sends nothing, because LoadMatrices compares each matrix with the one
    // last sent.
    LoadMatrices();
    if (OnPush) OnPush();
}

void TGLTransformation::Grow()
{
    ++FStackPos;
    // The slot is reused when the vector already has it. For example, pushing from 0 makes size 2;
    // after popping back to 0, the next push leaves the size at 2 and the caller overwrites slot
    // 1.
    if (FStack.size() <= static_cast<size_t>(FStackPos)) FStack.resize(FStackPos + 1);
}

void TGLTransformation::Pop(bool send)
{
    // Underflow changes nothing.
    if (FStackPos == 0) {
        GlobalLogSession()->LogError("Transformation stack underflow");
        return;
    }
    --FStackPos;
    // The send is postponed when the pop is unsent or lands on the deferred level. For example,
    // after DeferPopsToTop at level 3, a child pushes to 4 and pops back to 3, and only
    // FLoadPending is set. With loading disabled, LoadMatrices just returns.
    if ((!send || FStackPos == FDeferredPopPos) && FLoadMatricesEnabled)
        FLoadPending = true;
    else
        LoadMatrices();
}

int32_t TGLTransformation::DeferPopsToTop()
{
    // The previous deferral level (-1 at first) is returned so that nested deferrals can restore
    // it.
    return std::exchange(FDeferredPopPos, FStackPos);
}

void TGLTransformation::EndDeferredPops(int32_t previous)
{
    FDeferredPopPos = previous;
    if (FLoadPending) LoadMatrices();
}

void TGLTransformation::ReplaceFromStack()
{
    if (FStackPos == 0) {
        GlobalLogSession()->LogError("Transformation stack underflow");
        return;
    }
    // The top's own contents are lost and the caches of the level below are taken as they are.
    FStack[FStackPos] = FStack[FStackPos - 1];
    LoadMatrices();
}

void TGLTransformation::SetModelMatrix(const TMatrix4f& AMatrix)
{
    TTransformationRec& top = Top();
    top.FModelMatrix = AMatrix;
    // The view-projection product and the frustum do not depend on the model, so they stay valid.
    top.FStates += {trsModelViewChanged, trsInvModelViewChanged, trsInvModelChanged, trsNormalModelChanged};
    if (FLoadPending)
        LoadMatrices();
    else if (FLoadMatricesEnabled)
        LoadModelViewMatrix();
}

void TGLTransformation::SetViewMatrix(const TMatrix4f& AMatrix)
{
    TTransformationRec& top = Top();
    top.FViewMatrix = AMatrix;
    // A view change leaves the inverse model and normal matrices valid, because neither reads the
    // view.
    top.FStates += {trsModelViewChanged, trsInvModelViewChanged, trsViewProjChanged, trsFrustum};
    if (FLoadPending)
        LoadMatrices();
    else if (FLoadMatricesEnabled)
        LoadModelViewMatrix();
}

void TGLTransformation::SetProjectionMatrix(const TMatrix4f& AMatrix)
{
    TTransformationRec& top = Top();
    top.FProjectionMatrix = AMatrix;
    // The projection takes no part in the model-view products.
    top.FStates += {trsViewProjChanged, trsFrustum};
    if (FLoadPending)
        LoadMatrices();
    else if (FLoadMatricesEnabled)
        LoadProjectionMatrix();
}

TMatrix4f TGLTransformation::ModelViewMatrix()
{
    TTransformationRec& top = Top();
    if (top.FStates.Contains(trsModelViewChanged)) {
        // Points are row vectors, so the product is Model × View.
        MatrixProduct(top.FModelMatrix, top.FViewMatrix, top.FModelViewMatrix);
        top.FStates.Exclude(trsModelViewChanged);
    }
    return top.FModelViewMatrix;
}

TMatrix4f TGLTransformation::InvModelViewMatrix()
{
    TTransformationRec& top = Top();
    if (top.FStates.Contains(trsInvModelViewChanged)) {
        // The inverse is built through ModelViewMatrix so that a stale model-view is refreshed
        // first.
        top.FInvModelViewMatrix = ModelViewMatrix();
        MatrixInvertInPlace(top.FInvModelViewMatrix);
        top.FStates.Exclude(trsInvModelViewChanged);
    }
    return top.FInvModelViewMatrix;
}

TMatrix4f TGLTransformation::InvModelMatrix()
{
    TTransformationRec& top = Top();
    if (top.FStates.Contains(trsInvModelChanged)) {
        MatrixInverse(top.FModelMatrix, top.FInvModelMatrix);
        top.FStates.Exclude(trsInvModelChanged);
    }
    return top.FInvModelMatrix;
}

TMatrix3f TGLTransformation::NormalModelMatrix()
{
    TTransformationRec& top = Top();
    if (top.FStates.Contains(trsNormalModelChanged)) {
        TMatrix4f model = top.FModelMatrix;
        // The model matrix is orthonormalised on a copy, so FModelMatrix keeps its scale.
        MatrixOrthonormalizeInPlace(model);
        MatrixUpper3x3(top.FNormalModelMatrix, model);
        top.FStates.Exclude(trsNormalModelChanged);
    }
    return top.FNormalModelMatrix;
}

TMatrix4f TGLTransformation::ViewProjectionMatrix()
{
    TTransformationRec& top = Top();
    if (top.FStates.Contains(trsViewProjChanged)) {
        MatrixProduct(top.FViewMatrix, top.FProjectionMatrix, top.FViewProjectionMatrix);
        top.FStates.Exclude(trsViewProjChanged);
    }
    return top.FViewProjectionMatrix;
}

TFrustum TGLTransformation::Frustum()
{
    TTransformationRec& top = Top();
    if (top.FStates.Contains(trsFrustum)) {
        // The frustum is built through ViewProjectionMatrix so that a stale product is refreshed
        // first.
        FrustumFromMatrix(ViewProjectionMatrix(), top.FFrustum);
        top.FStates.Exclude(trsFrustum);
    }
    return top.FFrustum;
}

void TGLTransformation::SetLoadMatricesEnabled(bool Value)
{
    FLoadMatricesEnabled = Value;
    FLoadPending = false;
    // Both loaded flags are cleared so that the next send is unconditional.
    FModelViewLoaded = false;
    FProjectionLoaded = false;
}

// Both matrices of the top level, when they are mirrored into OpenGL.
void TGLTransformation::LoadMatrices()
{
    // FLoadPending is cleared before the check, so with loading disabled a pending load is
    // dropped.
    FLoadPending = false;
    if (!FLoadMatricesEnabled) return;
    LoadModelViewMatrix();
    LoadProjectionMatrix();
}

// Into whatever matrix mode is current: the engine keeps GL_MODELVIEW current.
void TGLTransformation::LoadModelViewMatrix()
{
    const TMatrix4f modelView = ModelViewMatrix();
    // The send is skipped when the matrix is bit-identical to the one OpenGL last received.
    if (FModelViewLoaded && SameMatrix(modelView, FLoadedModelView)) return;
    GetCurrentGL()->LoadMatrixf(modelView.V[0].V);
    FLoadedModelView = modelView;
    FModelViewLoaded = true;
}

void TGLTransformation::LoadProjectionMatrix()
{
    const TMatrix4f& projection = Top().FProjectionMatrix;
    if (FProjectionLoaded && SameMatrix(projection, FLoadedProjection)) return;
    TGLExtensionsAndEntryPoints* gl = GetCurrentGL();
    // The mode is switched back to GL_MODELVIEW afterwards, which LoadModelViewMatrix relies on
    // because it loads into the current mode.
    gl->MatrixMode(GL_PROJECTION);
    gl->LoadMatrixf(projection.V[0].V);
    gl->MatrixMode(GL_MODELVIEW);
    FLoadedProjection = projection;
    FProjectionLoaded = true;
}

/*
 * Implements context module start-up and shut-down, the abstract context's life cycle, per-thread
 * activation, share groups and the manager's bookkeeping. Activate takes the context's recursive
 * lock and pushes an entry on the calling thread's activation stack; MakeTopCurrent runs the
 * platform step for the top entry and sets the thread-local current context and entry points; the
 * last Deactivate pops the entry and makes the one below current again. DestroyContext activates
 * the context, releases every handle's object, reports the destruction to the manager, leaves the
 * share group, ends all activations and only then destroys the platform context. The manager keeps
 * contexts and notifications under FListLock and handles under FHandlesLock.
 */
#include "GLContext.h"

#include "GLPipelineTransformation.h"
#include "GLState.h"
#include "ZODLog.h"

#include <algorithm>
#include <exception>

// constinit makes these thread-locals constant-initialised, so they hold their values before any
// static initialiser runs.
thread_local constinit TGLContext* vCurrentGLContext = nullptr;
thread_local constinit bool vMainThread = false;
thread_local constinit bool vContextActivationFailed = false;
// An ordinary global shared by all threads, unlike the thread-locals above.
TGLContextManager* vGLContextManager = nullptr;

namespace {

// One outermost activation on a thread: the context and whether its platform activation failed.
struct TActivation {
    TGLContext* Context;
    bool Failed;
};

// The calling thread's contexts in the order of their outermost activations; the last is current.
thread_local std::vector<TActivation> vActivations;

// Order matters: a manager asked for no particular class creates the last one appended.
std::vector<TGLContextClass> vGLContextClasses;
// Null until a class is registered; MultitextureCoordinator then returns null.
TAbstractMultitextureCoordinatorClass vMultitextureCoordinatorClass = nullptr;

template <class T> bool Contains(const std::vector<T*>& AList, const T* AItem)
{
    return std::find(AList.begin(), AList.end(), AItem) != AList.end();
}

} // namespace

// Never returns null: with no current context, Abort raises instead.
TGLContext* GetCurrentGLContextOrAbort()
{
    if (!vCurrentGLContext) Abort();
    return vCurrentGLContext;
}

void RegisterGLContextClass(TGLContextClass aClass)
{
    vGLContextClasses.push_back(aClass);
}

void RegisterGLMultitextureCoordinatorClass(TAbstractMultitextureCoordinatorClass aClass)
{
    vMultitextureCoordinatorClass = aClass;
}

TGLContext* GetServiceContext()
{
    // Null both before InitContextModule and once DoneContextModule has freed the manager.
    return vGLContextManager ? vGLContextManager->MadeServiceContext() : nullptr;
}

void InitContextModule(uint32_t AServiceStartTimeoutMs)
{
    // A second call does nothing while the manager exists; vMainThread is set only on the thread
    // that gets past this line.
    if (vGLContextManager) return;
    vMainThread = true;
    vGLContextManager = new TGLContextManager();
    vGLContextManager->CreateServiceContext(AServiceStartTimeoutMs);
}

void DoneContextModule()
{
    if (vGLContextManager) {
        vGLContextManager->Terminate();
        // Contexts still registered keep the manager they refer to.
        if (vGLContextManager->ContextCount() == 0) {
            delete vGLContextManager;
            vGLContextManager = nullptr;
        }
    }
    // Cleared even when the manager is kept, so CreateContext(nullptr) returns null until a class
    // is registered again.
    vGLContextClasses.clear();
}

// ---------------------------------------------------------------------------------------------------------
// TGLContext

TGLContext::TGLContext()
    : FGL(std::make_unique<TGLExtensionsAndEntryPoints>()), FGLStates(std::make_unique<TGLStateCache>()),
      FTransformation(std::make_unique<TGLTransformation>())
{
    FTransformation->SetLoadMatricesEnabled(true);
    // Self goes in first, so item 0 is always this context; the sharing loops and
    // FindCompatibleContext start at index 1.
    FSharedContexts.push_back(this);
    // Thrown before registration, so a context built without a module is never in any manager's
    // list.
    if (!vGLContextManager) throw EGLContext("Context module not initialised");
    FManager = vGLContextManager;
    FManager->RegisterContext(this);
}

void TGLContext::BeforeDestruction()
{
    try {
        // A failure is logged instead of raised, so the object's destruction still goes on.
        if (IsValid()) DestroyContext();
    } catch (const std::exception& E) {
        GlobalLogSession()->LogError(std::string("Destroying a rendering context failed: ") + E.what());
    }
}

TGLContext::~TGLContext()
{
    // Without a manager there is no list to leave; a manager kept by DoneContextModule is still
    // reached here.
    if (!vGLContextManager) return;
    try {
        vGLContextManager->UnRegisterContext(this);
    } catch (const std::exception& E) {
        GlobalLogSession()->LogError(E.what());
    }
}

void TGLContext::CheckNotActive()
{
    // FActivationCount counts the activations of whichever thread owns FLock.
    if (Active()) throw EGLContext("Cannot alter an active context");
}

void TGLContext::SetColorBits(int32_t Value) { CheckNotActive(); FColorBits = Value; }
void TGLContext::SetAlphaBits(int32_t Value) { CheckNotActive(); FAlphaBits = Value; }
void TGLContext::SetDepthBits(int32_t Value) { CheckNotActive(); FDepthBits = Value; }
void TGLContext::SetStencilBits(int32_t Value) { CheckNotActive(); FStencilBits = Value; }
void TGLContext::SetAccumBits(int32_t Value) { CheckNotActive(); FAccumBits = Value; }
void TGLContext::SetAuxBuffers(int32_t Value) { CheckNotActive(); FAuxBuffers = Value; }
void TGLContext::SetAntiAliasing(TGLAntiAliasing Value) { CheckNotActive(); FAntiAliasing = Value; }
void TGLContext::SetLayer(TGLContextLayer Value) { CheckNotActive(); FLayer = Value; }
void TGLContext::SetOptions(TGLRCOptions Value) { CheckNotActive(); FOptions = Value; }
void TGLContext::SetAcceleration(TGLContextAcceleration Value) { CheckNotActive(); FAcceleration = Value; }

TAbstractMultitextureCoordinator* TGLContext::MultitextureCoordinator()
{
    // Made on the first call; with no class registered this returns null on each call until one
    // is.
    if (!FXGL && vMultitextureCoordinatorClass) FXGL.reset(vMultitextureCoordinatorClass(this));
    return FXGL.get();
}

void TGLContext::CreateContext(void* ADeviceHandle)
{
    if (IsValid()) throw EGLContext("Context already created");
    DoCreateContext(ADeviceHandle);
    // Counted only after the platform step returns, so a throwing DoCreateContext leaves
    // FCreatedRCCount unchanged.
    FManager->ContextCreated();
}

void TGLContext::CreateMemoryContext(void* outputDevice, int32_t width, int32_t height, int32_t BufferCount)
{
    if (IsValid()) throw EGLContext("Context already created");
    DoCreateMemoryContext(outputDevice, width, height, BufferCount);
    FManager->ContextCreated();
}

// ---- activation

// A failed platform activation is logged and leaves the thread with the aborting default entry points, so
// engine GL work ends instead of reaching whatever the platform left current.
void TGLContext::MakeTopCurrent()
{
    // Precondition: the stack is not empty. Failed is worked out again each time, so an outer
    // context whose activation failed earlier is retried when it becomes the top again.
    TActivation& top = vActivations.back();
    top.Failed = !top.Context->IsValid();
    if (!top.Failed) {
        try {
            top.Context->DoActivate();
        } catch (const std::exception& E) {
            top.Failed = true;
            GlobalLogSession()->LogError(std::string("Rendering context activation failed: ") + E.what());
        }
    }
    vContextActivationFailed = top.Failed;
    vCurrentGLContext = top.Context;
    SetCurrentGL(top.Failed ? nullptr : top.Context->GL());
}

void TGLContext::PushCurrent()
{
    // Failed starts false; MakeTopCurrent sets it from the outcome.
    vActivations.push_back({this, false});
    MakeTopCurrent();
}

void TGLContext::PopCurrent()
{
    // The entry below is made current again through its own platform step.
    vActivations.pop_back();
    if (!vActivations.empty()) {
        MakeTopCurrent();
        return;
    }
    vContextActivationFailed = false;
    vCurrentGLContext = nullptr;
    SetCurrentGL(nullptr);
}

void TGLContext::Activate()
{
    // FLock is recursive: the owning thread re-enters at once, another thread blocks here until
    // the owner's last Deactivate unlocks it.
    std::unique_lock lock(FLock);
    if (FActivationCount == 0) {
        // The unique_lock still owns the lock here, so this throw unlocks it and leaves the count
        // unchanged.
        if (!IsValid()) throw EGLContext("Context not created");
        PushCurrent();
    } else if (vCurrentGLContext != this) {
        Assert(false, "vCurrentGLContext <> Self", cGLContextUnit);
    }
    // release() detaches without unlocking: each Activate leaves one lock level held and each
    // Deactivate unlocks one. Example: two Activates give count 2 and depth 2; the first
    // Deactivate gives 1 and 1; the second runs the platform step, pops the stack and gives 0 and
    // 0.
    lock.release(); // held until the last Deactivate
    ++FActivationCount;
}

void TGLContext::Deactivate()
{
    if (FActivationCount <= 0) throw EGLContext("Unbalanced context activations");
    Assert(vCurrentGLContext == this, "", cGLContextUnit);
    if (FActivationCount > 1) {
        --FActivationCount;
        FLock.unlock();
        return;
    }
    // The last deactivation completes even when the platform step fails, so the lock is never kept.
    const bool valid = IsValid();
    std::exception_ptr failure;
    // After a failed activation nothing was made current on the platform, so there is nothing to
    // undo.
    if (valid && !vContextActivationFailed) {
        try {
            DoDeactivate();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    PopCurrent();
    FActivationCount = 0;
    FLock.unlock();
    // Both errors are raised only after the lock is given up; an invalid context takes precedence
    // over a platform failure.
    if (!valid) throw EGLContext("Context not created");
    if (failure) std::rethrow_exception(failure);
}

void TGLContext::SetActive(bool Value)
{
    while (Active() != Value) Value ? Activate() : Deactivate();
}

void TGLContext::MakeGLCurrent()
{
    // Leaves vCurrentGLContext and the activation stack untouched.
    SetCurrentGL(FGL.get());
}

// ---- sharing

std::vector<TGLContext*> TGLContext::SharedContexts() const
{
    std::lock_guard lock(FSharedContextsLock);
    // Returns a copy, so the caller iterates without holding the lock.
    return FSharedContexts;
}

bool TGLContext::SharesWith(const TGLContext* AContext) const
{
    std::lock_guard lock(FSharedContextsLock);
    return Contains(FSharedContexts, AContext);
}

TGLContext* TGLContext::FindCompatibleContext() const
{
    std::lock_guard lock(FSharedContextsLock);
    // Index 1 is the partner that joined first.
    return FSharedContexts.size() > 1 ? FSharedContexts[1] : nullptr;
}

void TGLContext::ShareLists(TGLContext* aContext)
{
    std::lock_guard lock(FSharedContextsLock);
    // Skips a partner already listed or refused by the platform; the recursive mutex lets
    // PropagateSharedContext lock it again.
    if (Contains(FSharedContexts, aContext) || !DoShareLists(aContext)) return;
    FSharedContexts.push_back(aContext);
    PropagateSharedContext();
}

// One level deep: the partners learn of Self and Self of their partners, not the partners of each other.
void TGLContext::PropagateSharedContext()
{
    std::lock_guard lock(FSharedContextsLock);
    // Taken before the loop, so partners appended here are not scanned themselves. Example: A
    // shares with B, whose list is [B, C]; A's list becomes [A, B, C], then B and C each gain A,
    // but C does not gain B from this call.
    const size_t partners = FSharedContexts.size();
    for (size_t i = 1; i < partners; ++i) {
        TGLContext* const other = FSharedContexts[i];
        std::lock_guard otherLock(other->FSharedContextsLock);
        for (TGLContext* member : other->FSharedContexts)
            if (!Contains(FSharedContexts, member)) FSharedContexts.push_back(member);
    }
    // Runs over the grown list, so the newly added members learn of Self too.
    for (size_t i = 1; i < FSharedContexts.size(); ++i) {
        TGLContext* const other = FSharedContexts[i];
        std::lock_guard otherLock(other->FSharedContextsLock);
        if (!Contains(other->FSharedContexts, this)) other->FSharedContexts.push_back(this);
    }
}

// ---- handles and destruction

void TGLContext::PrepareHandlesData()
{
    // Only the thread's current context prepares; any other keeps its flag set.
    if (vCurrentGLContext != this) return;
    {
        std::lock_guard lock(FManager->FHandlesLock);
        auto& handles = FManager->FHandles;
        // By index: a callback may register handles.
        for (size_t i = handles.size(); i-- > 0;)
            if (i < handles.size())
                if (const TOnPrepareHandleData prepare = handles[i]->OnPrapare()) prepare(this);
    }
    // Cleared even when no handle has a callback; NotifyPreparationNeed sets it again on every
    // registered context.
    FIsPraparationNeed = false;
}

void TGLContext::DestroyAllHandles()
{
    // The guard deactivates on every way out, even when a release throws.
    const TActiveContext active(this);
    FManager->ReleaseHandlesForCurrentContext();
}

void TGLContext::LeaveShareGroup()
{
    std::lock_guard lock(FSharedContextsLock);
    for (size_t i = 1; i < FSharedContexts.size(); ++i) {
        TGLContext* const other = FSharedContexts[i];
        std::lock_guard otherLock(other->FSharedContextsLock);
        auto& list = other->FSharedContexts;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    // Back to a group of one; the context may share again after being created anew.
    FSharedContexts.assign(1, this);
}

void TGLContext::DestroyContext()
{
    // Another context current on this thread steps back one level while Self is destroyed.
    const TActiveContext stepBack(nullptr, vCurrentGLContext != this);
    // Handles release their objects for the current context, so Self must be current here.
    Activate();
    TryFinally(
        [this] {
            FManager->ReleaseHandlesForCurrentContext();
            // Run after the handles are released; when this is the last platform context, the
            // notifications fire.
            FManager->ContextDestroying();
            LeaveShareGroup();
        },
        [this] { SetActive(false); }); // activations the caller still holds end with the platform context
    DoDestroyContext();
    // Reset so that a later creation starts with no stale acceleration.
    FAcceleration = chaUnknown;
    FGL->Close();
}

// ---------------------------------------------------------------------------------------------------------
// TActiveContext

namespace {

// Runs a step of a guard's start or end, logging its failure instead of raising it.
template <class F> void LoggedStep(const char* AWhat, F AStep) noexcept
{
    try {
        AStep();
    } catch (const std::exception& E) {
        // Catching everything is what lets LoggedStep be noexcept and run from a destructor.
        GlobalLogSession()->LogError(std::string(AWhat) + ": " + E.what());
    } catch (...) {
        GlobalLogSession()->LogError(std::string(AWhat) + ": unknown error");
    }
}

} // namespace

TActiveContext::TActiveContext(TGLContext* AContext, bool AStepBack)
    : FContext(AContext), FPrevious(AStepBack && vCurrentGLContext != AContext ? vCurrentGLContext : nullptr)
{
    // A failed deactivation has stepped back all the same.
    if (FPrevious) LoggedStep("Rendering context deactivation failed", [this] { FPrevious->Deactivate(); });
    // With a null AContext only the step back happens; the destructor activates the previous one
    // again.
    if (!FContext) return;
    try {
        FContext->Activate();
    } catch (...) {
        ReactivatePrevious(); // no destructor runs for a guard that was never made
        throw;
    }
}

TActiveContext::~TActiveContext()
{
    // AContext leaves the stack before the stepped-back context is activated again, so the thread
    // ends with the earlier context current.
    if (FContext) LoggedStep("Rendering context deactivation failed", [this] { FContext->Deactivate(); });
    ReactivatePrevious();
}

void TActiveContext::ReactivatePrevious() noexcept
{
    if (FPrevious) LoggedStep("Rendering context reactivation failed", [this] { FPrevious->Activate(); });
}

// ---------------------------------------------------------------------------------------------------------
// TGLContextManager

TGLContextManager::TGLContextManager() = default;

TGLContextManager::~TGLContextManager()
{
    // Ends the service thread also when the manager is deleted directly.
    Terminate();
}

TGLContext* TGLContextManager::CreateContext(TGLContextClass AClass)
{
    if (!AClass) {
        if (vGLContextClasses.empty()) return nullptr;
        // With no class given, the last registered one is used.
        AClass = vGLContextClasses.back();
    }
    // The constructor has registered the context with vGLContextManager already; FManager is then
    // set to this manager.
    TGLContext* const context = AClass();
    context->FManager = this;
    return context;
}

int32_t TGLContextManager::ContextCount() const
{
    std::lock_guard lock(FListLock);
    // Counts registered objects, not platform contexts; FCreatedRCCount counts those.
    return static_cast<int32_t>(FList.size());
}

void TGLContextManager::RegisterContext(TGLContext* aContext)
{
    std::lock_guard lock(FListLock);
    if (Contains(FList, aContext)) throw EGLContext("Invalid context registration");
    FList.push_back(aContext);
}

void TGLContextManager::UnRegisterContext(TGLContext* aContext)
{
    std::lock_guard lock(FListLock);
    const auto found = std::find(FList.begin(), FList.end(), aContext);
    if (found == FList.end()) throw EGLContext("Invalid context registration");
    FList.erase(found);
}

void TGLContextManager::ContextCreated()
{
    std::lock_guard lock(FListLock);
    ++FCreatedRCCount;
}

void TGLContextManager::ContextDestroying()
{
    std::lock_guard lock(FListLock);
    // Post-decrement: fires only on the step from 1 to 0. Example: two contexts created; the first
    // destroyed takes 2 to 1 and returns, the second takes 1 to 0 and fires.
    if (FCreatedRCCount-- != 1) return;
    // Last registered, first fired; a callback may register or remove notifications.
    while (!FNotifications.empty()) {
        // Moved out and popped before the call, so a callback that adds or removes entries leaves
        // this one intact; the recursive lock lets it do so.
        TGLContextNotification notification = std::move(FNotifications.back());
        FNotifications.pop_back();
        if (notification.event) notification.event(notification.obj);
    }
}

void TGLContextManager::NotifyPreparationNeed()
{
    std::lock_guard lock(FListLock);
    for (TGLContext* context : FList) context->FIsPraparationNeed = true;
}

void TGLContextManager::LastContextDestroyNotification(TObject* anObject, TNotifyEvent anEvent)
{
    std::lock_guard lock(FListLock);
    // No duplicate check: an object added twice fires twice, and RemoveNotification removes only
    // its first entry.
    FNotifications.push_back({anObject, std::move(anEvent)});
}

void TGLContextManager::RemoveNotification(TObject* anObject)
{
    std::lock_guard lock(FListLock);
    const auto found = std::find_if(FNotifications.begin(), FNotifications.end(),
                                    [anObject](const TGLContextNotification& n) { return n.obj == anObject; });
    if (found == FNotifications.end()) throw EGLContext("Invalid notification removal");
    FNotifications.erase(found);
}

void TGLContextManager::ReleaseHandlesForCurrentContext()
{
    std::lock_guard lock(FHandlesLock);
    // By index: releasing may unregister handles.
    for (size_t i = FHandles.size(); i-- > 0;)
        if (i < FHandles.size()) FHandles[i]->ReleaseForCurrentContext();
}

void TGLContextManager::DestroyAllHandles()
{
    std::vector<TGLContext*> contexts;
    {
        std::lock_guard lock(FListLock);
        // Copied so FListLock is not held while each context's activation may wait for another
        // thread's FLock.
        contexts = FList;
    }
    for (size_t i = contexts.size(); i-- > 0;) contexts[i]->DestroyAllHandles();
}

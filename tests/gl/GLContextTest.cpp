// Rendering contexts and context handles without OpenGL: a fake context class whose platform steps only
// count, and a fake driver (bound into each fake context's entry points) that keeps the objects of each
// share group.
#include "GLContext.h"

#include "GLState.h"
#include "Raises.h"
#include "ZODLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <map>
#include <set>
#include <thread>

namespace {

class TFakeContext;

// Objects per share group; every call is logged with the group of the context current on the calling thread.
struct TFakeDriver {
    std::map<int, std::set<GLuint>> Lists, Textures, Shaders;
    std::map<int, GLuint> NextName;
    std::vector<std::string> Calls;
    bool RefuseNames = false;
    std::string InfoLog;
};
TFakeDriver vDriver;

class TFakeContext : public TGLContext {
public:
    explicit TFakeContext(int AGroup = 0);
    bool IsValid() override { return FValid; }
    void SwapBuffers() override {}
    void* RenderOutputDevice() override { return nullptr; }

    int Group;
    bool FValid = false;
    bool FailActivation = false;
    bool FailDeactivation = false;
    int Activations = 0;
    int Deactivations = 0;
    std::thread::id ActivatedOn;

protected:
    void DoCreateContext(void*) override { FValid = true; }
    void DoCreateMemoryContext(void*, int32_t, int32_t, int32_t) override { FValid = true; }
    bool DoShareLists(TGLContext* aContext) override { return static_cast<TFakeContext*>(aContext)->Group == Group; }
    void DoDestroyContext() override { FValid = false; }
    void DoActivate() override
    {
        ++Activations;
        ActivatedOn = std::this_thread::get_id();
        if (FailActivation) Abort();
    }
    void DoDeactivate() override
    {
        ++Deactivations;
        if (FailDeactivation) throw EGLContext("Context deactivation failed");
    }
};

// Every fake entry point goes through here, so calling one with no current context throws EAbort,
// as the tests on GetCurrentGLContextOrAbort expect. The cast holds because every context these
// tests make is a TFakeContext.
int CurrentGroup()
{
    return static_cast<TFakeContext*>(GetCurrentGLContextOrAbort())->Group;
}

// A logged call reads, for example, "GenLists@0" for a list made while a group-0 context is
// current.
void Log(const std::string& ACall)
{
    vDriver.Calls.push_back(ACall + "@" + std::to_string(CurrentGroup()));
}

// Names count up per group from 1 (the pre-increment of a value that starts at 0). That is why the
// first object of group 1 is also named 1, as "DeleteLists 1@1" below expects. A refused name is 0
// and is not stored.
GLuint NewName(std::set<GLuint>& AObjects)
{
    if (vDriver.RefuseNames) return 0;
    const GLuint name = ++vDriver.NextName[CurrentGroup()];
    AObjects.insert(name);
    return name;
}

// The count is ignored: one list name is made per call.
GLuint GLAPIENTRY FakeGenLists(GLsizei)
{
    Log("GenLists");
    return NewName(vDriver.Lists[CurrentGroup()]);
}
void GLAPIENTRY FakeDeleteLists(GLuint AName, GLsizei)
{
    Log("DeleteLists " + std::to_string(AName));
    vDriver.Lists[CurrentGroup()].erase(AName);
}
// The set's count, 0 or 1, becomes the GLboolean answer.
GLboolean GLAPIENTRY FakeIsList(GLuint AName) { return vDriver.Lists[CurrentGroup()].count(AName); }
// Only the first name of the array is filled, and only the first is deleted below; the tests ask
// for one at a time.
void GLAPIENTRY FakeGenTextures(GLsizei, GLuint* ANames) { *ANames = NewName(vDriver.Textures[CurrentGroup()]); }
void GLAPIENTRY FakeDeleteTextures(GLsizei, const GLuint* ANames) { vDriver.Textures[CurrentGroup()].erase(*ANames); }
GLboolean GLAPIENTRY FakeIsTexture(GLuint AName) { return vDriver.Textures[CurrentGroup()].count(AName); }
GLenum GLAPIENTRY FakeGetError() { return GL_NO_ERROR; }
// Every integer query answers 32.
void GLAPIENTRY FakeGetIntegerv(GLenum, GLint* AValue) { *AValue = 32; }
void GLAPIENTRY FakeActiveTexture(GLenum) {}
void GLAPIENTRY FakeBindTexture(GLenum, GLuint) {}
void GLAPIENTRY FakeBufferData(GLenum, GLsizeiptr, const void*, GLenum) {}
// Only this buffer call is logged, so a test can count the updates that actually reached the
// driver.
void GLAPIENTRY FakeBufferSubData(GLenum, GLintptr, GLsizeiptr, const void*) { Log("BufferSubData"); }
// Shaders and programs draw their names from the same per-group set.
GLuint GLAPIENTRY FakeCreateShader(GLenum) { return NewName(vDriver.Shaders[CurrentGroup()]); }
void GLAPIENTRY FakeDeleteShader(GLuint AName)
{
    Log("DeleteShader");
    vDriver.Shaders[CurrentGroup()].erase(AName);
}
GLboolean GLAPIENTRY FakeIsShader(GLuint AName) { return vDriver.Shaders[CurrentGroup()].count(AName); }
void GLAPIENTRY FakeShaderSource(GLuint, GLsizei, const GLchar* const*, const GLint*) {}
void GLAPIENTRY FakeCompileShader(GLuint) {}
// Every shader query answers 1, so a compile status reads as success.
void GLAPIENTRY FakeGetShaderiv(GLuint, GLenum, GLint* AValue) { *AValue = 1; }
// The length Gets report includes the terminating zero, so for "0:1(1): Warning: unused" (23
// characters) the answer is 24.
void GLAPIENTRY FakeGetObjectParameteriv(GLhandleARB, GLenum, GLint* AValue)
{
    *AValue = static_cast<GLint>(vDriver.InfoLog.size() + 1);
}
// At most AMax - 1 characters are copied, followed by a zero. With AMax = 24 and the 23-character
// log, the whole log is copied and ALength is 23.
void GLAPIENTRY FakeGetInfoLog(GLhandleARB, GLsizei AMax, GLsizei* ALength, GLcharARB* AText)
{
    *ALength = std::min<GLsizei>(AMax - 1, static_cast<GLsizei>(vDriver.InfoLog.size()));
    std::copy_n(vDriver.InfoLog.data(), *ALength, AText);
    AText[*ALength] = 0;
}
GLuint GLAPIENTRY FakeCreateProgram() { return NewName(vDriver.Shaders[CurrentGroup()]); }
void GLAPIENTRY FakeAttachShader(GLuint, GLuint) { Log("AttachShader"); }

// The entry points go into the context's own table, the one GetCurrentGL returns while this
// context is current, as the tests compare.
TFakeContext::TFakeContext(int AGroup) : Group(AGroup)
{
    TGLExtensionsAndEntryPoints& gl = *FGL;
    gl.VERSION_2_0 = true;
    gl.ARB_multitexture = true;
    gl.GenLists = FakeGenLists;
    gl.DeleteLists = FakeDeleteLists;
    gl.IsList = FakeIsList;
    gl.GenTextures = FakeGenTextures;
    gl.DeleteTextures = FakeDeleteTextures;
    gl.IsTexture = FakeIsTexture;
    gl.GetError = FakeGetError;
    gl.GetIntegerv = FakeGetIntegerv;
    gl.ActiveTexture = FakeActiveTexture;
    gl.BindTexture = FakeBindTexture;
    gl.BufferData = FakeBufferData;
    gl.BufferSubData = FakeBufferSubData;
    gl.CreateShader = FakeCreateShader;
    gl.DeleteShader = FakeDeleteShader;
    gl.IsShader = FakeIsShader;
    gl.ShaderSource = FakeShaderSource;
    gl.CompileShader = FakeCompileShader;
    gl.GetShaderiv = FakeGetShaderiv;
    gl.GetObjectParameteriv = FakeGetObjectParameteriv;
    gl.GetInfoLog = FakeGetInfoLog;
    gl.CreateProgram = FakeCreateProgram;
    gl.AttachShader = FakeAttachShader;
}

// Contexts made and freed by each test; a made context is created (valid) unless asked otherwise.
class GLContextTest : public ::testing::Test {
protected:
    // Assigning a fresh driver also resets NextName, so names start again at 1 in every test.
    void SetUp() override { vDriver = {}; }
    // A test may end with contexts still current, nested or failed. They are deactivated until
    // none is left, before any context is freed.
    void TearDown() override
    {
        while (TGLContext* context = GetCurrentGLContext()) context->Deactivate();
        for (TFakeContext* context : FContexts) Free(context);
    }
    // Every context made here is created off-screen at size 1 x 1 x 1 unless ACreate is false, and
    // is freed by TearDown in the order made.
    TFakeContext* Make(int AGroup = 0, bool ACreate = true)
    {
        FContexts.push_back(new TFakeContext(AGroup));
        if (ACreate) FContexts.back()->CreateMemoryContext(nullptr, 1, 1, 1);
        return FContexts.back();
    }
    std::vector<TFakeContext*> FContexts;
};

// Whether another thread can activate and deactivate AContext now (false when it stays blocked).
bool OtherThreadCanActivate(TGLContext* AContext)
{
    // The promise is set only after both calls return, so a thread blocked in Activate leaves the
    // future not ready.
    std::promise<void> done;
    std::thread other([&] {
        AContext->Activate();
        AContext->Deactivate();
        done.set_value();
    });
    // One second is taken as long enough; a thread still waiting by then is taken to be blocked.
    const bool result = done.get_future().wait_for(std::chrono::seconds(1)) == std::future_status::ready;
    if (!result) AContext->SetActive(false); // let the thread finish before failing
    other.join();
    return result;
}

// ---------------------------------------------------------------------------------------------------------
// Contexts

TEST_F(GLContextTest, NewContextHasTheDefaultRequestAndIsRegistered)
{
    // Other contexts may already be registered with the global manager, so the count is compared
    // with the one found before.
    const int32_t before = vGLContextManager->ContextCount();
    TFakeContext* context = Make(0, false);
    EXPECT_EQ(vGLContextManager->ContextCount(), before + 1);
    // The default request is 32 colour bits and nothing else.
    EXPECT_EQ(context->ColorBits(), 32);
    for (int32_t bits : {context->AlphaBits(), context->DepthBits(), context->StencilBits(), context->AccumBits(),
                         context->AuxBuffers()})
        EXPECT_EQ(bits, 0);
    EXPECT_EQ(context->AntiAliasing(), aaDefault);
    EXPECT_EQ(context->Layer(), clMainPlane);
    EXPECT_TRUE(context->Options().Empty());
    EXPECT_EQ(context->Acceleration(), chaUnknown);
    EXPECT_FALSE(context->Active());
    EXPECT_TRUE(context->IsPraparationNeed());
    EXPECT_EQ(context->FindCompatibleContext(), nullptr);
    EXPECT_EQ(context->Manager(), vGLContextManager);
    // Activating a context that was never created raises.
    EXPECT_EQ(MessageOf<EGLContext>([&] { context->Activate(); }), "Context not created");
    context->CreateContext(nullptr);
    // Creating twice raises, and the first creation stays.
    EXPECT_EQ(MessageOf<EGLContext>([&] { context->CreateContext(nullptr); }), "Context already created");
    // The failed activation above left the lock free.
    EXPECT_TRUE(OtherThreadCanActivate(context));
}

TEST_F(GLContextTest, NestedActivationCallsThePlatformOnceAndAnExtraDeactivationChangesNothing)
{
    TFakeContext* context = Make();
    context->Activate();
    // The second Activate only nests on the first; the platform is called once, as the counts
    // below check.
    context->Activate();
    EXPECT_EQ(GetCurrentGLContext(), context);
    EXPECT_EQ(GetCurrentGL(), context->GL());
    // While a context is active its request cannot change.
    EXPECT_EQ(MessageOf<EGLContext>([&] { context->SetDepthBits(24); }), "Cannot alter an active context");
    context->Deactivate();
    context->Deactivate();
    EXPECT_EQ(context->Activations, 1);
    EXPECT_EQ(context->Deactivations, 1);
    // A deactivation beyond the balance raises, and the context stays inactive.
    EXPECT_EQ(MessageOf<EGLContext>([&] { context->Deactivate(); }), "Unbalanced context activations");
    EXPECT_FALSE(context->Active());
    // No context: the closed default table, whose calls abort.
    EXPECT_EQ(GetCurrentGLContext(), nullptr);
    EXPECT_FALSE(GetCurrentGL()->IsInitialized());
    EXPECT_THROW(GetCurrentGL()->Finish(), EAbort);
    EXPECT_THROW(GetCurrentGLContextOrAbort(), EAbort);
    // Activation still balances afterwards.
    context->Activate();
    context->Deactivate();
    EXPECT_EQ(context->Activations, 2);
    // Once inactive, the request may change again.
    context->SetDepthBits(24);
    EXPECT_EQ(context->DepthBits(), 24);
}

TEST_F(GLContextTest, InnerContextDeactivatedMakesTheOuterCurrentAgain)
{
    TFakeContext* outer = Make();
    TFakeContext* inner = Make();
    outer->Activate();
    inner->Activate();
    EXPECT_EQ(GetCurrentGLContext(), inner);
    // The outer context cannot nest while the inner one is current; its count and lock stay as they were.
    EXPECT_THROW(outer->Activate(), EAssertionFailed);
    inner->Deactivate();
    EXPECT_EQ(GetCurrentGLContext(), outer);
    EXPECT_EQ(GetCurrentGL(), outer->GL());
    EXPECT_EQ(outer->Activations, 2); // made current on the platform again
    outer->Deactivate();
    EXPECT_EQ(GetCurrentGLContext(), nullptr);
    // The inner context's lock was released too, and the outer one's after its last deactivation.
    EXPECT_TRUE(OtherThreadCanActivate(outer));
    EXPECT_TRUE(OtherThreadCanActivate(inner));
}

TEST_F(GLContextTest, FailedPlatformActivationAbortsGLWorkAndSkipsThePlatformDeactivation)
{
    TFakeContext* context = Make();
    context->FailActivation = true;
    TGLLogCapture capture;
    // The platform failure does not reach the caller: the context counts as active and current,
    // but the thread's flag is set.
    context->Activate();
    EXPECT_EQ(GetCurrentGLContext(), context);
    EXPECT_TRUE(context->Active());
    EXPECT_TRUE(vContextActivationFailed);
    // The current table is not the context's own, so GL calls made meanwhile abort.
    EXPECT_NE(GetCurrentGL(), context->GL());
    EXPECT_THROW(GetCurrentGL()->Finish(), EAbort);
    EXPECT_FALSE(capture.Entries().empty());
    // The flag belongs to this thread.
    bool otherThreadFlag = true;
    std::thread([&] { otherThreadFlag = vContextActivationFailed; }).join();
    EXPECT_FALSE(otherThreadFlag);
    context->Deactivate();
    // The platform is not asked to undo an activation that failed.
    EXPECT_EQ(context->Deactivations, 0);
    context->FailActivation = false;
    // The lock was released although the platform activation failed.
    EXPECT_TRUE(OtherThreadCanActivate(context));
}

TEST_F(GLContextTest, FailedPlatformDeactivationStillReleasesTheContext)
{
    TFakeContext* context = Make();
    context->Activate();
    context->FailDeactivation = true;
    // The platform's error reaches the caller, but the context is released first, so the checks
    // after it hold.
    EXPECT_EQ(MessageOf<EGLContext>([&] { context->Deactivate(); }), "Context deactivation failed");
    EXPECT_FALSE(context->Active());
    EXPECT_EQ(GetCurrentGLContext(), nullptr);
    context->FailDeactivation = false;
    EXPECT_TRUE(OtherThreadCanActivate(context));
}

// The activation guard ends its scope without raising: a platform whose release fails is logged and the
// context released anyway, so an exception unwinding through the guard reaches the caller (instead of ending
// the process). Both ways of entering: nested on the current context, and stepping it back meanwhile.
TEST_F(GLContextTest, ActivationGuardLogsAFailedReleaseAndLetsTheUnwindingExceptionThrough)
{
    TFakeContext* outer = Make();
    TFakeContext* context = Make();
    // All four combinations: nested or stepping back, with or without an exception leaving the
    // scope.
    for (const bool stepBack : {false, true})
        for (const bool raise : {false, true}) {
            SCOPED_TRACE(std::string(stepBack ? "stepping back" : "nested") + (raise ? ", raising" : ""));
            outer->Activate();
            context->FailDeactivation = true;
            TGLLogCapture capture;
            const std::string left = MessageOf([&] {
                // Stepping back makes the outer context inactive meanwhile; nesting leaves it
                // active under the guarded one.
                const TActiveContext active(context, stepBack);
                EXPECT_EQ(GetCurrentGLContext(), context);
                EXPECT_EQ(outer->Active(), !stepBack);
                if (raise) throw EConvertError("the scope failed");
            });
            // cNoException is what MessageOf returns when nothing was thrown.
            EXPECT_EQ(left, raise ? "the scope failed" : cNoException);
            EXPECT_TRUE(capture.Contains("Rendering context deactivation failed: Context deactivation failed"));
            EXPECT_FALSE(context->Active());
            // Both ways, the outer context is current again when the guard ends.
            EXPECT_EQ(GetCurrentGLContext(), outer);
            context->FailDeactivation = false;
            // The outer activation is balanced, so the next round starts with no context current.
            outer->Deactivate();
        }
}

TEST_F(GLContextTest, ActivationGuardLogsAStepBackThatCannotComeBack)
{
    TFakeContext* outer = Make();
    TFakeContext* context = Make();
    outer->Activate();
    TGLLogCapture capture;
    {
        const TActiveContext active(context, true);
        // The guard's reactivation of the outer context fails at the end of the scope; the failure
        // is logged and not raised.
        outer->DestroyContext(); // the stepped-back context is gone by the end of the scope
        EXPECT_EQ(GetCurrentGLContext(), context);
    }
    EXPECT_TRUE(capture.Contains("Rendering context reactivation failed: Context not created"));
    // With the outer context gone, nothing is current after the guard.
    EXPECT_EQ(GetCurrentGLContext(), nullptr);
}

TEST_F(GLContextTest, TwoThreadsRenderWithTwoContextsAtOnce)
{
    TFakeContext* first = Make();
    TFakeContext* second = Make();
    first->Activate();
    TGLContext* seenByOther = nullptr;
    TGLExtensionsAndEntryPoints* glOfOther = nullptr;
    // The second context is activated on another thread while the first stays current here: each
    // thread has its own current context.
    std::thread([&] {
        second->Activate();
        seenByOther = GetCurrentGLContext();
        glOfOther = GetCurrentGL();
        second->Deactivate();
    }).join();
    EXPECT_EQ(seenByOther, second);
    EXPECT_EQ(glOfOther, second->GL());
    EXPECT_NE(second->ActivatedOn, std::this_thread::get_id());
    EXPECT_EQ(GetCurrentGLContext(), first);
    first->Deactivate();
}

TEST_F(GLContextTest, SharingReachesOneLevelAndDestructionLeavesTheGroup)
{
    TFakeContext* a = Make();
    TFakeContext* b = Make();
    TFakeContext* c = Make();
    using TList = std::vector<TGLContext*>;
    // A joins B's group; B then joins C.
    a->ShareLists(b);
    b->ShareLists(c);
    // C does not reach A: sharing goes one level, each context listing itself first and then its
    // partners in the order they came.
    EXPECT_EQ(a->SharedContexts(), (TList{a, b}));
    EXPECT_EQ(b->SharedContexts(), (TList{b, a, c}));
    EXPECT_EQ(c->SharedContexts(), (TList{c, b}));
    // The compatible context is the first partner other than itself.
    EXPECT_EQ(a->FindCompatibleContext(), b);

    TFakeContext* s = Make();
    TFakeContext* d = Make();
    TFakeContext* e = Make();
    TFakeContext* stranger = Make(1);
    // E joins S after D did, so E also shares with D; this differs from C, which B joined after A
    // shared with B and which does not reach A.
    for (TFakeContext* context : {d, e}) context->ShareLists(s);
    stranger->ShareLists(s); // refused by the platform
    EXPECT_EQ(stranger->SharedContexts(), (TList{stranger}));
    for (TGLContext* context : {s, d, e}) {
        TList group = context->SharedContexts();
        // Only membership is checked; the order is not.
        std::sort(group.begin(), group.end());
        TList all{s, d, e};
        std::sort(all.begin(), all.end());
        EXPECT_EQ(group, all);
    }
    // Destroying D removes it from the group, from both sides.
    d->DestroyContext();
    EXPECT_FALSE(d->IsValid());
    EXPECT_EQ(d->SharedContexts(), (TList{d}));
    EXPECT_FALSE(s->SharesWith(d));
    EXPECT_FALSE(e->SharesWith(d));
}

TEST_F(GLContextTest, ManagerBookkeeping)
{
    TGLContextManager manager;
    std::vector<std::string> fired;
    TObject x, y;
    // Notifications are registered per sender object.
    manager.LastContextDestroyNotification(&x, [&](TObject* sender) { fired.push_back(sender == &x ? "X" : "?"); });
    manager.LastContextDestroyNotification(&y, [&](TObject* sender) { fired.push_back(sender == &y ? "Y" : "?"); });
    manager.ContextCreated();
    manager.ContextCreated();
    manager.ContextDestroying();
    // One context is still counted, so no notification fires yet.
    EXPECT_TRUE(fired.empty());
    manager.ContextDestroying();
    // The last destruction fires every notification, the last registered first.
    EXPECT_EQ(fired, (std::vector<std::string>{"Y", "X"}));

    fired.clear();
    manager.LastContextDestroyNotification(&x, [&](TObject*) { fired.push_back("X"); });
    manager.LastContextDestroyNotification(&y, [&](TObject*) { fired.push_back("Y"); });
    manager.RemoveNotification(&y);
    // Removing a notification that is not registered raises.
    EXPECT_EQ(MessageOf<EGLContext>([&] { manager.RemoveNotification(&y); }), "Invalid notification removal");
    manager.ContextCreated();
    manager.ContextDestroying();
    EXPECT_EQ(fired, (std::vector<std::string>{"X"}));

    TFakeContext* context = Make();
    // Make already registered the context with the global manager, and a second registration
    // raises.
    EXPECT_EQ(MessageOf<EGLContext>([&] { vGLContextManager->RegisterContext(context); }),
              "Invalid context registration");
    // Unregistering from a manager that does not hold the context raises the same message.
    EXPECT_EQ(MessageOf<EGLContext>([&] { manager.UnRegisterContext(context); }), "Invalid context registration");
    // A context made by a manager belongs to that manager.
    TGLContext* made = manager.CreateContext(&CreateGLContextOf<TFakeContext>);
    EXPECT_EQ(made->Manager(), &manager);
    Free(made);
}

TEST_F(GLContextTest, TaskFromAnotherThreadRunsThereAndItsErrorIsReported)
{
    std::thread::id ranOn;
    auto finished = std::make_shared<TFinishTaskEvent>();
    TGLLogCapture capture;
    std::thread other([&] {
        // The task runs on the thread that added it, before the call returns, as the check after
        // it expects.
        AddTaskForServiceContext([&] { ranOn = std::this_thread::get_id(); }, finished);
        // A task's exception is logged and does not leave AddTaskForServiceContext.
        AddTaskForServiceContext([] { throw EGLContext("boom"); });
        EXPECT_EQ(ranOn, std::this_thread::get_id());
    });
    other.join();
    // WaitFor(0) does not wait: the event must already be signalled.
    EXPECT_TRUE(finished->WaitFor(0));
    const auto texts = capture.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Service thread task raised exception"), texts.end());

    // On the main thread without a service context the task is dropped.
    if (GetServiceContext()) return;
    bool ran = false;
    AddTaskForServiceContext([&] { ran = true; });
    EXPECT_FALSE(ran);
}

// A service context whose platform creation says it began, then waits until the test lets it go.
TFinishTaskEvent vCreationStarted;
// Set by the test to let the blocked creation finish.
TFinishTaskEvent vCreationMayFinish;
class TSlowContext : public TFakeContext {
protected:
    // Signals that creation started, then blocks until the test lets it go, so that start-up
    // outlasts its timeout.
    void DoCreateMemoryContext(void*, int32_t, int32_t, int32_t) override
    {
        vCreationStarted.SetEvent();
        vCreationMayFinish.WaitFor(TFinishTaskEvent::cInfinite);
        FValid = true;
    }
};

TEST(GLServiceContextTest, StartUpWaitsForAStuckServiceTaskOnlyUntilTheTimeOut)
{
    // A run before this one (a repeat) left both signalled.
    vCreationStarted.ResetEvent();
    vCreationMayFinish.ResetEvent();
    // The service context is made of the slow class, whose creation blocks.
    RegisterGLContextClass(&CreateGLContextOf<TSlowContext>);
    TGLLogCapture capture;
    {
        TGLContextManager manager;
        // Start-up gives up after the timeout given, while the creation it started is still
        // blocked.
        manager.CreateServiceContext(20);
        TGLContext* service = manager.ServiceContext();
        ASSERT_NE(service, nullptr);
        // The timeout came first, so the service context is not yet created.
        EXPECT_FALSE(service->IsValid());
        const auto texts = capture.Texts();
        EXPECT_NE(std::find(texts.begin(), texts.end(), "TServiceContextThread: can't initialize rendering context"),
                  texts.end());
        // The late task still completes, and the thread frees its context when it ends. On a busy machine the
        // thread may not have taken the task yet: it is let go only once it has.
        EXPECT_TRUE(vCreationStarted.WaitFor(10000));
        // Letting the creation go before the manager's scope ends lets the thread complete and
        // end, which the log checked below records.
        vCreationMayFinish.SetEvent();
    }
    const auto texts = capture.Texts();
    for (const char* expected : {"Service thread started", "Service context successfuly initialized",
                                 "Service thread finished", "Service thread destroyed"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
}

// A service context that can be made neither off-screen nor as an ordinary context.
class TNoServiceContext : public TFakeContext {
protected:
    // Both ways of creating fail: the off-screen creation first, then the ordinary one the service
    // thread falls back to.
    void DoCreateMemoryContext(void*, int32_t, int32_t, int32_t) override
    {
        throw EPBuffer("Unabled to create pbuffer.");
    }
    void DoCreateContext(void*) override { throw Exception("no drawable"); }
};

TEST(GLServiceContextTest, WithoutAnyContextTheFailureIsReportedAndStartUpGoesOn)
{
    RegisterGLContextClass(&CreateGLContextOf<TNoServiceContext>);
    TGLLogCapture capture;
    {
        TGLContextManager manager;
        manager.CreateServiceContext(5000);
        ASSERT_NE(manager.ServiceContext(), nullptr);
        EXPECT_FALSE(manager.ServiceContext()->IsValid());
    }
    const auto texts = capture.Texts();
    const auto logged = [&](const char* AText) { return std::find(texts.begin(), texts.end(), AText) != texts.end(); };
    EXPECT_TRUE(logged("TServiceContextThread: can't initialize memory rendering context. Try initialize common "
                       "context."));
    EXPECT_TRUE(logged("TServiceContextThread: can't initialize rendering context"));
    // A creation failure is reported on its own, not as a task exception.
    EXPECT_FALSE(logged("Service thread task raised exception"));
    EXPECT_FALSE(logged("Service context successfuly initialized"));
}

// ---------------------------------------------------------------------------------------------------------
// Handles

TEST_F(GLContextTest, NewHandleAndAllocationInOneContext)
{
    TFakeContext* context = Make();
    TGLListHandle* handle = new TGLListHandle();
    {
        TGLLogCapture capture;
        // With no current context the allocation gives 0 and logs the reason.
        EXPECT_EQ(handle->AllocateHandle(), 0u);
        EXPECT_EQ(capture.Texts(),
                  std::vector<std::string>{"Failed to allocate OpenGL identifier - no active rendering context!"});
    }
    context->Activate();
    // Before any allocation the handle has no name and no context; it needs data, yet counts as
    // completely updated, having no record to update.
    EXPECT_EQ(handle->Handle(), 0u);
    EXPECT_TRUE(handle->IsDataNeedUpdate());
    EXPECT_EQ(handle->RenderingContext(), nullptr);
    EXPECT_TRUE(handle->IsDataComplitelyUpdated());

    const uint32_t name = handle->AllocateHandle();
    EXPECT_NE(name, 0u);
    // A second allocation in the same context returns the same name without another GenLists.
    EXPECT_EQ(handle->AllocateHandle(), name);
    EXPECT_EQ(std::count(vDriver.Calls.begin(), vDriver.Calls.end(), "GenLists@0"), 1);
    EXPECT_EQ(handle->RenderingContext(), context);
    EXPECT_TRUE(handle->IsDataNeedUpdate()); // a fresh object needs its data
    EXPECT_FALSE(handle->IsDataComplitelyUpdated());
    // Marking the data updated clears the need; a change of data sets it again.
    handle->NotifyDataUpdated();
    EXPECT_FALSE(handle->IsDataNeedUpdate());
    EXPECT_TRUE(handle->IsDataComplitelyUpdated());
    handle->NotifyChangesOfData();
    EXPECT_TRUE(handle->IsDataNeedUpdate());
    context->Deactivate();
    {
        TGLLogCapture capture;
        // Without a current context the update cannot be recorded, and only a log entry results.
        handle->NotifyDataUpdated();
        EXPECT_EQ(capture.Texts(), std::vector<std::string>{"No active rendering context"});
    }
    Free(handle);
    // Freeing deletes the list although no context is current, by activating the record's own
    // context.
    EXPECT_TRUE(vDriver.Lists[0].empty());
}

TEST_F(GLContextTest, FailedAllocationIsLoggedAndTriedAgain)
{
    TFakeContext* context = Make();
    TGLListHandle* handle = new TGLListHandle();
    context->Activate();
    vDriver.RefuseNames = true;
    TGLLogCapture capture;
    // A refused name is logged and gives 0; each call tries again.
    EXPECT_EQ(handle->AllocateHandle(), 0u);
    EXPECT_EQ(handle->AllocateHandle(), 0u);
    EXPECT_EQ(capture.Texts(), (std::vector<std::string>{"No active rendering context", "No active rendering context"}));
    // CreateAndAllocate raises where the allocation gives 0.
    EXPECT_THROW(Free(TGLContextHandle::CreateAndAllocate<TGLListHandle>()), EGLContext);
    vDriver.RefuseNames = false;
    // The earlier refusals are not remembered: the next try succeeds.
    EXPECT_NE(handle->AllocateHandle(), 0u);
    EXPECT_EQ(handle->RenderingContext(), context);
    context->Deactivate();
    Free(handle);
}

TEST_F(GLContextTest, OneObjectPerShareGroup)
{
    TFakeContext* a = Make();
    TFakeContext* b = Make();
    a->ShareLists(b);
    TGLListHandle* handle = new TGLListHandle();
    a->Activate();
    const uint32_t name = handle->AllocateHandle();
    EXPECT_FALSE(handle->IsShared());
    a->Deactivate();
    b->Activate();
    // B, sharing with A, gets A's name without a new GenLists.
    EXPECT_EQ(handle->AllocateHandle(), name);
    EXPECT_TRUE(handle->IsShared());
    EXPECT_TRUE(handle->IsDataNeedUpdate()); // A's changed flag came along
    handle->NotifyDataUpdated();
    // A single record serves the share group, so clearing the flag for B clears it for A.
    EXPECT_TRUE(handle->IsDataComplitelyUpdated()); // cleared for A too
    b->Deactivate();
    EXPECT_EQ(vDriver.Calls, std::vector<std::string>{"GenLists@0"});

    // A's platform context goes: the object stays for B.
    a->DestroyContext();
    EXPECT_EQ(vDriver.Lists[0].count(name), 1u);
    EXPECT_FALSE(handle->IsAllocatedForContext(a));
    EXPECT_TRUE(handle->IsAllocatedForContext(b));
    Free(handle);
    // Freeing deletes the list once, in group 0, through B since A's platform context is gone.
    EXPECT_EQ(vDriver.Calls, (std::vector<std::string>{"GenLists@0", "DeleteLists 1@0"}));
}

TEST_F(GLContextTest, UnsharedKindsAndContextsGetANamePerContextAndDestroyVisitsEach)
{
    TFakeContext* a = Make(0);
    TFakeContext* b = Make(0);
    TFakeContext* other = Make(1);
    a->ShareLists(b);
    auto* virtualHandle = new TGLVirtualHandle();
    int allocations = 0;
    // A virtual handle gets its name from OnAllocate and is treated as unshared, so it is called
    // once for each of the three contexts.
    virtualHandle->OnAllocate = [&](TGLContextHandle*, uint32_t& name) { name = ++allocations; };
    auto* list = new TGLListHandle();
    for (TFakeContext* context : {a, b, other}) {
        context->Activate();
        virtualHandle->AllocateHandle();
        list->AllocateHandle();
        context->Deactivate();
    }
    EXPECT_EQ(allocations, 3);
    // The list is made once per share group: once for A and B together, once for the other
    // context.
    EXPECT_EQ(vDriver.Calls, (std::vector<std::string>{"GenLists@0", "GenLists@1"}));

    // Deleting activates each record's own context and gives the caller's context back.
    b->Activate();
    vDriver.Calls.clear();
    list->DestroyHandle();
    // The other context's record is deleted first, then group 0's, each with its own group
    // current.
    EXPECT_EQ(vDriver.Calls, (std::vector<std::string>{"DeleteLists 1@1", "DeleteLists 1@0"}));
    // The caller's context is current again afterwards.
    EXPECT_EQ(GetCurrentGLContext(), b);
    EXPECT_EQ(list->Handle(), 0u);
    b->Deactivate();
    Free(list);
    Free(virtualHandle);
}

TEST_F(GLContextTest, ContextDestructionFreesItsObjects)
{
    TFakeContext* context = Make();
    auto* list = new TGLListHandle();
    context->Activate();
    list->AllocateHandle();
    context->Deactivate();
    EXPECT_EQ(vDriver.Lists[0].size(), 1u);
    context->DestroyContext();
    // No other context shares the list, so destroying its context deletes it.
    EXPECT_TRUE(vDriver.Lists[0].empty());
    EXPECT_FALSE(list->IsAllocatedForContext(context));
    Free(list);
}

TEST_F(GLContextTest, DeletedTextureIsUnboundFromTheStateCache)
{
    TFakeContext* context = Make();
    context->Activate();
    auto* texture = TGLContextHandle::CreateAndAllocate<TGLTextureHandle>();
    texture->SetTarget(ttTexture2D);
    // The target is set once per allocation; the second call leaves ttTexture2D.
    texture->SetTarget(ttTexture3D); // once per allocation
    EXPECT_EQ(texture->Target(), ttTexture2D);
    context->GLStates()->SetTextureBinding(2, ttTexture2D, texture->Handle());
    Free(texture);
    // Freeing the texture clears its binding on unit 2 in the context's state cache.
    EXPECT_EQ(context->GLStates()->TextureBinding(2, ttTexture2D), 0u);
    EXPECT_TRUE(vDriver.Textures[0].empty());
    context->Deactivate();
}

TEST_F(GLContextTest, BufferSubDataStaysInsideTheBuffer)
{
    TFakeContext* context = Make();
    context->Activate();
    auto* buffer = new TGLVBOArrayBufferHandle();
    buffer->BufferData(nullptr, 16, GL_STATIC_DRAW);
    EXPECT_EQ(buffer->BufferSize(), 16);
    // Offset 8 plus size 8 ends at 16, exactly the buffer's end, so it is allowed; 8 plus 9 is 17
    // and asserts.
    buffer->BufferSubData(8, 8, nullptr);
    EXPECT_THROW(buffer->BufferSubData(8, 9, nullptr), EAssertionFailed);
    // BindBase is refused for this buffer.
    EXPECT_THROW(buffer->BindBase(0), EAssertionFailed);
    // Only the call that fitted reached the driver.
    EXPECT_EQ(std::count(vDriver.Calls.begin(), vDriver.Calls.end(), "BufferSubData@0"), 1);
    context->Deactivate();
    Free(buffer);
}

TEST_F(GLContextTest, ShaderWarningsFailOnlyWhenTreatedAsErrors)
{
    TFakeContext* context = Make();
    context->Activate();
    auto* program = new TGLProgramHandle();
    program->Name = "Lit";
    program->AllocateHandle();
    vDriver.InfoLog = "0:1(1): Warning: unused";
    vDriver.Calls.clear();
    // With warnings not treated as errors, the shader is attached and then its handle deleted.
    program->AddShader(&CreateGLShaderHandleOf<TGLVertexShaderHandle>, "void main(){}", false);
    EXPECT_EQ(vDriver.Calls, (std::vector<std::string>{"AttachShader@0", "DeleteShader@0"}));
    vDriver.Calls.clear();
    // Treated as an error, the warning raises EGLShader with the program's name, the shader class,
    // a CRLF and the driver's log.
    EXPECT_EQ(MessageOf<EGLShader>([&] {
                  program->AddShader(&CreateGLShaderHandleOf<TGLFragmentShaderHandle>, "void main(){}", true);
              }),
              "Lit (TGLFragmentShaderHandle): \r\n0:1(1): Warning: unused");
    // The failed shader is deleted without being attached.
    EXPECT_EQ(vDriver.Calls, std::vector<std::string>{"DeleteShader@0"});
    context->Deactivate();
    Free(program);
}

} // namespace

/*
 * Creates OpenGL rendering contexts for a window or an off-screen pbuffer through the Pgl platform
 * layer, using WGL attribute keys. For a window, a temporary legacy context with no window is made
 * and activated first, so the entry points report the pixel-format extensions. A format is then
 * chosen from an attribute list, relaxing depth, colour, anti-aliasing and acceleration in turn;
 * the temporary context is destroyed, and the final context is made with version attributes.
 * FiAttribs is one zero-terminated key/value list, reused for format choice and for context
 * attributes. New contexts share objects with the explicit share context or the service context.
 * Afterwards, the context the thread had current is reactivated.
 */
#include "GLWin32Context.h"

#include "GLPipelineTransformation.h"
#include "GLState.h"
#include "OpenGLAdapter.h"
#include "SysUtils.h"
#include "ZODLog.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace {

// Samples per anti-aliasing value; aaDefault and aaNone are never looked up.
constexpr int32_t cAntiAliasingSamples[] = {0, 1, 2, 2, 4, 4, 6, 8, 16, 8, 8, 16, 16};
// The table is indexed by TGLAntiAliasing value and must hold one entry for each value up to
// csa16xHQ.
static_assert(std::size(cAntiAliasingSamples) == csa16xHQ + 1);

// Only coverage modes have a colour sample count; the other modes get 0 and the key is not added
// for them.
int32_t AntiAliasingColorSamples(TGLAntiAliasing AValue)
{
    switch (AValue) {
    case csa8x:
    case csa16x: return 4;
    case csa8xHQ:
    case csa16xHQ: return 8;
    default: return 0;
    }
}

bool IsCoverageMode(TGLAntiAliasing AValue)
{
    // This relies on every coverage mode following csa8x in the enum.
    return AValue >= csa8x;
}

// The table is indexed by FAcceleration, so its order must follow that enum.
constexpr int32_t cAccelerationValues[] = {WGL_GENERIC_ACCELERATION_ARB, WGL_FULL_ACCELERATION_ARB,
                                           WGL_NO_ACCELERATION_ARB};

THintType WindowMultisampleHint(TGLAntiAliasing AValue)
{
    switch (AValue) {
    case aa2xHQ:
    case aa4xHQ:
    case csa8xHQ:
    case csa16xHQ: return hintNicest;
    default: return hintDontCare;
    }
}

// Pbuffers ask for speed with the plain modes and fall back to the window hint for the others.
THintType PbufferMultisampleHint(TGLAntiAliasing AValue)
{
    switch (AValue) {
    case aa2x:
    case aa4x:
    case csa8x:
    case csa16x: return hintFastest;
    default: return WindowMultisampleHint(AValue);
    }
}

// The newest version a forward context can ask for, among those the entry points report.
const struct {
    // The entries are listed newest first, so find_if picks the highest version the entry points
    // report.
    bool TGLExtensionsAndEntryPoints::*Flag;
    int32_t Major, Minor;
} cForwardVersions[] = {
    {&TGLExtensionsAndEntryPoints::VERSION_4_2, 4, 2}, {&TGLExtensionsAndEntryPoints::VERSION_4_1, 4, 1},
    {&TGLExtensionsAndEntryPoints::VERSION_4_0, 4, 0}, {&TGLExtensionsAndEntryPoints::VERSION_3_3, 3, 3},
    {&TGLExtensionsAndEntryPoints::VERSION_3_2, 3, 2}, {&TGLExtensionsAndEntryPoints::VERSION_3_1, 3, 1},
    {&TGLExtensionsAndEntryPoints::VERSION_3_0, 3, 0},
};

TPglNativeWindow WindowOf(void* ADC)
{
    // On this platform layer a device handle is taken to be the native window itself.
    return reinterpret_cast<TPglNativeWindow>(ADC);
}

[[noreturn]] void RaiseLastSystemError()
{
    throw EOSError("OS Error : " + PglErrorText(PglLastError()));
}

// "<AText>" with the platform's last error code and text in place of "%X" and "%s".
std::string WithLastError(std::string_view AText)
{
    // The error is read once, so the code and the text describe the same error.
    const int32_t error = PglLastError();
    return Format(AText, {error, PglErrorText(error)});
}

const char* const cFailedToShare = "DoCreateContext - Failed to share contexts";
// The hook is called after each temporary legacy context is made.
std::function<void()> vTemporaryContextTestHook;
const char* const cFailedToShareWithService = "DoCreateContext - Failed to share contexts with resource context";

} // namespace

void RegisterGLWin32Context()
{
    RegisterGLContextClass(&CreateGLContextOf<TGLWin32Context>);
}

void SetTemporaryContextTestHook(std::function<void()> AHook)
{
    vTemporaryContextTestHook = std::move(AHook);
}

TGLWin32Context::TGLWin32Context()
{
    ResetIntAttribs();
}

TGLWin32Context::~TGLWin32Context()
{
    // A context deleted without Free is no longer called back when its window goes.
    if (FDC) PglUntrackWindow(WindowOf(FDC), this);
}

// ---------------------------------------------------------------------------------------------------------
// Attribute lists

void TGLWin32Context::ResetIntAttribs()
{
    // A single 0 is the empty, terminated list.
    FiAttribs.assign(1, 0);
}

void TGLWin32Context::AddIntAttrib(int32_t AAttrib, int32_t AValue)
{
    // Inserting before the final 0 keeps the list terminated; for example, {0} becomes {A, V, 0}.
    FiAttribs.insert(FiAttribs.end() - 1, {AAttrib, AValue});
}

void TGLWin32Context::SetIntAttrib(int32_t AAttrib, int32_t AValue)
{
    // The loop steps over pairs, and i + 1 < size keeps it off the terminator. For example,
    // {A,1,B,2,0} visits i = 0 and i = 2. Only the first pair with the key is replaced; with no
    // match the pair is appended.
    for (size_t i = 0; i + 1 < FiAttribs.size(); i += 2)
        if (FiAttribs[i] == AAttrib) {
            FiAttribs[i + 1] = AValue;
            return;
        }
    AddIntAttrib(AAttrib, AValue);
}

void TGLWin32Context::RemoveIntAttrib(int32_t AAttrib)
{
    for (size_t i = 0; i + 1 < FiAttribs.size(); i += 2)
        if (FiAttribs[i] == AAttrib) {
            // Only the first pair with the key is removed.
            FiAttribs.erase(FiAttribs.begin() + i, FiAttribs.begin() + i + 2);
            return;
        }
}

// ---------------------------------------------------------------------------------------------------------
// Choosing the pixel format

std::vector<TPglConfig> TGLWin32Context::ChooseFormats()
{
    TPglConfig formats[32];
    // At most 32 formats are asked for, and the vector holds the count returned.
    const int32_t count = PglChooseConfigs(FiAttribs.data(), formats, 32);
    return std::vector<TPglConfig>(formats, formats + count);
}

// Depth 32 gives way to 24, 24 to 16, then colour to 16.
std::vector<TPglConfig> TGLWin32Context::ChooseRelaxingDepthAndColour()
{
    std::vector<TPglConfig> formats;
    // The relaxed values stay in FiAttribs. For example, depth 32 and colour 32 try depth 24, then
    // 16, then colour 16 at depth 16.
    if (FDepthBits >= 32) {
        SetIntAttrib(WGL_DEPTH_BITS_ARB, 24);
        formats = ChooseFormats();
    }
    if (formats.empty() && FDepthBits >= 24) {
        SetIntAttrib(WGL_DEPTH_BITS_ARB, 16);
        formats = ChooseFormats();
    }
    if (formats.empty() && FColorBits >= 24) {
        SetIntAttrib(WGL_COLOR_BITS_ARB, 16);
        formats = ChooseFormats();
    }
    return formats;
}

std::vector<TPglConfig> TGLWin32Context::ChooseAttribPixelFormat(int32_t ABufferCount)
{
    // These keys are appended to those the caller added first, such as the draw target or double
    // buffering.
    AddIntAttrib(WGL_ACCELERATION_ARB, cAccelerationValues[FAcceleration]);
    // Float colour formats use the ATI float pixel type when available, otherwise RGBA plus the NV
    // float components key.
    if (FColorBits == 64 || FColorBits == 128) {
        if (FGL->W_ATI_pixel_format_float) {
            AddIntAttrib(WGL_PIXEL_TYPE_ARB, WGL_TYPE_RGBA_FLOAT_ATI);
        } else {
            AddIntAttrib(WGL_PIXEL_TYPE_ARB, WGL_TYPE_RGBA_ARB);
            AddIntAttrib(WGL_FLOAT_COMPONENTS_NV, 1);
        }
    }
    if (ABufferCount > 1) AddIntAttrib(WGL_AUX_BUFFERS_ARB, ABufferCount - 1);
    AddIntAttrib(WGL_COLOR_BITS_ARB, FColorBits);
    if (FAlphaBits > 0) AddIntAttrib(WGL_ALPHA_BITS_ARB, FAlphaBits);
    AddIntAttrib(WGL_DEPTH_BITS_ARB, FDepthBits);
    if (FStencilBits > 0) AddIntAttrib(WGL_STENCIL_BITS_ARB, FStencilBits);
    if (FAccumBits > 0) AddIntAttrib(WGL_ACCUM_BITS_ARB, FAccumBits);
    if (FAuxBuffers > 0) AddIntAttrib(WGL_AUX_BUFFERS_ARB, FAuxBuffers);
    // aaDefault adds no sample keys at all, and aaNone explicitly asks for no sample buffers.
    if (FAntiAliasing != aaDefault && FGL->W_ARB_multisample) {
        if (FAntiAliasing == aaNone) {
            AddIntAttrib(WGL_SAMPLE_BUFFERS_ARB, 0);
        } else {
            AddIntAttrib(WGL_SAMPLE_BUFFERS_ARB, 1);
            AddIntAttrib(WGL_SAMPLES_ARB, cAntiAliasingSamples[FAntiAliasing]);
            if (IsCoverageMode(FAntiAliasing))
                AddIntAttrib(WGL_COLOR_SAMPLES_NV, AntiAliasingColorSamples(FAntiAliasing));
        }
    }

    std::vector<TPglConfig> formats = ChooseFormats();
    if (formats.empty()) formats = ChooseRelaxingDepthAndColour();

    // Then anti-aliasing gives way, one level at a time; each level is tried at the requested depth and at
    // every reduced one, so that a multisampled format with a smaller depth buffer wins over none.
    const auto chooseAtEveryDepth = [this] {
        SetIntAttrib(WGL_DEPTH_BITS_ARB, FDepthBits);
        SetIntAttrib(WGL_COLOR_BITS_ARB, FColorBits);
        std::vector<TPglConfig> found = ChooseFormats();
        return found.empty() ? ChooseRelaxingDepthAndColour() : found;
    };
    if (formats.empty() && FAntiAliasing != aaDefault) {
        if (IsCoverageMode(FAntiAliasing)) {
            RemoveIntAttrib(WGL_COLOR_SAMPLES_NV);
            // Coverage modes fall back to plain multisampling: csa8x and csa8xHQ become aa8x, and
            // later coverage modes become aa16x. FAntiAliasing keeps the reduced value, and the
            // multisample hints later read it.
            FAntiAliasing = FAntiAliasing <= csa8xHQ ? aa8x : aa16x;
            SetIntAttrib(WGL_SAMPLES_ARB, cAntiAliasingSamples[FAntiAliasing]);
        }
        formats = chooseAtEveryDepth();
        if (formats.empty() && FAntiAliasing >= aa2x) {
            // The loop steps down one enum value at a time to aa2x, trying every depth at each
            // step.
            while (formats.empty() && FAntiAliasing > aa2x) {
                FAntiAliasing = static_cast<TGLAntiAliasing>(FAntiAliasing - 1);
                SetIntAttrib(WGL_SAMPLES_ARB, cAntiAliasingSamples[FAntiAliasing]);
                formats = chooseAtEveryDepth();
            }
            if (formats.empty()) {
                // Removing both keys drops the multisample requirement entirely.
                RemoveIntAttrib(WGL_SAMPLE_BUFFERS_ARB);
                RemoveIntAttrib(WGL_SAMPLES_ARB);
                FAntiAliasing = aaNone;
                formats = chooseAtEveryDepth();
            }
        }
    }
    // Every reduced depth has been tried by now; last, any acceleration will do.
    if (formats.empty()) {
        // The requested depth and colour are restored and the acceleration key is dropped; the
        // relaxed anti-aliasing stays.
        SetIntAttrib(WGL_DEPTH_BITS_ARB, FDepthBits);
        SetIntAttrib(WGL_COLOR_BITS_ARB, FColorBits);
        RemoveIntAttrib(WGL_ACCELERATION_ARB);
        formats = ChooseFormats();
    }
    return formats;
}

// ---------------------------------------------------------------------------------------------------------
// Making contexts

void TGLWin32Context::DoCreateContext(void* ADeviceHandle)
{
    const TPglNativeWindow window = WindowOf(ADeviceHandle);
    // The flag is read once on entry, because CreateTemporaryLegacyContext sets it for the nested
    // call.
    const bool temporary = FLegacyContextsOnly;
    const bool doubleBuffered = FOptions.Contains(rcoDoubleBuffered);
    if (!temporary && window)
        PglTrackWindow(window, this, [this] {
            if (!IsValid()) return;
            try {
                DestroyContext();
            } catch (const std::exception& E) {
                GlobalLogSession()->LogError(std::string("Destroying the context of a destroyed window: ") + E.what());
            }
        });
    try {
        if (!EnsureOpenGLLoaded()) throw EOSError("OS Error : libGL.so.1 or libGLU.so.1 could not be loaded");
        // The request as the closest-match choice takes it.
        std::vector<int32_t> descriptor = {WGL_DOUBLE_BUFFER_ARB, doubleBuffered,
                                           WGL_STEREO_ARB,        FOptions.Contains(rcoStereo),
                                           WGL_COLOR_BITS_ARB,    FColorBits,
                                           WGL_ALPHA_BITS_ARB,    FAlphaBits,
                                           WGL_DEPTH_BITS_ARB,    FDepthBits,
                                           WGL_STENCIL_BITS_ARB,  FStencilBits,
                                           WGL_ACCUM_BITS_ARB,    FAccumBits,
                                           WGL_AUX_BUFFERS_ARB,   FAuxBuffers};
        if (window) descriptor.insert(descriptor.end(), {WGL_DRAW_TO_WINDOW_ARB, 1});
        // The list is zero-terminated.
        descriptor.push_back(0);

        // A window's format is chosen by attributes, with a temporary context current for the window-system
        // facts of the entry points.
        TPglConfig format = 0;
        if (!temporary && window) {
            // This re-enters DoCreateContext with no window and FLegacyContextsOnly set, making a
            // closest-match legacy context.
            CreateTemporaryLegacyContext();
            TryFinally(
                [&] {
                    DoActivate();
                    FGL->ClearError();
                    if (FGL->W_ARB_pixel_format) {
                        ResetIntAttribs();
                        AddIntAttrib(WGL_DRAW_TO_WINDOW_ARB, 1);
                        AddIntAttrib(WGL_STEREO_ARB, FOptions.Contains(rcoStereo));
                        AddIntAttrib(WGL_DOUBLE_BUFFER_ARB, doubleBuffered);
                        const std::vector<TPglConfig> formats = ChooseAttribPixelFormat(1);
                        if (!formats.empty()) {
                            format = formats.front();
                            // When no anti-aliasing is requested, the first format without sample
                            // buffers is preferred, and otherwise the last one returned.
                            if (FGL->W_ARB_multisample && (FAntiAliasing == aaDefault || FAntiAliasing == aaNone)) {
                                const auto single = std::find_if(formats.begin(), formats.end(), [](TPglConfig f) {
                                    return PglConfigAttrib(f, WGL_SAMPLE_BUFFERS_ARB) == 0;
                                });
                                format = single != formats.end() ? *single : formats.back();
                            }
                        }
                    }
                },
                [this] { DestroyTemporaryContext(); });
        }
        if (!format) format = PglChooseClosestConfig(descriptor.data());
        if (!format) RaiseLastSystemError();
        FPixelFormat = format;
        FLayer = clMainPlane; // every format here is the main plane's
        if (window) {
            FWindowSurface = PglCreateWindowSurface(format, window, doubleBuffered);
            if (!FWindowSurface) RaiseLastSystemError();
        }
        if (temporary)
            CreateLegacyContext(ADeviceHandle);
        else
            CreateAttributeContext(ADeviceHandle);
    } catch (...) {
        if (!temporary && window) PglUntrackWindow(window, this);
        if (FWindowSurface) PglDestroySurface(FWindowSurface);
        FWindowSurface = nullptr;
        if (!temporary) RestoreOuterContext();
        throw;
    }
    // The temporary context stays current for CreateTemporaryLegacyContext, with no downgrade
    // check and no sharing.
    if (temporary) return;
    DowngradeSoftwareAcceleration();
    ShareWithServiceContext();
    RestoreOuterContext();
}

void TGLWin32Context::CreateTemporaryLegacyContext()
{
    // The flag is reset on both the failing and the succeeding path.
    FLegacyContextsOnly = true;
    try {
        DoCreateContext(nullptr);
    } catch (const std::exception& E) {
        FLegacyContextsOnly = false;
        throw Exception("Unable to create legacy context\r\n" + ClassNameOf(typeid(E)) + ": " + E.what());
    }
    FLegacyContextsOnly = false;
    if (vTemporaryContextTestHook) vTemporaryContextTestHook();
}

// Keeps FShareContext.
void TGLWin32Context::DestroyTemporaryContext()
{
    // The context is released from the thread before it is destroyed.
    PglReleaseCurrent();
    PglDestroyContext(FRC);
    FRC = nullptr;
    FDC = nullptr;
    GlobalLogSession()->LogInfo("Temporary rendering context destroyed");
}

void TGLWin32Context::CreateLegacyContext(void* ADC)
{
    // A legacy context is made with no partner and no attribute list.
    FRC = PglCreateContext(FPixelFormat, nullptr, nullptr);
    if (!FRC) RaiseLastSystemError();
    FDC = ADC;
    // On failure the context is destroyed and both handles are cleared, so nothing half-made
    // remains.
    if (!PglMakeCurrent(Surface(), FRC)) {
        const std::string message = WithLastError("Context activation failed: %X, %s");
        PglDestroyContext(FRC);
        FRC = nullptr;
        FDC = nullptr;
        throw EGLContext(message);
    }
    GlobalLogSession()->LogInfo("Temporary rendering context created");
}

bool TGLWin32Context::BuildContextAttribs()
{
    ResetIntAttribs();
    const bool forward = GLStates()->ForwardContext();
    if (forward) {
        const auto version = std::find_if(std::begin(cForwardVersions), std::end(cForwardVersions),
                                          [this](const auto& v) { return (*FGL).*v.Flag; });
        // Abort is called when none of the listed version flags is set.
        if (version == std::end(cForwardVersions)) Abort();
        AddIntAttrib(WGL_CONTEXT_MAJOR_VERSION_ARB, version->Major);
        AddIntAttrib(WGL_CONTEXT_MINOR_VERSION_ARB, version->Minor);
        AddIntAttrib(WGL_CONTEXT_FLAGS_ARB, WGL_CONTEXT_FORWARD_COMPATIBLE_BIT_ARB);
        if (FOptions.Contains(rcoOGL_ES))
            GlobalLogSession()->LogWarning("OpenGL ES 2.0 context incompatible with Forward context - flag ignored");
    } else if (FOptions.Contains(rcoOGL_ES)) {
        if (FGL->W_EXT_create_context_es2_profile) {
            AddIntAttrib(WGL_CONTEXT_MAJOR_VERSION_ARB, 2);
            AddIntAttrib(WGL_CONTEXT_MINOR_VERSION_ARB, 0);
            AddIntAttrib(WGL_CONTEXT_FLAGS_ARB, WGL_CONTEXT_ES2_PROFILE_BIT_EXT);
        } else {
            GlobalLogSession()->LogError("Driver not support creating of OpenGL ES 2.0 context");
        }
    }
    if (FOptions.Contains(rcoDebug)) {
        AddIntAttrib(WGL_CONTEXT_FLAGS_ARB, WGL_CONTEXT_DEBUG_BIT_ARB);
        FGL->SetDebugMode(true);
    }
    return forward;
}

TGLWin32Context* TGLWin32Context::SharePartner()
{
    // The explicit share context comes first, if it has a context; otherwise the service context
    // is used, provided it is another context that has one.
    if (FShareContext && FShareContext->FRC) return FShareContext;
    auto* service = dynamic_cast<TGLWin32Context*>(GetServiceContext());
    return service && service != this && service->FRC ? service : nullptr;
}

// Objects are shared only between contexts made sharing: a new context is made with its partner's, and
// without it when that is refused (it then works unshared).
static TPglContext CreateSharingContext(TPglConfig AFormat, TPglContext APartner, const std::vector<int32_t>& AAttribs,
                                        bool AWarn)
{
    // If making a context with the partner fails, an unshared one is made instead; the warning is
    // logged only when AWarn is set.
    if (APartner)
        if (TPglContext context = PglCreateContext(AFormat, APartner, AAttribs.data())) return context;
    if (APartner && AWarn) GlobalLogSession()->LogWarning(cFailedToShare);
    return PglCreateContext(AFormat, nullptr, AAttribs.data());
}

void TGLWin32Context::CreateAttributeContext(void* ADC)
{
    const bool forward = BuildContextAttribs();
    // A context that was not made is no forward one.
    bool made = false;
    TryFinally(
        [&] {
            TGLWin32Context* const partner = SharePartner();
            FRC = CreateSharingContext(FPixelFormat, partner ? partner->FRC : nullptr, FiAttribs,
                                       partner && partner == FShareContext);
            if (!FRC) {
                GlobalLogSession()->LogError(
                    WithLastError(forward ? "Can not create forward compatible context: #%X, %s"
                                          : "Can not create backward compatible context: #%X, %s"));
                Abort();
            }
            // This records the sharing with the explicit partner through ShareLists.
            if (partner && partner == FShareContext) ShareWith(partner);
            FDC = ADC;
            if (!PglMakeCurrent(Surface(), FRC)) {
                GlobalLogSession()->LogError(WithLastError("Context activation failed: %X, %s"));
                PglDestroyContext(FRC);
                FRC = nullptr;
                FDC = nullptr;
                Abort();
            }
            FGL->Initialize(false);
            MakeGLCurrent();
            GLStates()->SetMultisampleFilterHint(WindowMultisampleHint(FAntiAliasing));
            if (forward) GlobalLogSession()->LogInfo("Forward core context seccussfuly created");
            made = true;
        },
        [&] {
            // This runs even when creation aborts, so the context counts as forward only if it was
            // made. Matrix loading is enabled only for contexts that are not forward.
            GLStates()->SetForwardContext(forward && made);
            PipelineTransformation()->SetLoadMatricesEnabled(!GLStates()->ForwardContext());
        });
}

void TGLWin32Context::DoCreateMemoryContext(void* /*outputDevice*/, int32_t width, int32_t height,
                                            int32_t BufferCount)
{
    CreateTemporaryLegacyContext();
    // These are kept in locals so the catch can free them; FHPBUFFER and FRC are assigned only
    // after everything has succeeded.
    TPglSurface pbuffer = nullptr;
    TPglContext context = nullptr;
    bool forward = false;
    try {
        DoActivate();
        FGL->ClearError();
        if (!FGL->W_ARB_pixel_format || !FGL->W_ARB_pbuffer) throw EPBuffer("WGL_ARB_pbuffer support required.");
        ResetIntAttribs();
        AddIntAttrib(WGL_DRAW_TO_PBUFFER_ARB, 1);
        const std::vector<TPglConfig> formats = ChooseAttribPixelFormat(BufferCount);
        if (formats.empty()) throw EPBuffer("Format not supported for pbuffer operation.");
        FPixelFormat = formats.front();
        pbuffer = PglCreatePbuffer(FPixelFormat, width, height);
        if (!pbuffer) throw EPBuffer("Unabled to create pbuffer.");
        forward = BuildContextAttribs();
        TGLWin32Context* const partner = SharePartner();
        // No warning here; sharing with the explicit share context is checked after activation.
        context = CreateSharingContext(FPixelFormat, partner ? partner->FRC : nullptr, FiAttribs, false);
        if (!context) throw Exception("Unabled to create pbuffer's RC.");
        FGL->CheckError();
    } catch (...) {
        if (context) PglDestroyContext(context);
        if (pbuffer) PglDestroySurface(pbuffer);
        DestroyTemporaryContext();
        RestoreOuterContext();
        throw;
    }
    // The temporary context is destroyed on success as well, before the pbuffer's context becomes
    // FRC.
    DestroyTemporaryContext();
    FHPBUFFER = pbuffer;
    FRC = context;

    {
        const TActiveContext active(this);
        FGL->Initialize(false);
        DowngradeSoftwareAcceleration();
        GLStates()->SetMultisampleFilterHint(PbufferMultisampleHint(FAntiAliasing));
        if (BufferCount > 1) {
            // At most four draw buffers are set: the front left buffer and up to three aux
            // buffers.
            const GLenum buffers[] = {GL_FRONT_LEFT, GL_AUX0, GL_AUX1, GL_AUX2};
            FGL->DrawBuffers(std::min<int32_t>(BufferCount, 4), buffers);
        }
        ShareWithServiceContext();
        if (FShareContext && !ShareWith(FShareContext)) GlobalLogSession()->LogWarning(cFailedToShare);
    }
    GlobalLogSession()->LogInfo(std::string("PBuffer ") + (forward ? "Forward core context seccussfuly created"
                                                                    : "Backward compatible core PBuffer context successfully created"));
}

// ---------------------------------------------------------------------------------------------------------
// Sharing

bool TGLWin32Context::DoShareLists(TGLContext* aContext)
{
    auto* other = dynamic_cast<TGLWin32Context*>(aContext);
    // FShareContext is set even when the share then fails; the result is false when the partner
    // has no context.
    if (!other) throw Exception("Incompatible contexts");
    FShareContext = other;
    return other->FRC && PglShareLists(other->FRC, FRC);
}

bool TGLWin32Context::ShareWith(TGLWin32Context* APartner)
{
    // FShareContext is put back as it was before ShareLists, whatever ShareLists does to it, and
    // the result comes from SharesWith.
    TGLWin32Context* const shareContext = FShareContext;
    ShareLists(APartner);
    FShareContext = shareContext;
    return SharesWith(APartner);
}

void TGLWin32Context::ShareWithServiceContext()
{
    TGLContext* const service = GetServiceContext();
    // Nothing happens when there is no service context or when this context is it.
    if (!service || service == this) return;
    auto* partner = dynamic_cast<TGLWin32Context*>(service);
    if (!partner) throw Exception("Incompatible contexts");
    if (!ShareWith(partner)) GlobalLogSession()->LogWarning(cFailedToShareWithService);
}

// Software rendering shows in the renderer's name, not in the format.
void TGLWin32Context::DowngradeSoftwareAcceleration()
{
    if (FAcceleration != chaHardware) return;
    const GLubyte* name = FGL->GetString(GL_RENDERER);
    // A null renderer name is checked as an empty string.
    if (!PglIsSoftwareRenderer(name ? reinterpret_cast<const char*>(name) : "")) return;
    FAcceleration = chaSoftware;
    GlobalLogSession()->LogWarning("Unable to create rendering context with hardware acceleration - down to software");
}

// Making a context leaves it current on the calling thread, and a failed attempt leaves nothing current; a
// context the thread had active gets the thread back.
void TGLWin32Context::RestoreOuterContext()
{
    auto* outer = dynamic_cast<TGLWin32Context*>(GetCurrentGLContext());
    // Nothing is restored when no Win32 context was current, when it is this one, or when it is no
    // longer valid.
    if (!outer || outer == this || !outer->IsValid()) return;
    outer->DoActivate();
    // The current entry points are pointed back at the outer context's, so GetCurrentGL matches
    // the active context.
    SetCurrentGL(outer->GL());
}

// ---------------------------------------------------------------------------------------------------------
// Activation, swapping and destruction

void TGLWin32Context::DoActivate()
{
    if (!PglMakeCurrent(Surface(), FRC)) {
        GlobalLogSession()->LogError(WithLastError("Context activation failed: %X, %s"));
        Abort();
    }
    // The entry points are initialised on first activation, with true passed when no context was
    // current.
    if (!FGL->IsInitialized()) FGL->Initialize(GetCurrentGLContext() == nullptr);
}

void TGLWin32Context::DoDeactivate()
{
    if (!PglReleaseCurrent()) {
        GlobalLogSession()->LogError("Context deactivation failed");
        Abort();
    }
}

void TGLWin32Context::SwapBuffers()
{
    // Only window contexts with double buffering swap.
    if (!FDC || !FOptions.Contains(rcoDoubleBuffered)) return;
    PglSwapBuffers(FWindowSurface);
}

void TGLWin32Context::DoDestroyContext()
{
    if (FDC) PglUntrackWindow(WindowOf(FDC), this);
    for (TPglSurface* surface : {&FHPBUFFER, &FWindowSurface})
        if (*surface) {
            PglDestroySurface(*surface);
            *surface = nullptr;
        }
    // A failed delete is logged, and the handles are cleared anyway.
    if (!PglDestroyContext(FRC)) GlobalLogSession()->LogError("Delete context failed");
    FRC = nullptr;
    FDC = nullptr;
    FShareContext = nullptr;
    FPixelFormat = 0;
}

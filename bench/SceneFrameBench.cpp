// One headless 1024 x 768 frame of 1,000 or 5,000 textured, lit cubes (layers of 10 x 10 going away from the
// camera, one omni light) rendered through the scene graph by a memory viewer, beside the same cubes drawn by
// a minimal hand-written OpenGL loop (one display list, a translate per cube) on the same p-buffer. The cubes
// share one library material with a texture, as the game's walls do. Both frames end with glFinish, so the
// driver's rasterising is in both; "covered" is the share of the frame the cubes fill, the same in both when
// they draw the same picture. Run with LIBGL_ALWAYS_SOFTWARE=1 for llvmpipe.
//
// BM_CubesEngineAgainstLimit draws the same cubes through the engine and by a minimal program of its own (its own
// context, state and calls), frame after frame in turn, and reports the ratio of the two: off screen and on windows
// side by side (on a screen of 2048 x 768 at least, as scripts/bench.sh starts one; on a smaller screen, or where the
// two pictures differ, the case fails), with glibc's default heap and with the thresholds the program fixes. On the
// windows both show their frames by one way, the driver's swap or shared memory, so that the ratio is the engine's
// and not that of two ways of presenting.
//
// The cube is a small object of this file: a scene object with a material whose display list is a unit cube
// with normals and texture coordinates; the cubes play one shared list, as the hand-written loop does.
#include "Forms.h"
#include "GLContext.h"
#include "GLMaterial.h"
#include "GLPipelineTransformation.h"
#include "GLState.h"
#include "GLTexture.h"
#include "GLWin32Context.h"
#include "GLWin32Viewer.h"
#include "Graphics.h"
#include "OpenGLAdapter.h"
#include "VAVodad.h"
#include "VAVodadInit.h"

#include "PlatformGL.h"
#include "RendererHeap.h"
#include "Windows.h"

#include <benchmark/benchmark.h>
#include "BenchBaseline.h"
#include "BenchViewer.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t cWidth = 1024;
constexpr int32_t cHeight = 768;
constexpr int32_t cGrid = 10; // cubes per side of a layer
constexpr float cSpacing = 3;

// Where the i-th cube stands: layer after layer of cGrid x cGrid, away from the camera.
void CubePosition(int32_t i, float (&at)[3])
{
    const float offset = (cGrid - 1) * cSpacing / 2;
    at[0] = i % cGrid * cSpacing - offset;
    at[1] = i / cGrid % cGrid * cSpacing - offset;
    at[2] = -(i / (cGrid * cGrid)) * cSpacing;
}

// The six faces of a cube of half size 0.5: normal, then four corners counter-clockwise seen from outside.
void DrawUnitCube(TGLExtensionsAndEntryPoints* gl)
{
    static constexpr float cFaces[6][5][3] = {
        {{0, 0, 1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
        {{0, 0, -1}, {1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},
        {{1, 0, 0}, {1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}},
        {{-1, 0, 0}, {-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
        {{0, 1, 0}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}},
        {{0, -1, 0}, {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
    };
    static constexpr float cTex[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    gl->Begin_(GL_QUADS);
    for (const auto& face : cFaces) {
        gl->Normal3fv(face[0]);
        for (int i = 0; i < 4; ++i) {
            gl->TexCoord2fv(cTex[i]);
            gl->Vertex3f(face[i + 1][0] * 0.5f, face[i + 1][1] * 0.5f, face[i + 1][2] * 0.5f);
        }
    }
    gl->End_();
}

// The frame in the current context's buffer, RGBA rows bottom first.
std::vector<uint8_t> ReadFrame(TGLExtensionsAndEntryPoints& gl)
{
    std::vector<uint8_t> rgba(static_cast<size_t>(cWidth) * cHeight * 4);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, cWidth, cHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

// The share of a frame's pixels that show a cube rather than the background (the clear colour black).
double Covered(const std::vector<uint8_t>& rgba)
{
    size_t covered = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) covered += (rgba[i] | rgba[i + 1] | rgba[i + 2]) != 0;
    return static_cast<double>(covered) / (cWidth * cHeight);
}

// A cube of the scene graph; its material links to the library's.
class TBenchCube : public TGLCustomSceneObject {
public:
    using TGLCustomSceneObject::TGLCustomSceneObject;
    void BuildList(TGLRenderContextInfo&) override { DrawUnitCube(GetCurrentGL()); }
};

// The scene, its light and cubes, the material library and a 1024 x 768 view: a memory viewer, or (AWindow) the
// scene viewer on a window of a form, whose frames are presented as the game's are. Ready is false without OpenGL
// (or, for the window, without an X server). Every frame ends with glFinish while the buffer still has its context
// current, as the hand-written ones do.
struct TBenchScene {
    explicit TBenchScene(int32_t cubes,
                         TContextOptions options = TContextOptions{roDoubleBuffer, roRenderToWindow, roDebugContext},
                         bool AWindow = false)
    {
        if (AWindow && !GetX11Display()) return;
        if (AWindow) InitVAVodadWindows();
        RegisterGLWin32Context();
        InitContextModule();
        Scene = new TVAVodad(nullptr);
        auto* camera = TGLBaseSceneObject::CreateAsChild<TGLCamera>(Scene->Objects());
        camera->SetFocalLength(100);
        camera->Position()->SetPoint(0, 0, 25);
        auto* light = TGLBaseSceneObject::CreateAsChild<TGLLightSource>(Scene->Objects());
        light->SetLightStyle(lsOmni);
        light->Position()->SetPoint(0, 20, 60);
        TBitmap picture;
        picture.SetPixelFormat(pf32bit);
        picture.SetSize(64, 64);
        for (int32_t y = 0; y < 64; ++y) {
            uint8_t* row = picture.ScanLine(y);
            for (int32_t x = 0; x < 64 * 4; ++x) row[x] = static_cast<uint8_t>(x * 4 ^ y * 4);
        }
        Library = new TGLMaterialLibrary(nullptr);
        Library->AddTextureMaterial("cube", &picture)->Material()->Texture()->SetMinFilter(miLinear);
        const auto cubeList = std::make_shared<TGLSharedList>();
        for (int32_t i = 0; i < cubes; ++i) {
            auto* cube = TGLBaseSceneObject::CreateAsChild<TBenchCube>(Scene->Objects());
            cube->SetSharedList(cubeList);
            cube->Material()->SetMaterialLibrary(Library);
            cube->Material()->SetLibMaterialName("cube");
            float at[3];
            CubePosition(i, at);
            cube->Position()->SetPoint(at[0], at[1], at[2]);
        }
        if (AWindow)
            OpenWindow(camera, options);
        else
            Viewer = NewBenchViewer(camera, cWidth, cHeight, options);
        FBuffer = Viewer ? Viewer->Buffer() : WindowViewer ? WindowViewer->Buffer() : nullptr;
        Ready = FBuffer && FBuffer->RenderingContext();
        if (!Ready) return;
        FBuffer->WrapUpRendering = [this](TObject*, TGLRenderContextInfo&) {
            TGLExtensionsAndEntryPoints* gl = GetCurrentGL();
            gl->Finish();
            if (!FCapture) return;
            FBuffer->RenderingContext()->GLStates()->SetPackAlignment(1);
            *FCapture = ReadFrame(*gl);
        };
    }
    ~TBenchScene()
    {
        Free(Form);
        Free(Viewer);
        Free(Scene);
        Free(Library);
        DoneContextModule();
    }
    TBenchScene(const TBenchScene&) = delete;
    TBenchScene& operator=(const TBenchScene&) = delete;

    // One frame, presented when it is on a window.
    void Render()
    {
        if (Viewer)
            Viewer->Render();
        else
            FBuffer->Render();
    }
    TVAVodadBuffer& Buffer() const { return *FBuffer; }
    // A frame drawn anew and read before it is presented, RGBA rows bottom first.
    std::vector<uint8_t> Pixels()
    {
        std::vector<uint8_t> rgba;
        FCapture = &rgba;
        Render();
        FCapture = nullptr;
        return rgba;
    }

    TVAVodad* Scene = nullptr;
    TGLMaterialLibrary* Library = nullptr;
    TGLMemoryViewer* Viewer = nullptr;
    TForm* Form = nullptr;
    TVAVodadViewer* WindowViewer = nullptr;
    bool Ready = false;

private:
    // A form whose client area is the scene viewer, shown, so that the viewer has its window and context.
    void OpenWindow(TGLCamera* camera, TContextOptions options)
    {
        Form = new TForm(nullptr);
        Form->SetClientWidth(cWidth);
        Form->SetClientHeight(cHeight);
        WindowViewer = new TVAVodadViewer(Form);
        WindowViewer->Buffer()->SetContextOptions(options);
        WindowViewer->SetParent(Form);
        WindowViewer->SetAlign(alClient);
        WindowViewer->SetCamera(camera);
        WindowViewer->Buffer()->SetBackgroundColor(clBlack);
        Form->Show();
        Application->ProcessMessages();
    }

    TVAVodadBuffer* FBuffer = nullptr;
    std::vector<uint8_t>* FCapture = nullptr;
};

void BM_SceneFrameCubes(benchmark::State& state)
{
    TBenchScene bench(static_cast<int32_t>(state.range(0)));
    if (!bench.Ready) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    for (auto _ : state) bench.Render();
    state.counters["covered"] = Covered(bench.Pixels());
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SceneFrameCubes)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same frame by hand: the scene frame's matrices and light, one list, a translate per cube.
void BM_HandWrittenFrameCubes(benchmark::State& state)
{
    const auto cubes = static_cast<int32_t>(state.range(0));
    TBenchScene bench(cubes);
    if (!bench.Ready) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    TGLContext* context = bench.Buffer().RenderingContext();
    context->Activate();
    TGLExtensionsAndEntryPoints* gl = GetCurrentGL();
    const TMatrix4f projection = context->PipelineTransformation()->ProjectionMatrix();
    const TMatrix4f view = context->PipelineTransformation()->ViewMatrix();
    const GLuint cubeList = gl->GenLists(1);
    gl->NewList(cubeList, GL_COMPILE);
    DrawUnitCube(gl);
    gl->EndList();
    const GLuint texture = bench.Library->TextureByName("cube")->Handle();
    const float lightPosition[4] = {0, 20, 60, 1};
    for (auto _ : state) {
        gl->Viewport(0, 0, cWidth, cHeight);
        gl->ClearColor(0, 0, 0, 1);
        gl->Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl->Enable(GL_DEPTH_TEST);
        gl->Enable(GL_CULL_FACE);
        gl->Enable(GL_LIGHTING);
        gl->Enable(GL_LIGHT0);
        gl->Enable(GL_TEXTURE_2D);
        gl->BindTexture(GL_TEXTURE_2D, texture);
        gl->MatrixMode(GL_PROJECTION);
        gl->LoadMatrixf(&projection.X.X);
        gl->MatrixMode(GL_MODELVIEW);
        gl->LoadMatrixf(&view.X.X);
        gl->Lightfv(GL_LIGHT0, GL_POSITION, lightPosition);
        for (int32_t i = 0; i < cubes; ++i) {
            float at[3];
            CubePosition(i, at);
            gl->PushMatrix();
            gl->Translatef(at[0], at[1], at[2]);
            gl->CallList(cubeList);
            gl->PopMatrix();
        }
        gl->Finish();
    }
    state.counters["covered"] = Covered(ReadFrame(*gl));
    gl->DeleteLists(cubeList, 1);
    context->Deactivate();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HandWrittenFrameCubes)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_BASELINE(BM_SceneFrameCubes, BM_HandWrittenFrameCubes);

// ---------------------------------------------------------------------------------------------------------
// The engine against the limit, in one process, frame by frame

// The game's main viewer's options: double buffer, stencil, destination alpha, no debug context.
const TContextOptions cGameOptions{roDoubleBuffer, roStencilBuffer, roRenderToWindow, roDestinationAlpha};

// The limit: a minimal program of its own drawing the same cubes, on a p-buffer (or, AWindow, a window of the
// frame's size) and a context of its own of the game viewer's format (colour with alpha, depth, stencil). It sets
// OpenGL's state once, as such a program does: depth test, culling, lighting with one light at the scene light's
// place, the engine's texture (its texels copied), OpenGL's default material; each frame is a clear, the two
// matrices, the light's position and per cube a translate and the cube's list, ended by glFinish and, on the window,
// presented by the platform's swap as the engine's are. It makes its context current for each frame and lets it go
// after, as the engine's viewer does.
class THandCubes {
public:
    THandCubes(int32_t cubes, const TMatrix4f& projection, const TMatrix4f& view, const std::vector<uint8_t>& texels,
               int32_t textureSize, bool AWindow)
        : FCubes(cubes), FProjection(projection), FView(view)
    {
        const int32_t request[] = {AWindow ? WGL_DRAW_TO_WINDOW_ARB : WGL_DRAW_TO_PBUFFER_ARB, 1, WGL_DOUBLE_BUFFER_ARB,
                                   AWindow ? 1 : 0, WGL_COLOR_BITS_ARB, 24, WGL_ALPHA_BITS_ARB, 8, WGL_DEPTH_BITS_ARB,
                                   24, WGL_STENCIL_BITS_ARB, 8, 0};
        TPglConfig config = 0;
        if (PglChooseConfigs(request, &config, 1) != 1) return;
        if (AWindow) {
            FDisplay = static_cast<Display*>(GetX11Display());
            // Beside the engine's form, whose window stands at the screen's corner: a window covered by another
            // shows (and presents) less.
            FWindow = XCreateSimpleWindow(FDisplay, DefaultRootWindow(FDisplay), cWidth, 0, cWidth, cHeight, 0, 0, 0);
            XMapWindow(FDisplay, FWindow);
            XSync(FDisplay, False);
            FSurface = PglCreateWindowSurface(config, FWindow, true);
        } else {
            FSurface = PglCreatePbuffer(config, cWidth, cHeight);
        }
        FContext = FSurface ? PglCreateContext(config, nullptr, nullptr) : nullptr;
        if (!FContext || !PglMakeCurrent(FSurface, FContext)) return;
        FGL.Initialize(false);
        TGLExtensionsAndEntryPoints& gl = FGL;
        FList = gl.GenLists(1);
        gl.NewList(FList, GL_COMPILE);
        DrawUnitCube(&gl);
        gl.EndList();
        gl.GenTextures(1, &FTexture);
        gl.BindTexture(GL_TEXTURE_2D, FTexture);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, textureSize, textureSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                      texels.data());
        gl.Viewport(0, 0, cWidth, cHeight);
        gl.ClearColor(0, 0, 0, 1);
        gl.Enable(GL_DEPTH_TEST);
        gl.Enable(GL_CULL_FACE);
        gl.Enable(GL_LIGHTING);
        gl.Enable(GL_LIGHT0);
        gl.Enable(GL_TEXTURE_2D);
        PglReleaseCurrent();
        Ready = true;
    }
    ~THandCubes()
    {
        if (FContext && PglMakeCurrent(FSurface, FContext)) {
            if (FList) FGL.DeleteLists(FList, 1);
            if (FTexture) FGL.DeleteTextures(1, &FTexture);
            PglReleaseCurrent();
        }
        if (FContext) PglDestroyContext(FContext);
        if (FSurface) PglDestroySurface(FSurface);
        if (FWindow) {
            XDestroyWindow(FDisplay, FWindow);
            XSync(FDisplay, False);
        }
    }
    THandCubes(const THandCubes&) = delete;
    THandCubes& operator=(const THandCubes&) = delete;

    void Frame()
    {
        PglMakeCurrent(FSurface, FContext);
        Draw();
        if (FWindow) PglSwapBuffers(FSurface);
        PglReleaseCurrent();
    }
    // The way its last frame was shown.
    TPglPresentPath PresentPath() const { return PglPresentPathOf(FSurface); }
    // A frame drawn anew and read before it is presented, RGBA rows bottom first.
    std::vector<uint8_t> Pixels()
    {
        PglMakeCurrent(FSurface, FContext);
        Draw();
        std::vector<uint8_t> rgba = ReadFrame(FGL);
        PglReleaseCurrent();
        return rgba;
    }

    bool Ready = false;

private:
    void Draw()
    {
        TGLExtensionsAndEntryPoints& gl = FGL;
        const float lightPosition[4] = {0, 20, 60, 1};
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        gl.MatrixMode(GL_PROJECTION);
        gl.LoadMatrixf(&FProjection.X.X);
        gl.MatrixMode(GL_MODELVIEW);
        gl.LoadMatrixf(&FView.X.X);
        gl.Lightfv(GL_LIGHT0, GL_POSITION, lightPosition);
        for (int32_t i = 0; i < FCubes; ++i) {
            float at[3];
            CubePosition(i, at);
            gl.PushMatrix();
            gl.Translatef(at[0], at[1], at[2]);
            gl.CallList(FList);
            gl.PopMatrix();
        }
        gl.Finish();
    }

    int32_t FCubes;
    TMatrix4f FProjection, FView;
    Display* FDisplay = nullptr;
    Window FWindow = 0;
    TPglSurface FSurface = nullptr;
    TPglContext FContext = nullptr;
    TGLExtensionsAndEntryPoints FGL;
    GLuint FList = 0, FTexture = 0;
};

// The wall-clock and the calling thread's processor time since it was made, in milliseconds.
class TFrameClock {
public:
    TFrameClock() : FWall(Now(CLOCK_MONOTONIC)), FThread(Now(CLOCK_THREAD_CPUTIME_ID)) {}
    double WallMs() const { return Now(CLOCK_MONOTONIC) - FWall; }
    double ThreadMs() const { return Now(CLOCK_THREAD_CPUTIME_ID) - FThread; }

private:
    static double Now(clockid_t clock)
    {
        timespec t{};
        clock_gettime(clock, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
    }
    double FWall, FThread;
};

double Median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// The engine's texels of the cubes' texture, RGBA rows bottom first; its size in textureSize.
std::vector<uint8_t> EngineTexels(TBenchScene& bench, int32_t& textureSize)
{
    TGLContext* context = bench.Buffer().RenderingContext();
    context->Activate();
    TGLExtensionsAndEntryPoints& gl = *GetCurrentGL();
    TGLStateCache& states = *context->GLStates();
    states.SetActiveTexture(0);
    states.SetTextureBinding(0, ttTexture2D, bench.Library->TextureByName("cube")->Handle());
    GLint width = 0;
    gl.GetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    std::vector<uint8_t> texels(static_cast<size_t>(width) * width * 4);
    states.SetPackAlignment(1);
    gl.GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    context->Deactivate();
    textureSize = width;
    return texels;
}

// The pixels of two frames whose colour differs by more than 2 in a channel.
double DifferingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    size_t differing = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(a[i + c]) - int(b[i + c])) > 2) {
                ++differing;
                break;
            }
    return static_cast<double>(differing);
}

// Why the screen cannot show the two windows side by side whole ("" when it can, or without an X server): a window
// partly off the screen presents less, and its times compare nothing.
std::string ScreenTooSmall()
{
    auto* display = static_cast<Display*>(GetX11Display());
    if (!display) return "";
    const int32_t width = DisplayWidth(display, DefaultScreen(display));
    const int32_t height = DisplayHeight(display, DefaultScreen(display));
    if (width >= 2 * cWidth && height >= cHeight) return "";
    return "the screen is " + std::to_string(width) + " x " + std::to_string(height) + "; the two windows need " +
           std::to_string(2 * cWidth) + " x " + std::to_string(cHeight);
}

// Every window surface made while it lives shows its frames by one way (the driver's swap or shared memory), as
// MIREFALL_PRESENT would force it.
class TPresentForced {
public:
    explicit TPresentForced(TPglPresentPath APath)
    {
        PglSetPresentTestSwitch(APath == TPglPresentPath::SharedMemory ? "shm" : "driver");
    }
    ~TPresentForced() { PglSetPresentTestSwitch(nullptr); }
    TPresentForced(const TPresentForced&) = delete;
    TPresentForced& operator=(const TPresentForced&) = delete;
};

// The cube frame through the engine (with the game viewer's options) and by the limit above, alternating frame by
// frame in one process and swapping which goes first each round, so both see the same load: off screen, or each on
// a window of its own with every frame presented as the game's are, both through the driver's swap (window:1) or
// both through shared memory (window:2) (needs an X server; skipped without). Counters: the medians of each frame's wall time and of the main thread's processor time, in
// milliseconds, and their ratios (engine / limit). The two must draw the same picture: where they do not, the case
// fails rather than compare their times. The last argument fixes glibc's heap thresholds as the program does for the
// software renderer (kept:1); that lasts for the process, so the cases with the default heap run first.
void BM_CubesEngineAgainstLimit(benchmark::State& state)
{
    const auto cubes = static_cast<int32_t>(state.range(0));
    const bool window = state.range(1) != 0;
    const TPglPresentPath path = state.range(1) == 2 ? TPglPresentPath::SharedMemory : TPglPresentPath::DriverSwap;
    const TPresentForced forced(path);
    if (state.range(2) != 0 && KeepFrameBuffersInHeap() != THeapSetting::Kept) {
        state.SkipWithError("the heap thresholds are fixed only where the software renderer draws");
        return;
    }
    if (const std::string tooSmall = window ? ScreenTooSmall() : std::string(); !tooSmall.empty()) {
        state.SkipWithError(tooSmall.c_str());
        return;
    }
    TBenchScene bench(cubes, cGameOptions, window);
    if (!bench.Ready) {
        state.SkipWithError(window ? "no window (run under xvfb-run) or no OpenGL context" : "no OpenGL context");
        return;
    }
    TGLTransformation& pipeline = *bench.Buffer().RenderingContext()->PipelineTransformation();
    int32_t textureSize = 0;
    const std::vector<uint8_t> texels = EngineTexels(bench, textureSize);
    THandCubes hand(cubes, pipeline.ProjectionMatrix(), pipeline.ViewMatrix(), texels, textureSize, window);
    if (!hand.Ready) {
        state.SkipWithError("no surface or context for the hand-written frame");
        return;
    }
    // Each side's first frames compile the renderer's shaders for their states; the engine's window takes the events
    // of its showing meanwhile (its size among them), as the game's window does between frames.
    for (int i = 0; i < 10; ++i) {
        if (window) Application->ProcessMessages();
        bench.Render();
        hand.Frame();
    }
    // Forced, shared memory may still be out of reach (a server without it): then the case compares nothing new.
    if (window && hand.PresentPath() != path) {
        state.SkipWithError("the frames cannot be shown through shared memory on this X server");
        return;
    }
    // The times of two different pictures compare nothing.
    if (const double differing = DifferingPixels(bench.Pixels(), hand.Pixels()); differing > 0) {
        const std::string error = std::to_string(static_cast<int64_t>(differing)) +
                                  " pixels differ between the engine's picture and the limit's";
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<double> engineWall, engineThread, limitWall, limitThread;
    int64_t round = 0;
    for (auto _ : state) {
        const bool engineFirst = (round++ & 1) == 0;
        for (int side = 0; side < 2; ++side) {
            const bool engine = (side == 0) == engineFirst;
            const TFrameClock clock;
            if (engine)
                bench.Render();
            else
                hand.Frame();
            (engine ? engineWall : limitWall).push_back(clock.WallMs());
            (engine ? engineThread : limitThread).push_back(clock.ThreadMs());
        }
    }
    const double engineMs = Median(engineWall), limitMs = Median(limitWall);
    const double engineCpu = Median(engineThread), limitCpu = Median(limitThread);
    state.counters["engine_ms"] = engineMs;
    state.counters["limit_ms"] = limitMs;
    state.counters["ratio"] = limitMs > 0 ? engineMs / limitMs : 0;
    state.counters["engine_cpu_ms"] = engineCpu;
    state.counters["limit_cpu_ms"] = limitCpu;
    state.counters["cpu_ratio"] = limitCpu > 0 ? engineCpu / limitCpu : 0;
}
BENCHMARK(BM_CubesEngineAgainstLimit)
    ->ArgsProduct({{1000, 5000}, {0, 1, 2}, {0, 1}})
    ->ArgNames({"cubes", "window", "kept"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3);

} // namespace

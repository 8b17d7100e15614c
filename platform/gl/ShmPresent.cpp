#include "ShmPresent.h"

#include "ExtensionNames.h"

#include <EGL/egl.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <X11/Xlib-xcb.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <iterator>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace {

// The GL calls the read-back needs, from whichever context is current (they are the same functions for all).
struct TReadBackGL {
    void (*GetIntegerv)(GLenum, GLint*) = nullptr;
    const GLubyte* (*GetString)(GLenum) = nullptr;
    void (*PushAttrib)(GLbitfield) = nullptr;
    void (*PopAttrib)() = nullptr;
    void (*PushClientAttrib)(GLbitfield) = nullptr;
    void (*PopClientAttrib)() = nullptr;
    void (*PixelStorei)(GLenum, GLint) = nullptr;
    void (*PixelTransferf)(GLenum, GLfloat) = nullptr;
    void (*ReadBuffer)(GLenum) = nullptr;
    void (*ReadPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*) = nullptr;
    void (*BindBuffer)(GLenum, GLuint) = nullptr;
    void (*BindFramebuffer)(GLenum, GLuint) = nullptr;
    bool Complete = false;

    TReadBackGL()
    {
        // Every entry point is looked up, found or not.
        const bool found[] = {
            Load(GetIntegerv, "glGetIntegerv"),         Load(GetString, "glGetString"),
            Load(PushAttrib, "glPushAttrib"),           Load(PopAttrib, "glPopAttrib"),
            Load(PushClientAttrib, "glPushClientAttrib"), Load(PopClientAttrib, "glPopClientAttrib"),
            Load(PixelStorei, "glPixelStorei"),         Load(PixelTransferf, "glPixelTransferf"),
            Load(ReadBuffer, "glReadBuffer"),           Load(ReadPixels, "glReadPixels"),
            Load(BindBuffer, "glBindBuffer"),           Load(BindFramebuffer, "glBindFramebuffer")};
        Complete = std::find(std::begin(found), std::end(found), false) == std::end(found);
    }

    template <typename TFunction> static bool Load(TFunction& AFunction, const char* AName)
    {
        AFunction = reinterpret_cast<TFunction>(eglGetProcAddress(AName));
        return AFunction != nullptr;
    }
};

const TReadBackGL& ReadBackGL()
{
    static const TReadBackGL vGL;
    return vGL;
}

// Pixel packing as the read needs it: tight rows, top row first, nothing skipped or swapped.
constexpr struct {
    GLenum Name;
    GLint Value;
} cPackState[] = {{GL_PACK_SWAP_BYTES, 0}, {GL_PACK_LSB_FIRST, 0},  {GL_PACK_ROW_LENGTH, 0},
                  {GL_PACK_SKIP_ROWS, 0},  {GL_PACK_SKIP_PIXELS, 0}, {GL_PACK_ALIGNMENT, 4},
                  {GL_PACK_INVERT_MESA, 1}};

// Pixel transfer that leaves colours as they are.
constexpr struct {
    GLenum Name;
    GLfloat Value;
} cTransferState[] = {{GL_MAP_COLOR, 0},     {GL_RED_SCALE, 1},   {GL_GREEN_SCALE, 1}, {GL_BLUE_SCALE, 1},
                      {GL_ALPHA_SCALE, 1},   {GL_RED_BIAS, 0},    {GL_GREEN_BIAS, 0},  {GL_BLUE_BIAS, 0},
                      {GL_ALPHA_BIAS, 0}};

// Whether the current context can read its back buffer as the presenter needs: a compatibility context (for
// the attribute stacks that keep its reading state) of a driver that reads rows top first.
bool ContextCanReadBack()
{
    const TReadBackGL& gl = ReadBackGL();
    if (!gl.Complete) return false;
    GLint profile = 0;
    gl.GetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    return !(profile & GL_CONTEXT_CORE_PROFILE_BIT) &&
           HasExtensionName(reinterpret_cast<const char*>(gl.GetString(GL_EXTENSIONS)), "GL_MESA_pack_invert");
}

// Reads the current context's back buffer, AWidth x AHeight, into APixels as 32-bit 0xAARRGGBB words, top row
// first. The context's state is as it was afterwards.
void ReadBackBuffer(int32_t AWidth, int32_t AHeight, void* APixels)
{
    const TReadBackGL& gl = ReadBackGL();
    GLint packBuffer = 0, readFramebuffer = 0;
    gl.GetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
    gl.GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    gl.PushAttrib(GL_PIXEL_MODE_BIT); // the read buffer and pixel transfer
    gl.PushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    if (packBuffer) gl.BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    if (readFramebuffer) gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    for (const auto& state : cPackState) gl.PixelStorei(state.Name, state.Value);
    for (const auto& state : cTransferState) gl.PixelTransferf(state.Name, state.Value);
    gl.ReadBuffer(GL_BACK);
    gl.ReadPixels(0, 0, AWidth, AHeight, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, APixels);
    gl.PopClientAttrib();
    gl.PopAttrib();
    if (packBuffer) gl.BindBuffer(GL_PIXEL_PACK_BUFFER, packBuffer);
    if (readFramebuffer) gl.BindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
}

// The size a geometry request answers (waiting for the answer when it has not come yet); false when the server
// does not answer.
bool AnsweredSize(xcb_connection_t* AConnection, xcb_get_geometry_cookie_t ARequest, int32_t& AWidth,
                  int32_t& AHeight)
{
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(AConnection, ARequest, nullptr);
    if (!geometry) return false;
    AWidth = geometry->width;
    AHeight = geometry->height;
    std::free(geometry);
    return true;
}

// The window's size, one round trip; false when the server does not answer.
bool WindowSize(xcb_connection_t* AConnection, xcb_window_t AWindow, int32_t& AWidth, int32_t& AHeight)
{
    return AnsweredSize(AConnection, xcb_get_geometry(AConnection, AWindow), AWidth, AHeight);
}

// Whether the window's pixels are 32-bit words 0x00RRGGBB in this machine's byte order, as the read gives.
bool WindowTakesReadPixels(xcb_connection_t* AConnection, xcb_window_t AWindow)
{
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(AConnection, xcb_get_geometry(AConnection, AWindow), nullptr);
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(AConnection, xcb_get_window_attributes(AConnection, AWindow), nullptr);
    bool fits = false;
    if (geometry && attributes && geometry->depth == 24) {
        const xcb_setup_t* setup = xcb_get_setup(AConnection);
        const uint8_t hostOrder =
            std::endian::native == std::endian::little ? XCB_IMAGE_ORDER_LSB_FIRST : XCB_IMAGE_ORDER_MSB_FIRST;
        bool wordPixels = false;
        for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem; xcb_format_next(&format))
            if (format.data->depth == 24) wordPixels = format.data->bits_per_pixel == 32;
        bool rgbVisual = false;
        for (auto screen = xcb_setup_roots_iterator(setup); screen.rem; xcb_screen_next(&screen))
            for (auto depth = xcb_screen_allowed_depths_iterator(screen.data); depth.rem; xcb_depth_next(&depth))
                for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem; xcb_visualtype_next(&visual))
                    if (visual.data->visual_id == attributes->visual)
                        rgbVisual = visual.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                                    visual.data->red_mask == 0xFF0000 && visual.data->green_mask == 0xFF00 &&
                                    visual.data->blue_mask == 0xFF;
        fits = setup->image_byte_order == hostOrder && wordPixels && rgbVisual;
    }
    std::free(geometry);
    std::free(attributes);
    return fits;
}

} // namespace

struct TShmPresenter::TState {
    xcb_connection_t* Connection = nullptr;
    xcb_window_t Window = 0;
    // Whether frames go through shared memory: not yet known, yes, or no (the caller swaps through EGL).
    enum { Untried, Shared, Refused } Way = Untried;
    xcb_gcontext_t GC = 0;
    // The shared segment, attached on both sides, and its size in bytes.
    xcb_shm_seg_t Segment = 0;
    void* Pixels = nullptr;
    size_t Capacity = 0;
    // The window's size when the driver last swapped, which its back buffer took for the next frame; 0 x 0 when
    // not known (the driver swapped without it being noted).
    int32_t DriverWidth = 0, DriverHeight = 0;
    // The last put, not yet known to be done.
    bool PutPending = false;
    xcb_void_cookie_t Put{};
    // The window's size, asked for as the frame began and read when it is presented: by then the answer has come,
    // so the frame does not wait for the server (on a busy machine a round trip took over a millisecond a frame).
    bool SizePending = false;
    xcb_get_geometry_cookie_t SizeAsked{};

    void AskSize()
    {
        ForgetSize();
        SizeAsked = xcb_get_geometry(Connection, Window);
        SizePending = true;
        xcb_flush(Connection);
    }

    void ForgetSize()
    {
        if (SizePending) xcb_discard_reply(Connection, SizeAsked.sequence);
        SizePending = false;
    }

    // The window's size: the answer to the question asked as the frame began, or to one asked now; false
    // when the server does not answer.
    bool TakeSize(int32_t& AWidth, int32_t& AHeight)
    {
        if (!SizePending) return WindowSize(Connection, Window, AWidth, AHeight);
        SizePending = false;
        return AnsweredSize(Connection, SizeAsked, AWidth, AHeight);
    }

    // Waits for the last put; false when the server refused it.
    bool WaitForPut()
    {
        if (!PutPending) return true;
        PutPending = false;
        xcb_generic_error_t* error = xcb_request_check(Connection, Put);
        std::free(error);
        return error == nullptr;
    }

    void FreeSegment()
    {
        if (!Pixels) return;
        xcb_shm_detach(Connection, Segment);
        shmdt(Pixels);
        Pixels = nullptr;
        Capacity = 0;
    }

    // A segment of at least ASize bytes, attached on both sides; false when the server cannot attach it.
    bool EnsureSegment(size_t ASize)
    {
        if (ASize <= Capacity) return true;
        FreeSegment();
        const int id = shmget(IPC_PRIVATE, ASize, IPC_CREAT | 0600);
        if (id < 0) return false;
        void* pixels = shmat(id, nullptr, 0);
        if (pixels == reinterpret_cast<void*>(-1)) {
            shmctl(id, IPC_RMID, nullptr);
            return false;
        }
        const xcb_shm_seg_t segment = xcb_generate_id(Connection);
        xcb_generic_error_t* error =
            xcb_request_check(Connection, xcb_shm_attach_checked(Connection, segment, id, /*read_only=*/1));
        // Marked for removal now, the segment goes once both sides have detached, even after a crash.
        shmctl(id, IPC_RMID, nullptr);
        if (error) {
            std::free(error);
            shmdt(pixels);
            return false;
        }
        Segment = segment;
        Pixels = pixels;
        Capacity = ASize;
        return true;
    }

    // Whether this way is open, judged once, on the first frame: the context drawing it and the window.
    bool Open()
    {
        if (!ContextCanReadBack()) return false;
        // A request of an extension the server lacks breaks the connection: ask whether it has it first.
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(Connection, &xcb_shm_id);
        if (!extension || !extension->present || !WindowTakesReadPixels(Connection, Window)) return false;
        GC = xcb_generate_id(Connection);
        const uint32_t noExposures = 0;
        xcb_create_gc(Connection, GC, Window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
        return true;
    }
};

TShmPresenter::TShmPresenter(void* ANativeDisplay, unsigned long AWindow) : F(std::make_unique<TState>())
{
    F->Connection = XGetXCBConnection(static_cast<Display*>(ANativeDisplay));
    F->Window = static_cast<xcb_window_t>(AWindow);
}

TShmPresenter::~TShmPresenter()
{
    F->ForgetSize();
    F->WaitForPut();
    F->FreeSegment();
    if (F->GC) xcb_free_gc(F->Connection, F->GC);
    xcb_flush(F->Connection);
}

bool TShmPresenter::Present()
{
    if (F->Way == TState::Untried) F->Way = F->Open() ? TState::Shared : TState::Refused;
    if (F->Way == TState::Refused || F->DriverWidth <= 0) return false;
    // A window resized since the driver's swap: the back buffer has the old size until the driver swaps again.
    int32_t width = 0, height = 0;
    if (!F->TakeSize(width, height) || width != F->DriverWidth || height != F->DriverHeight) {
        F->DriverWidth = F->DriverHeight = 0;
        return false;
    }
    // The server may still be reading the last frame from the segment.
    if (!F->WaitForPut() || !F->EnsureSegment(size_t(width) * size_t(height) * 4)) {
        F->Way = TState::Refused;
        return false;
    }
    ReadBackBuffer(width, height, F->Pixels);
    F->Put = xcb_shm_put_image_checked(F->Connection, F->Window, F->GC, uint16_t(width), uint16_t(height), 0, 0,
                                       uint16_t(width), uint16_t(height), 0, 0, 24, XCB_IMAGE_FORMAT_Z_PIXMAP,
                                       /*send_event=*/0, F->Segment, 0);
    F->PutPending = true;
    xcb_flush(F->Connection);
    return true;
}

void TShmPresenter::AskSize()
{
    if (F->Way != TState::Refused) F->AskSize();
}

void TShmPresenter::DriverSwapped(bool ANoteSize)
{
    F->ForgetSize();
    int32_t width = 0, height = 0;
    if (!ANoteSize || F->Way == TState::Refused || !WindowSize(F->Connection, F->Window, width, height))
        width = height = 0;
    F->DriverWidth = width;
    F->DriverHeight = height;
}

bool TShmPresenter::MayPresent() const
{
    return F->Way != TState::Refused;
}

// The frame a memory viewer drew last, drawn again by hand: direct OpenGL calls that draw the same geometry with
// the same textures, materials and lights, in the same order, without the engine. It is what a program written
// straight on OpenGL would do for the picture: its objects held as display lists and model-view matrices, its
// materials as the few states each sets, each frame a clear, the lights, then a loop of state changes and list
// calls; no scene tree walked, nothing culled or sorted, no state cache, no effects or behaviours run.
//
// It is made once from the scene as the viewer drew it (which objects showed, in which order, where the camera
// stood), so the scene must stand still while it is used. Each object's geometry is compiled once into a list of
// the plain frame's own by the object's own drawing of itself (meshes sharing one list share the plain one too);
// the texts' glyph quads and the fires' particle fans are the arrays the viewer's frame drew. The frame draws in the
// viewer's own context, so the viewer's snapshot shows it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class TGLMemoryViewer;

class TPlainFrame {
public:
    // viewer has drawn a frame of its camera's scene, and keeps its context while the plain frame lives.
    explicit TPlainFrame(TGLMemoryViewer& viewer);
    ~TPlainFrame();
    TPlainFrame(const TPlainFrame&) = delete;
    TPlainFrame& operator=(const TPlainFrame&) = delete;

    // What the scene showed that the plain frame cannot draw ("" when it draws all of it): its frame is not the
    // viewer's then.
    const std::string& Missing() const;
    // Draws the frame and swaps the buffers, as the viewer's frame ends.
    void Render();
    // The objects and texts a frame draws.
    int32_t Draws() const;

private:
    struct TData;
    std::unique_ptr<TData> FData;
};

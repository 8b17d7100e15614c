/*
 * Draws a sky box: six quads of a unit cube, each with the material named for its face in a
 * material library, plus an optional horizontal clouds quad. BuildList scales the cube to half the
 * far clipping distance, and the style squeezes it into an upper or lower part, with an optional
 * skirt below the side faces. DoRender turns depth writing off around the base render. BuildList
 * disables depth test, lighting and fog, then re-enables the ones that were on. Face names, clouds
 * settings, style and library are streamed through DefineProperties. The library is streamed by
 * name and resolved in Loaded.
 */
#include "GLSkyBox.h"

#include "GLMaterial.h"
#include "GLState.h"
#include "OpenGLAdapter.h"
#include "SysUtils.h"
#include "VAVodad_streaming.h"
#include "XOpenGL.h"

namespace {

// The names are indexed by TGLSkyBoxStyle value when "Style" is streamed, so their order must
// follow the enum.
inline constexpr TEnumNames<5> cSkyBoxStyleNames{"sbsFull", "sbsTopHalf", "sbsBottomHalf", "sbTopTwoThirds",
                                                 "sbsTopHalfClamped"};
// The names are indexed by TGLSkyBoxFace from sbfFront to sbfClouds, so their order must follow
// the enum.
inline constexpr const char* cMatNameProperties[7] = {"MatNameFront", "MatNameBack", "MatNameTop", "MatNameBottom",
                                                      "MatNameLeft",  "MatNameRight", "MatNameClouds"};

// The corners of each face in drawing order (front, back, top, bottom, left, right); corners 1 and 2 are a
// side face's bottom edge.
constexpr float cFaces[6][4][3] = {
    {{-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}},
    {{1, 1, 1}, {1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}},
    {{-1, 1, 1}, {-1, 1, -1}, {1, 1, -1}, {1, 1, 1}},
    {{-1, -1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, -1, -1}},
    {{-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}},
    {{1, 1, -1}, {1, -1, -1}, {1, -1, 1}, {1, 1, 1}},
};
// Inset from the edges, so that clamped or filtered textures show no seam.
constexpr float cLow = 0.002f;
constexpr float cHigh = 0.998f;
// Corner 0 of each face is its top edge, at t = cHigh, and corners 1 and 2 form the bottom edge at
// t = cLow.
constexpr float cFaceTexCoords[4][2] = {{cLow, cHigh}, {cLow, cLow}, {cHigh, cLow}, {cHigh, cHigh}};
// How far a clamped side face continues its bottom row below the horizon.
constexpr float cClampedBottom = -3;

// The texture coordinate goes through the multitexture coordinator and is issued before the
// vertex, as immediate mode takes the attributes current at each vertex call.
void SendVertex(TGLMultitextureCoordinator& xgl, TGLExtensionsAndEntryPoints& gl, float s, float t, float x, float y,
                float z)
{
    const float st[2] = {s, t};
    const float position[3] = {x, y, z};
    xgl.TexCoord2fv(st);
    gl.Vertex3fv(position);
}

// Applies the library material and runs draw once per pass it asks for; nothing when the library lacks it.
template <typename TDraw> void DrawWithMaterial(TGLMaterialLibrary& library, const std::string& name,
                                                TGLRenderContextInfo& rci, const TDraw& draw)
{
    TGLLibMaterial* material = library.LibMaterialByName(name);
    if (!material) return;
    material->Apply(rci);
    // The draw runs at least once after Apply, and again each time UnApply returns true.
    do
        draw();
    while (material->UnApply(rci));
}

} // namespace

TGLSkyBox::TGLSkyBox(TComponent* AOwner) : TGLCameraInvariantObject(AOwner)
{
    SetCamInvarianceMode(cimPosition);
    // These two styles are added to whatever the base constructor set.
    SetObjectStyle(ObjectStyle() + TGLObjectStyles{osDirectDraw, osNoVisibilityCulling});
}

void TGLSkyBox::SetMatName(TGLSkyBoxFace face, const std::string& Value)
{
    FMatNames[face] = Value;
    StructureChanged();
}

void TGLSkyBox::SetMaterialLibrary(TGLMaterialLibrary* Value)
{
    // Free notification is moved only when the library actually changes, but the structure is
    // marked changed either way.
    if (Value != FMaterialLibrary) {
        if (FMaterialLibrary) FMaterialLibrary->RemoveFreeNotification(this);
        FMaterialLibrary = Value;
        if (FMaterialLibrary) FMaterialLibrary->FreeNotification(this);
    }
    StructureChanged();
}

void TGLSkyBox::SetCloudsPlaneOffset(float Value)
{
    FCloudsPlaneOffset = Value;
    StructureChanged();
}

void TGLSkyBox::SetCloudsPlaneSize(float Value)
{
    FCloudsPlaneSize = Value;
    StructureChanged();
}

void TGLSkyBox::Notification(TComponent* AComponent, TOperation Operation)
{
    // The dying library is forgotten without touching its notification list, which it is walking.
    if (Operation == opRemove && AComponent == FMaterialLibrary) {
        FMaterialLibrary = nullptr;
        StructureChanged();
    }
    TGLCameraInvariantObject::Notification(AComponent, Operation);
}

void TGLSkyBox::DefineProperties(TFiler& Filer)
{
    TGLCameraInvariantObject::DefineProperties(Filer);
    // Each face's name is written only when it is non-empty, as the last argument tells the filer.
    for (int face = sbfFront; face <= sbfClouds; ++face) {
        const auto f = static_cast<TGLSkyBoxFace>(face);
        Filer.DefineProperty(
            cMatNameProperties[face], [this, f](TReader& reader) { SetMatName(f, reader.ReadString()); },
            [this, f](TWriter& writer) { writer.WriteString(FMatNames[f]); }, !FMatNames[face].empty());
    }
    DefineSingleProperty(Filer, "CloudsPlaneOffset", FCloudsPlaneOffset, 0.2f,
                         [this](float v) { SetCloudsPlaneOffset(v); });
    DefineSingleProperty(Filer, "CloudsPlaneSize", FCloudsPlaneSize, 32, [this](float v) { SetCloudsPlaneSize(v); });
    DefineEnumProperty<TGLSkyBoxStyle>(Filer, "Style", cSkyBoxStyleNames, FStyle, sbsFull,
                                       [this](TGLSkyBoxStyle v) { SetStyle(v); });
    // The library is read as a name into FMaterialLibraryName and resolved in Loaded, once the
    // other components exist.
    DefineReferenceProperty(Filer, "MaterialLibrary", FMaterialLibrary, FMaterialLibraryName);
}

void TGLSkyBox::Loaded()
{
    TGLCameraInvariantObject::Loaded();
    // Resolving through SetMaterialLibrary also registers the free notification.
    ResolveReference<TGLMaterialLibrary>(this, FMaterialLibraryName, [this](auto* it) { SetMaterialLibrary(it); });
}

void TGLSkyBox::DoRender(TGLRenderContextInfo& rci, bool renderSelf, bool renderChildren)
{
    // Depth writing stays off: the materials of what follows ask for it again.
    rci.GLStates->SetDepthWriteMask(false);
    // Depth requests are ignored for the duration of the base render.
    TScopedValue ignoreDepth(rci.ignoreDepthRequests, true);
    TGLCameraInvariantObject::DoRender(rci, renderSelf, renderChildren);
}

void TGLSkyBox::BuildList(TGLRenderContextInfo& rci)
{
    // Without a library nothing is drawn and no state is touched.
    if (!FMaterialLibrary) return;
    TGLStateCache& states = *rci.GLStates;
    // A snapshot is taken so that only the states that were on get re-enabled.
    const TGLStates before = states.States();
    states.Disable(stDepthTest);
    states.Disable(stLighting);
    states.Disable(stFog);
    // The faces' materials would switch the buffer's fog on again, and the box, half the far distance away, would
    // show nothing but the fog's colour.
    TScopedValue noFog(rci.bufferFog, false);
    TGLExtensionsAndEntryPoints& gl = *GetCurrentGL();
    TGLMultitextureCoordinator& xgl = *GetCurrentMultitextureCoordinator();
    gl.PushMatrix();
    // For example, a far distance of 1000 gives a cube from -500 to 500 on each axis. Its corners
    // lie about 866 away, inside the far plane.
    const float f = rci.rcci.farClippingDistance * 0.5f;
    gl.Scalef(f, f, f);
    switch (FStyle) {
    case sbsTopHalf:
    case sbsTopHalfClamped:
        // Top half: y is scaled by 0.5 and then moved up 0.5, so -1 maps to 0 and 1 maps to 1.
        gl.Translatef(0, 0.5f, 0);
        gl.Scalef(1, 0.5f, 1);
        break;
    case sbsBottomHalf:
        gl.Translatef(0, -0.5f, 0);
        gl.Scalef(1, 0.5f, 1);
        break;
    case sbTopTwoThirds:
        // Top two thirds: y = -1 maps to -2/3 + 1/3 = -1/3, and y = 1 stays at 1.
        gl.Translatef(0, 1.0f / 3, 0);
        gl.Scalef(1, 2.0f / 3, 1);
        break;
    case sbsFull:
        break;
    }
    for (int face = sbfFront; face <= sbfRight; ++face) {
        const auto& corners = cFaces[face];
        // Only the four side faces get the skirt, and only in sbsTopHalfClamped.
        const bool clamped = FStyle == sbsTopHalfClamped && face != sbfTop && face != sbfBottom;
        DrawWithMaterial(*FMaterialLibrary, FMatNames[face], rci, [&] {
            gl.Begin_(GL_QUADS);
            for (int k = 0; k < 4; ++k)
                SendVertex(xgl, gl, cFaceTexCoords[k][0], cFaceTexCoords[k][1], corners[k][0], corners[k][1],
                           corners[k][2]);
            // In the top-half transform, y = -3 maps to -1.5 + 0.5 = -1, so the skirt reaches the
            // full box's bottom. All its texture coordinates use t = cLow, which stretches the
            // face's bottom texel row down.
            if (clamped) {
                // The bottom row stretched down: each bottom corner at the horizon and below it.
                const float* first = corners[1];
                const float* second = corners[2];
                SendVertex(xgl, gl, cLow, cLow, first[0], first[1], first[2]);
                SendVertex(xgl, gl, cLow, cLow, first[0], cClampedBottom, first[2]);
                SendVertex(xgl, gl, cHigh, cLow, second[0], cClampedBottom, second[2]);
                SendVertex(xgl, gl, cHigh, cLow, second[0], second[1], second[2]);
            }
            gl.End_();
        });
    }
    // The clouds quad is drawn only when it has a material name. It lies at height
    // FCloudsPlaneOffset in the box's unit space with half-size h; a size of 32 gives h = 16,
    // wider than the cube.
    if (!FMatNames[sbfClouds].empty()) {
        const float h = FCloudsPlaneSize * 0.5f;
        const float y = FCloudsPlaneOffset;
        DrawWithMaterial(*FMaterialLibrary, FMatNames[sbfClouds], rci, [&] {
            gl.Begin_(GL_QUADS);
            SendVertex(xgl, gl, 0, 1, -h, y, h);
            SendVertex(xgl, gl, 0, 0, -h, y, -h);
            SendVertex(xgl, gl, 1, 0, h, y, -h);
            SendVertex(xgl, gl, 1, 1, h, y, h);
            gl.End_();
        });
    }
    // The pop restores the model-view before the states are restored.
    gl.PopMatrix();
    // States that were off before stay off.
    for (const TGLState state : {stLighting, stFog, stDepthTest})
        if (before.Contains(state)) states.Enable(state);
}

void RegisterGLSkyBoxClasses()
{
    RegisterClasses<TGLSkyBox>();
}

/*
 * Rebuilds, from a memory viewer that has just drawn its scene, the same frame as a fixed list of
 * plain OpenGL draws, and replays it. The constructor reads the buffer's settings, the camera's
 * matrices as the viewer left them and the shining lights. It then walks the scene from its root
 * with the culling and sorting the viewer used, turning each object into a draw: a display list
 * compiled from the object's own drawing under an index into the recorded materials, a head-up
 * quad, a text's glyph runs or a fire's particle fans. Whatever it cannot reproduce is named in
 * Missing instead of drawn. Render activates the viewer's context, clears, places the lights and
 * sends each draw, with TStateRecord holding back state calls that repeat the previous draw's; the
 * destructor deletes the compiled lists in that same context.
 */
#include "PlainFrame.h"

#include "GLBitmapFont.h"
#include "GLBoundingBoxes.h"
#include "GLContext.h"
#include "GLFireFX.h"
#include "GLHUDObjects.h"
#include "GLMaterial.h"
#include "GLObjects.h"
#include "GLPipelineTransformation.h"
#include "GLPostEffects.h"
#include "GLRenderContextInfo.h"
#include "GLShadowVolume.h"
#include "GLState.h"
#include "GLTexture.h"
#include "GLVectorFileObjects.h"
#include "GLVectorGeometry.h"
#include "GLVectorGeometryMatrices.h"
#include "OpenGLAdapter.h"
#include "VAVodad.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

// The states a material sets, as OpenGL values.
struct TPlainMaterial {
    // Off when the material asks for no lighting or the buffer lights nothing (see MaterialOf);
    // when off, Apply sends Diffuse as the current colour instead of the four material colours and
    // shininess.
    bool Lighting = true;
    TVector4f Emission{}, Ambient{}, Diffuse{}, Specular{};
    int32_t Shininess = 0;
    bool Cull = true;
    bool Blend = false;
    GLenum BlendSrc = GL_ONE, BlendDst = GL_ZERO;
    bool AlphaTest = false;
    GLenum AlphaFunc = GL_ALWAYS;
    float AlphaRef = 0;
    GLuint Texture = 0; // 0: untextured
    GLint TextureMode = GL_MODULATE;
    TVector4f EnvColor{};
    bool DepthTest = true, DepthWrite = true;
    GLenum DepthFunc = GL_LESS;
};

// The blending, alpha test and alpha reference of each preset blending mode.
struct TBlendingPreset {
    bool Blend;
    GLenum Src, Dst;
    bool AlphaTest;
    GLenum AlphaFunc;
    float AlphaRef;
};
// Indexed directly by the material's blending mode, so the rows must keep the order of that
// enumeration's values; bmCustom has no row and takes its own branch in MaterialOf.
constexpr TBlendingPreset cBlendingPresets[] = {
    /* bmOpaque */ {false, GL_ONE, GL_ZERO, false, GL_ALWAYS, 0},
    /* bmTransparency */ {true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, true, GL_GREATER, 0},
    /* bmAdditive */ {true, GL_SRC_ALPHA, GL_ONE, true, GL_GREATER, 0},
    /* bmAlphaTest50 */ {false, GL_ONE, GL_ZERO, true, GL_GEQUAL, 0.5f},
    /* bmAlphaTest100 */ {false, GL_ONE, GL_ZERO, true, GL_GEQUAL, 1.0f},
    /* bmModulate */ {true, GL_DST_COLOR, GL_ZERO, true, GL_GREATER, 0},
};
// Indexed by the texture's mode, so the order must follow that enumeration: index 1 gives
// GL_MODULATE.
constexpr GLint cTextureModes[] = {GL_DECAL, GL_MODULATE, GL_BLEND, GL_REPLACE, GL_ADD};

// Chooses the branch in Render: List and HUDQuad go through Apply with the draw's material, while
// Text and Fire set fixed states of their own.
enum class TDrawKind { List, HUDQuad, Text, Fire };
using TFanVertex = TGLBFireFX::TFanVertex;

// One step of the frame: an object's list under its material, a head-up-display quad, a text's glyph runs, or a
// fire's particles.
struct TDraw {
    TDrawKind Kind = TDrawKind::List;
    // Index into TData::Materials; stays -1 for Text and Fire draws, which never read it.
    int32_t Material = -1;
    // Head-up display: an identity projection, no depth test.
    bool Hud = false;
    // The object's absolute matrix combined with the view, or for head-up draws the pixel matrix
    // HUDPixelMatrix gives.
    TMatrix4f ModelView{};
    // A name held in TData::Lists; several draws carry the same one when their objects share a
    // list.
    GLuint List = 0;
    // A quad's corners: s, t, x, y.
    float Quad[4][4] = {};
    // A text: its corners (s, t, x, y, z), and per run the texture, the first corner and the count.
    std::vector<float> Corners;
    std::vector<std::tuple<GLuint, GLint, GLsizei>> Runs;
    // The text's modulate colour, sent as the current colour before its runs.
    TVector4f Color{};
    // A fire: a fan for each particle, and whether it writes depth.
    std::vector<TFanVertex> Fans;
    // Firsts[i] is i times cFanVertices and every count is cFanVertices, so with 3 particles the
    // fans start at 0, one fan's length and two fans' lengths.
    std::vector<GLint> Firsts;
    std::vector<GLsizei> Counts;
    bool DepthWrite = true;
};

// A shining light source as the constructor found it; Light is GL_LIGHT0 plus the source's ID.
struct TPlainLight {
    GLenum Light = GL_LIGHT0;
    // Where its position is given: the model-view matrix and the position in it.
    TMatrix4f ModelView{};
    // W is 1 for spot and omni lights, making a point, and 0 for the other styles, whose position
    // is their spot direction, as OpenGL reads a fourth coordinate of 0 as a direction.
    TVector4f Position{};
    TVector4f Ambient{}, Diffuse{}, Specular{}, SpotDirection{};
    float Attenuation[3] = {};
    // A cutoff of 180 means no cone: Spot stays false and Render sends no spot direction.
    float SpotExponent = 0, SpotCutOff = 180;
    bool Spot = false;
};

// The OpenGL state the frame has set, so that a draw sends only what differs from the draw before (as a program
// drawing its objects in a fixed order would); a field not known, at the start of a frame or after a draw that
// leaves it undefined, is sent.
template <class T> class TKnown {
public:
    // Whether value must be sent (compared by its bytes: the vectors have no ==); it is the state from now on.
    bool Change(const T& value)
    {
        // Compared by bytes: 0 and -0 differ in bytes and count as a change, which costs a
        // repeated call but never leaves a wrong state.
        if (FKnown && std::memcmp(&FValue, &value, sizeof(T)) == 0) return false;
        FValue = value;
        FKnown = true;
        return true;
    }
    // Called after a draw that leaves the state undefined, so the next draw sends it whatever
    // value it holds.
    void Forget() { FKnown = false; }

private:
    T FValue{};
    bool FKnown = false;
};

// One record per state the draws set; Render replaces the whole record at the start of each frame.
struct TStateRecord {
    TKnown<bool> Lighting, Cull, Blend, AlphaTest, Texture2D, DepthTest, DepthMask;
    TKnown<std::pair<GLenum, GLenum>> BlendFunc;
    TKnown<std::pair<GLenum, float>> AlphaFunc;
    TKnown<GLuint> Texture;
    TKnown<GLint> TextureMode, Shininess;
    TKnown<GLenum> DepthFunc;
    // Color is the current colour, set by unlit materials and by texts, and forgotten after fires.
    TKnown<TVector4f> EnvColor, Emission, Ambient, Diffuse, Specular, Color;
};

// Enables or disables state only when on differs from the recorded value, which it then becomes.
void Switch(TGLExtensionsAndEntryPoints& gl, TKnown<bool>& known, GLenum state, bool on)
{
    if (known.Change(on)) on ? gl.Enable(state) : gl.Disable(state);
}

} // namespace

// Filled once by the constructor, then read by every Render.
struct TPlainFrame::TData {
    TGLContext* Context = nullptr;
    int32_t Width = 0, Height = 0;
    // False when the buffer's context options forbid swapping, so Render leaves the frame
    // unpresented.
    bool Swap = true;
    // The buffer's frame settings.
    TVector4f ClearColor{}, Ambient{};
    bool TwoSide = false, Flat = false, DepthTest = true, FaceCulling = true, Lighting = true, ClearStencil = false;
    TMatrix4f Projection{}, View{};
    std::vector<TPlainLight> Lights;
    // Colours and attenuation go to OpenGL on the first Render only; positions are sent every
    // frame because they are transformed by the model-view matrix current when sent.
    bool LightsSet = false;
    std::vector<TPlainMaterial> Materials;
    std::vector<TDraw> Draws;
    std::vector<GLuint> Lists;
    // What the frame leaves out, separated by semicolons; empty when it reproduces the whole
    // scene.
    std::string Missing;
    TStateRecord Now;

    // While the frame is made: the viewer's record of its frame, the materials seen and the lists made.
    TGLRenderContextInfo Rci{};
    // Keyed by material and alpha, so one material drawn at two alphas gets two entries; a library
    // material is keyed by the material it holds.
    std::map<std::pair<const TGLMaterial*, float>, int32_t> MaterialIndex;
    // A shared list compiles once, under the first object found holding it; later objects reuse it
    // at their own matrices.
    std::map<const TGLSharedList*, GLuint> SharedLists;

    // Adds what only once: a text already contained in Missing, even as part of a longer entry, is
    // dropped.
    void Miss(const std::string& what)
    {
        if (Missing.find(what) == std::string::npos) Missing += (Missing.empty() ? "" : "; ") + what;
    }

    // The index of material's states, with alpha as its diffuse alpha when it is not 1.
    int32_t MaterialOf(TGLMaterial& material, float alpha = 1)
    {
        TGLMaterial* actual = &material;
        // The library material's own material replaces the wrapper; its shader, texture matrix or
        // second texture are reported, not reproduced.
        if (TGLLibMaterial* lib = material.GetLibMaterial()) {
            if (lib->Shader() || !lib->TextureMatrixIsIdentity() || !lib->Texture2Name().empty())
                Miss("library material " + lib->Name() + " with a shader, texture matrix or second texture");
            actual = lib->Material();
        }
        const auto key = std::make_pair(static_cast<const TGLMaterial*>(actual), alpha);
        // The same material and alpha seen before reuse their index, so Materials holds each
        // combination once.
        if (const auto found = MaterialIndex.find(key); found != MaterialIndex.end()) return found->second;
        TPlainMaterial plain;
        TGLMaterial& m = *actual;
        if (m.HasTextureEx() || m.PolygonMode() != pmFill) Miss("a material with textures by unit or lines");
        plain.Lighting = !m.MaterialOptions().Contains(moNoLighting) && Rci.bufferLighting;
        TGLFaceProperties& front = *m.FrontProperties();
        plain.Emission = front.Emission()->Color();
        plain.Ambient = front.Ambient()->Color();
        plain.Diffuse = front.Diffuse()->Color();
        plain.Specular = front.Specular()->Color();
        plain.Shininess = front.Shininess();
        // alpha replaces only the diffuse alpha: a sprite at 0.5 over a material whose diffuse
        // alpha is 1 gets W 0.5, under its own key.
        if (alpha != 1) plain.Diffuse.W = alpha;
        // fcBufferDefault follows the buffer's face culling; any value other than fcCull or that
        // turns culling off.
        plain.Cull = m.FaceCulling() == fcCull || (m.FaceCulling() == fcBufferDefault && Rci.bufferFaceCull);
        if (m.BlendingMode() == bmCustom) {
            const TGLBlendingParameters& params = *m.BlendingParams();
            if (params.SeparateBlendFunc()) Miss("a material with separate alpha blending");
            plain.Blend = params.UseBlendFunc();
            // The cGL tables map the engine's enumerations to OpenGL values.
            plain.BlendSrc = cGLBlendFunctionToGLEnum[params.BlendFuncSFactor()];
            plain.BlendDst = cGLBlendFunctionToGLEnum[params.BlendFuncDFactor()];
            plain.AlphaTest = params.UseAlphaFunc();
            plain.AlphaFunc = cGLComparisonFunctionToGLEnum[params.AlphaFunctType()];
            plain.AlphaRef = params.AlphaFuncRef();
        } else {
            const TBlendingPreset& preset = cBlendingPresets[m.BlendingMode()];
            plain.Blend = preset.Blend;
            plain.BlendSrc = preset.Src;
            plain.BlendDst = preset.Dst;
            plain.AlphaTest = preset.AlphaTest;
            plain.AlphaFunc = preset.AlphaFunc;
            plain.AlphaRef = preset.AlphaRef;
        }
        // A disabled texture leaves Texture at 0, so the material draws untextured.
        if (m.HasTexture() && !m.Texture()->Disabled()) {
            TGLTexture& texture = *m.Texture();
            plain.Texture = texture.Handle();
            if (texture.Image()->NativeTextureTarget() != ttTexture2D || texture.MappingMode() != tmmUser)
                Miss("a texture other than a plain 2D one");
            plain.TextureMode = cTextureModes[texture.TextureMode()];
            plain.EnvColor = texture.EnvColor()->Color();
        }
        const TGLDepthProperties& depth = *m.DepthProperties();
        // The depth test needs both the material and the buffer; depth writing is the material's
        // alone.
        plain.DepthTest = depth.DepthTest() && Rci.bufferDepthTest;
        plain.DepthWrite = depth.DepthWrite();
        plain.DepthFunc = cGLComparisonFunctionToGLEnum[depth.DepthCompareFunction()];
        // Only the default range of 0 to 1 without clamping is reproduced.
        if (depth.ZNear() != 0 || depth.ZFar() != 1 || depth.DepthClamp()) Miss("a material with a depth range");
        Materials.push_back(plain);
        // The new entry is the last: with two materials stored before, it returns 2.
        return MaterialIndex[key] = static_cast<int32_t>(Materials.size()) - 1;
    }

    // The object's geometry, compiled by its own drawing into a list of the plain frame's, where the object
    // stands now (a sprite turns to the camera as it draws).
    GLuint CompileList(TGLBaseSceneObject& object)
    {
        // Named in the context the constructor activated; the destructor frees it there.
        const GLuint list = GetCurrentGL()->GenLists(1);
        Lists.push_back(list);
        TGLTransformation& pipeline = *Rci.PipelineTransformation;
        // The object's absolute matrix is the model matrix while it builds, for geometry such as a
        // sprite's that depends on where the object stands; Pop restores the pipeline for the next
        // object.
        pipeline.Push();
        pipeline.SetModelMatrix(object.AbsoluteMatrix());
        // What BuildList issues through the state cache goes into the list instead of being drawn
        // now.
        Rci.GLStates->NewList(list, GL_COMPILE);
        object.BuildList(Rci);
        Rci.GLStates->EndList();
        pipeline.Pop();
        return list;
    }

    GLuint SharedOrOwnList(TGLBaseSceneObject& object)
    {
        // An object without a shared list compiles a list of its own.
        const TGLSharedList* shared = object.SharedList().get();
        if (!shared) return CompileList(object);
        auto found = SharedLists.find(shared);
        if (found == SharedLists.end()) found = SharedLists.emplace(shared, CompileList(object)).first;
        return found->second;
    }

    // A list draw at the object's absolute matrix combined with the view, under the object's
    // material at alpha.
    void AddList(TGLCustomSceneObject& object, GLuint list, float alpha = 1)
    {
        TDraw draw;
        draw.Material = MaterialOf(*object.Material(), alpha);
        MatrixProduct(object.AbsoluteMatrix(), View, draw.ModelView);
        draw.List = list;
        Draws.push_back(std::move(draw));
    }

    // A sprite in pixels: the quad spans half its width and height on each side of its position,
    // its texture coordinates running from 0 to the tile count.
    void AddHUDSprite(TGLHUDSprite& sprite)
    {
        TDraw draw;
        draw.Kind = TDrawKind::HUDQuad;
        draw.Hud = true;
        draw.Material = MaterialOf(*sprite.Material(), sprite.AlphaChannel());
        const TVector4f& position = sprite.Position()->AsVector();
        draw.ModelView = HUDPixelMatrix(static_cast<float>(Width), static_cast<float>(Height), position.X, position.Y,
                                        position.Z, sprite.Rotation());
        const float hw = sprite.Width() / 2, hh = sprite.Height() / 2;
        // The texture range across one side: 3 tiles give 0 to 3, or 3 to 0 when mirrored, so the
        // texture flips while the corners stay.
        const auto tiles = [](int32_t count, bool mirror) {
            return mirror ? std::pair(static_cast<float>(count), 0.0f) : std::pair(0.0f, static_cast<float>(count));
        };
        const auto [sLeft, sRight] = tiles(sprite.XTiles(), sprite.MirrorU());
        const auto [tBottom, tTop] = tiles(sprite.YTiles(), sprite.MirrorV());
        // Corners counter-clockwise from the bottom left, each as s, t, x, y, the order
        // DrawHUDQuad reads.
        const float quad[4][4] = {
            {sLeft, tBottom, -hw, -hh}, {sRight, tBottom, hw, -hh}, {sRight, tTop, hw, hh}, {sLeft, tTop, -hw, hh}};
        std::copy(&quad[0][0], &quad[0][0] + 16, &draw.Quad[0][0]);
        Draws.push_back(std::move(draw));
    }

    // Copies the glyph quads the font built when the viewer drew the text; a batch holding other
    // text is reported, yet its draw is still added.
    void AddText(TGLHUDText& text)
    {
        TGLCustomBitmapFont* font = text.BitmapFont();
        // Without a font or without text nothing is drawn and nothing reported.
        if (!font || text.Text().empty()) return;
        const TGLBitmapTextBatch& batch = text.GlyphQuads();
        if (batch.Text != text.Text()) Miss("a text not drawn in the viewer's frame");
        TDraw draw;
        draw.Kind = TDrawKind::Text;
        draw.Hud = true;
        const TVector4f& position = text.Position()->AsVector();
        const TVector4f& scale = text.Scale()->AsVector();
        draw.ModelView = HUDPixelMatrix(static_cast<float>(Width), static_cast<float>(Height), position.X, position.Y,
                                        position.Z, text.Rotation(), scale.X, scale.Y);
        draw.Corners = batch.Corners;
        for (const TGLBitmapTextBatch::TRun& run : batch.Runs)
            draw.Runs.emplace_back(font->TextureName(run.Texture), run.First, run.Count);
        draw.Color = text.ModulateColor()->Color();
        Draws.push_back(std::move(draw));
    }

    // The fans of the fire's particles as it drew them after its object, each about its particle turned to the
    // camera, the farthest first.
    void AddFire(TGLBaseSceneObject& object, const TGLBFireFX& fire)
    {
        const TGLFireFXManager* manager = fire.Manager();
        // A single live particle is not drawn.
        if (!manager || manager->ParticleCount() <= 1) return;
        const size_t count = static_cast<size_t>(manager->ParticleCount());
        // The fans must match the current particle count: with 10 particles there must be 10 fans'
        // worth of vertices, else the fire is reported and skipped.
        if (fire.DrawnFans().size() != count * TGLBFireFX::cFanVertices) {
            Miss("a fire not drawn in the viewer's frame");
            return;
        }
        TDraw draw;
        draw.Kind = TDrawKind::Fire;
        // With a reference set, the fans are placed by the view alone; otherwise by the object's
        // matrix and the view.
        if (manager->Reference())
            draw.ModelView = View;
        else
            MatrixProduct(object.AbsoluteMatrix(), View, draw.ModelView);
        draw.DepthWrite = !manager->NoZWrite();
        draw.Fans = fire.DrawnFans();
        for (size_t i = 0; i < count; ++i) draw.Firsts.push_back(static_cast<GLint>(i * TGLBFireFX::cFanVertices));
        draw.Counts.assign(count, TGLBFireFX::cFanVertices);
        Draws.push_back(std::move(draw));
    }

    // What the object draws of itself; false when the plain frame cannot draw it.
    bool AddSelf(TGLBaseSceneObject& object)
    {
        // Axes and objects drawn regardless of the depth buffer are reported, as is any object
        // carrying an effect other than a fire.
        if (object.ShowAxes() || object.ObjectStyle().Contains(osIgnoreDepthBuffer)) return false;
        for (int32_t i = 0; object.EffectsAssigned() && i < object.Effects()->Count(); ++i)
            if (!dynamic_cast<TGLBFireFX*>(object.Effects()->Items(i))) return false;
        // Lights, cameras and the scene's root draw nothing of themselves, so no draw is added,
        // yet they count as handled.
        if (dynamic_cast<TGLLightSource*>(&object) || dynamic_cast<TGLCamera*>(&object) ||
            &object == static_cast<TVAVodad*>(Rci.scene)->Objects())
            return true;
        // A dummy cube that is visible at run time, amalgamated or given a visibility handler is
        // reported; otherwise it draws nothing.
        if (auto* cube = dynamic_cast<TGLDummyCube*>(&object))
            return !cube->VisibleAtRunTime() && !cube->Amalgamate() && !cube->OnVisibilityDetermination;
        // An active shadow volume is reported; an inactive or switched-off one draws nothing.
        if (auto* volume = dynamic_cast<TGLShadowVolume*>(&object))
            return !volume->Active() || volume->Mode() == svmOff;
        // A post-shader holder with shaders is reported; one without draws nothing.
        if (auto* holder = dynamic_cast<TGLPostShaderHolder*>(&object)) return holder->Shaders()->Count() == 0;
        if (auto* mesh = dynamic_cast<TGLFreeForm*>(&object)) {
            // Meshes with their own materials, inverted normals or a light map are reported.
            if (mesh->UseMeshMaterials() || mesh->NormalsOrientation() == mnoInvert || mesh->LightmapLibrary())
                return false;
            AddList(*mesh, SharedOrOwnList(*mesh));
            return true;
        }
        if (auto* hud = dynamic_cast<TGLHUDSprite*>(&object)) {
            AddHUDSprite(*hud);
            return true;
        }
        if (auto* sprite = dynamic_cast<TGLSprite*>(&object)) {
            // A sprite always compiles a fresh list, never a shared one, at its alpha.
            AddList(*sprite, CompileList(*sprite), sprite->AlphaChannel());
            return true;
        }
        // Exact type tests: a subclass of these classes falls through and is reported.
        if (typeid(object) == typeid(TGLHUDText)) {
            AddText(static_cast<TGLHUDText&>(object));
            return true;
        }
        if (typeid(object) == typeid(TGLPlane) || typeid(object) == typeid(TGLSphere)) {
            auto& shape = static_cast<TGLCustomSceneObject&>(object);
            // A shape with direct drawing compiles its own list rather than using a shared one.
            AddList(shape, shape.ObjectStyle().Contains(osDirectDraw) ? CompileList(shape) : SharedOrOwnList(shape));
            return true;
        }
        // Any other class is reported by Add with its class name and name.
        return false;
    }

    // The object and what it holds, as the viewer drew them: culled by the frustum as the culling in force asks,
    // the children of each object in its sorting order.
    void Add(TGLBaseSceneObject& object, TGLVisibilityCulling culling, TGLObjectsSorting sorting)
    {
        bool self = true;
        bool children = object.Count() > 0;
        // Objects marked for no visibility culling are kept whatever the frustum says.
        const bool culled = !object.ObjectStyle().Contains(osNoVisibilityCulling);
        // Object-based culling tests the bounding sphere; the children are still visited and
        // tested one by one.
        if (culling == vcObjectBased) {
            self = !culled || !HmgSphereClippedByFrustum(object.BarycenterAbsolutePosition(), Rci.rcci.frustum,
                                                         object.BoundingSphereRadius());
        } else if (culling == vcHierarchical && culled) {
            const TAABB box = object.AxisAlignedBoundingBoxAbsoluteEx();
            self = !BoxClippedByFrustum(box.Min, box.Max, Rci.rcci.frustum);
            children = self && children;
        }
        // An object the frame cannot draw is reported by class and name, but its children are
        // still walked.
        if (self && !AddSelf(object)) Miss(object.ClassName() + " " + object.Name());
        if (children) AddChildren(object, culling, sorting);
        // Fires come after the object and its children, and only when the object itself passed
        // culling.
        for (int32_t i = 0; self && object.EffectsAssigned() && i < object.Effects()->Count(); ++i)
            if (auto* fire = dynamic_cast<TGLBFireFX*>(object.Effects()->Items(i))) AddFire(object, *fire);
    }

    void AddChildren(TGLBaseSceneObject& object, TGLVisibilityCulling culling, TGLObjectsSorting sorting)
    {
        // An explicit setting on the object overrides the inherited one for its children and
        // below.
        if (object.VisibilityCulling() != vcInherited) culling = object.VisibilityCulling();
        if (object.ObjectsSorting() != osInherited) sorting = object.ObjectsSorting();
        std::vector<std::pair<float, TGLBaseSceneObject*>> sorted;
        for (int32_t i = 0; i < object.Count(); ++i) {
            TGLBaseSceneObject& child = *object.Children(i);
            if (!child.Visible()) continue;
            // Unsorted children are added at once in their order; with osRenderBlendedLast only
            // blended children wait, so they follow every opaque sibling.
            if (object.Count() == 1 || sorting == osNone || (sorting == osRenderBlendedLast && !child.Blended())) {
                Add(child, culling, sorting);
                continue;
            }
            const float d2 = child.BarycenterSqrDistanceTo(Rci.cameraPosition);
            // Keys grow with distance except for nearest-first: squared distances 4 and 9 give
            // keys 5 and 10, drawn 10 then 5 (farthest first), or -5 and -10, drawn -5 then -10
            // (nearest first).
            sorted.emplace_back(sorting == osRenderNearestFirst ? -1 - d2 : d2 + 1, &child);
        }
        // Stable, and walked in reverse: children with equal keys come out in the reverse of their
        // order among the children.
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) Add(*it->second, culling, sorting);
    }

    // Sends the material's states, each only when it differs from what the frame last set.
    void Apply(TGLExtensionsAndEntryPoints& gl, const TPlainMaterial& m)
    {
        Switch(gl, Now.Lighting, GL_LIGHTING, m.Lighting);
        // Lit materials send shininess and the four front colours; unlit ones send the diffuse
        // colour as current colour.
        if (m.Lighting) {
            if (Now.Shininess.Change(m.Shininess)) gl.Materiali(GL_FRONT, GL_SHININESS, m.Shininess);
            const std::pair<TKnown<TVector4f>*, GLenum> colors[] = {
                {&Now.Emission, GL_EMISSION}, {&Now.Ambient, GL_AMBIENT}, {&Now.Diffuse, GL_DIFFUSE},
                {&Now.Specular, GL_SPECULAR}};
            const TVector4f* values[] = {&m.Emission, &m.Ambient, &m.Diffuse, &m.Specular};
            for (int k = 0; k < 4; ++k)
                if (colors[k].first->Change(*values[k])) gl.Materialfv(GL_FRONT, colors[k].second, values[k]->V);
        } else if (Now.Color.Change(m.Diffuse)) {
            gl.Color4fv(m.Diffuse.V);
        }
        Switch(gl, Now.Cull, GL_CULL_FACE, m.Cull);
        Switch(gl, Now.Blend, GL_BLEND, m.Blend);
        // The blend and alpha functions are sent only while their test is on; when off, the
        // recorded value stays as it was.
        if (m.Blend && Now.BlendFunc.Change({m.BlendSrc, m.BlendDst})) gl.BlendFunc(m.BlendSrc, m.BlendDst);
        Switch(gl, Now.AlphaTest, GL_ALPHA_TEST, m.AlphaTest);
        if (m.AlphaTest && Now.AlphaFunc.Change({m.AlphaFunc, m.AlphaRef})) gl.AlphaFunc(m.AlphaFunc, m.AlphaRef);
        // A texture of 0 turns texturing off and leaves the bound texture and its environment as
        // recorded.
        Switch(gl, Now.Texture2D, GL_TEXTURE_2D, m.Texture != 0);
        if (m.Texture) {
            if (Now.Texture.Change(m.Texture)) gl.BindTexture(GL_TEXTURE_2D, m.Texture);
            if (Now.TextureMode.Change(m.TextureMode))
                gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, m.TextureMode);
            if (Now.EnvColor.Change(m.EnvColor)) gl.TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, m.EnvColor.V);
        }
        Switch(gl, Now.DepthTest, GL_DEPTH_TEST, m.DepthTest);
        if (Now.DepthMask.Change(m.DepthWrite)) gl.DepthMask(m.DepthWrite);
        if (Now.DepthFunc.Change(m.DepthFunc)) gl.DepthFunc(m.DepthFunc);
    }

    void SetLights(TGLExtensionsAndEntryPoints& gl)
    {
        // 8 stays when the query writes nothing; every light is switched off first, so lights left
        // on by earlier drawing in the context do not shine.
        GLint most = 8;
        gl.GetIntegerv(GL_MAX_LIGHTS, &most);
        for (GLint i = 0; i < most; ++i) gl.Disable(GL_LIGHT0 + static_cast<GLenum>(i));
        for (const TPlainLight& light : Lights) {
            gl.Enable(light.Light);
            gl.Lightfv(light.Light, GL_AMBIENT, light.Ambient.V);
            gl.Lightfv(light.Light, GL_DIFFUSE, light.Diffuse.V);
            gl.Lightfv(light.Light, GL_SPECULAR, light.Specular.V);
            gl.Lightf(light.Light, GL_CONSTANT_ATTENUATION, light.Attenuation[0]);
            gl.Lightf(light.Light, GL_LINEAR_ATTENUATION, light.Attenuation[1]);
            gl.Lightf(light.Light, GL_QUADRATIC_ATTENUATION, light.Attenuation[2]);
            gl.Lightf(light.Light, GL_SPOT_EXPONENT, light.SpotExponent);
            gl.Lightf(light.Light, GL_SPOT_CUTOFF, light.SpotCutOff);
        }
    }

    // Head-up quads neither test nor write depth; the material applied before sets their colour,
    // blending and texture.
    void DrawHUDQuad(TGLExtensionsAndEntryPoints& gl, const TDraw& draw)
    {
        Switch(gl, Now.DepthTest, GL_DEPTH_TEST, false);
        if (Now.DepthMask.Change(false)) gl.DepthMask(GL_FALSE);
        gl.Begin_(GL_QUADS);
        gl.Normal3f(0, 1, 0);
        for (const float* corner : draw.Quad) {
            gl.TexCoord2f(corner[0], corner[1]);
            gl.Vertex2f(corner[2], corner[3]);
        }
        gl.End_();
    }

    // Fire is additive, unlit and untextured, tested with less-or-equal depth and written to depth
    // only when the draw allows.
    void DrawFire(TGLExtensionsAndEntryPoints& gl, const TDraw& draw)
    {
        Switch(gl, Now.Cull, GL_CULL_FACE, false);
        Switch(gl, Now.Texture2D, GL_TEXTURE_2D, false);
        Switch(gl, Now.Lighting, GL_LIGHTING, false);
        if (Now.BlendFunc.Change({GL_SRC_ALPHA, GL_ONE})) gl.BlendFunc(GL_SRC_ALPHA, GL_ONE);
        Switch(gl, Now.Blend, GL_BLEND, true);
        Switch(gl, Now.AlphaTest, GL_ALPHA_TEST, false);
        Switch(gl, Now.DepthTest, GL_DEPTH_TEST, true);
        if (Now.DepthFunc.Change(GL_LEQUAL)) gl.DepthFunc(GL_LEQUAL);
        if (Now.DepthMask.Change(draw.DepthWrite)) gl.DepthMask(draw.DepthWrite);
        // Both arrays read the same vertex records, stepping by the record's size.
        gl.ColorPointer(4, GL_FLOAT, sizeof(TFanVertex), draw.Fans[0].Color);
        gl.VertexPointer(3, GL_FLOAT, sizeof(TFanVertex), draw.Fans[0].Position);
        gl.EnableClientState(GL_COLOR_ARRAY);
        gl.EnableClientState(GL_VERTEX_ARRAY);
        // One fan per particle in a single call, with the offsets and counts AddFire stored.
        gl.MultiDrawArrays(GL_TRIANGLE_FAN, draw.Firsts.data(), draw.Counts.data(),
                           static_cast<GLsizei>(draw.Counts.size()));
        gl.DisableClientState(GL_VERTEX_ARRAY);
        gl.DisableClientState(GL_COLOR_ARRAY);
        // The colour array leaves the current colour undefined.
        Now.Color.Forget();
    }

    // Texts draw without depth test, blended over what is there, each run under its glyph texture
    // modulated by the text's colour.
    void DrawText(TGLExtensionsAndEntryPoints& gl, const TDraw& draw)
    {
        Switch(gl, Now.DepthTest, GL_DEPTH_TEST, false);
        Switch(gl, Now.Texture2D, GL_TEXTURE_2D, true);
        Switch(gl, Now.Lighting, GL_LIGHTING, false);
        Switch(gl, Now.Blend, GL_BLEND, true);
        if (Now.BlendFunc.Change({GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}))
            gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        if (Now.Color.Change(draw.Color)) gl.Color4fv(draw.Color.V);
        // Corners hold s, t, x, y, z, five floats each: texture coordinates start at the first
        // float, positions two floats in.
        constexpr GLsizei stride = 5 * sizeof(float);
        gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
        gl.TexCoordPointer(2, GL_FLOAT, stride, draw.Corners.data());
        gl.EnableClientState(GL_VERTEX_ARRAY);
        gl.VertexPointer(3, GL_FLOAT, stride, draw.Corners.data() + 2);
        for (const auto& [texture, first, count] : draw.Runs) {
            if (Now.Texture.Change(texture)) gl.BindTexture(GL_TEXTURE_2D, texture);
            if (Now.TextureMode.Change(GL_MODULATE)) gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            gl.DrawArrays(GL_QUADS, first, count);
        }
        gl.DisableClientState(GL_VERTEX_ARRAY);
        gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
        // As the font leaves them after a text.
        if (Now.Texture.Change(0)) gl.BindTexture(GL_TEXTURE_2D, 0);
        Switch(gl, Now.Texture2D, GL_TEXTURE_2D, false);
        Switch(gl, Now.DepthTest, GL_DEPTH_TEST, true);
    }
};

// Without a scene the frame stays empty, a cleared frame when a context was found; without a
// context Render does nothing.
TPlainFrame::TPlainFrame(TGLMemoryViewer& viewer) : FData(std::make_unique<TData>())
{
    TData& d = *FData;
    TVAVodadBuffer& buffer = *viewer.Buffer();
    TGLCamera* camera = viewer.Camera();
    auto* scene = camera ? dynamic_cast<TVAVodad*>(camera->Scene()) : nullptr;
    d.Context = buffer.RenderingContext();
    if (!scene || !d.Context) {
        d.Miss("a viewer that has drawn its camera's scene");
        return;
    }
    d.Width = buffer.Width();
    d.Height = buffer.Height();
    d.Swap = !buffer.ContextOptions().Contains(roNoSwapBuffers);
    d.ClearColor = WinColorToVector(buffer.BackgroundColor(), buffer.BackgroundAlpha());
    d.Ambient = buffer.AmbientColor()->Color();
    d.TwoSide = buffer.ContextOptions().Contains(roTwoSideLighting);
    d.ClearStencil = buffer.ContextOptions().Contains(roStencilBuffer);
    d.Flat = buffer.ShadeModel() == smFlat;
    d.DepthTest = buffer.DepthTest();
    d.FaceCulling = buffer.FaceCulling();
    d.Lighting = buffer.Lighting();
    if (buffer.FogEnable()) d.Miss("fog");
    // Only an identity base projection is reproduced.
    if (!MatrixIdentical(buffer.BaseProjectionMatrix(), IdentityHmgMatrix)) d.Miss("a base projection");

    // Active while the pipeline is read and lists are compiled, deactivated at the end.
    d.Context->Activate();
    // The camera's matrices as the viewer's frame left them.
    TGLTransformation& pipeline = *d.Context->PipelineTransformation();
    d.Projection = pipeline.ProjectionMatrix();
    d.View = pipeline.ViewMatrix();

    TGLRenderContextInfo& rci = d.Rci;
    rci.scene = scene;
    rci.buffer = &buffer;
    rci.cameraPosition = camera->AbsolutePosition();
    HmgNormalize(camera->LastDirection(), rci.cameraDirection);
    rci.viewPortSize = TGLSize{d.Width, d.Height};
    rci.renderDPI = 96;
    rci.drawState = dsRendering;
    rci.GLStates = d.Context->GLStates();
    rci.PipelineTransformation = &pipeline;
    rci.rcci.frustum = pipeline.Frustum();
    // The far clipping distance is the near plane plus the camera's depth of view.
    rci.rcci.farClippingDistance = camera->NearPlane() + camera->DepthOfView();
    rci.bufferFaceCull = d.FaceCulling;
    rci.bufferLighting = d.Lighting;
    rci.bufferDepthTest = d.DepthTest;
    rci.currentMaterialLevel = mlAuto;
    rci.primitiveMask = cAllMeshPrimitives;

    // Only shining sources are kept; an empty slot in the list is skipped.
    for (int32_t i = 0; i < scene->Lights()->Count(); ++i) {
        auto* source = static_cast<TGLLightSource*>(scene->Lights()->Get(i));
        if (!source || !source->Shining()) continue;
        TPlainLight light;
        light.Light = GL_LIGHT0 + source->LightID();
        // Spot and omni lights stand at their position in their parent's frame, or the world's
        // without a parent; other styles shine along their spot direction in their own frame.
        const bool positional = source->LightStyle() == lsSpot || source->LightStyle() == lsOmni;
        if (positional) {
            MatrixProduct(source->Parent() ? source->Parent()->AbsoluteMatrix() : IdentityHmgMatrix, d.View,
                          light.ModelView);
            light.Position = source->Position()->AsVector();
            light.Position.W = 1;
        } else {
            MatrixProduct(source->AbsoluteMatrix(), d.View, light.ModelView);
            light.Position = source->SpotDirection()->AsVector();
            light.Position.W = 0;
        }
        light.Spot = (source->LightStyle() == lsSpot || source->LightStyle() == lsParallelSpot) &&
                     source->SpotCutOff() != 180;
        light.SpotDirection = source->SpotDirection()->AsVector();
        light.Ambient = source->Ambient()->Color();
        light.Diffuse = source->Diffuse()->Color();
        light.Specular = source->Specular()->Color();
        light.Attenuation[0] = source->ConstAttenuation();
        light.Attenuation[1] = source->LinearAttenuation();
        light.Attenuation[2] = source->QuadraticAttenuation();
        light.SpotExponent = source->SpotExponent();
        light.SpotCutOff = source->SpotCutOff();
        d.Lights.push_back(light);
    }

    // Walked from the root with the scene's culling and sorting, in the order the viewer drew.
    d.Add(*scene->Objects(), scene->VisibilityCulling(), scene->ObjectsSorting());
    d.Context->Deactivate();
}

// The lists are names in the viewer's context, so they are freed with it active; nothing is done
// when no context was found or no list compiled.
TPlainFrame::~TPlainFrame()
{
    TData& d = *FData;
    if (!d.Context || d.Lists.empty()) return;
    d.Context->Activate();
    for (const GLuint list : d.Lists) GetCurrentGL()->DeleteLists(list, 1);
    d.Context->Deactivate();
}

const std::string& TPlainFrame::Missing() const
{
    return FData->Missing;
}

int32_t TPlainFrame::Draws() const
{
    return static_cast<int32_t>(FData->Draws.size());
}

// Replays the recorded frame: fixed settings first, then the clear, the projection, the light
// positions and each draw in order.
void TPlainFrame::Render()
{
    TData& d = *FData;
    if (!d.Context) return;
    d.Context->Activate();
    TGLExtensionsAndEntryPoints& gl = *GetCurrentGL();
    if (!d.LightsSet) {
        d.SetLights(gl);
        d.LightsSet = true;
    }
    gl.Viewport(0, 0, d.Width, d.Height);
    gl.LightModelfv(GL_LIGHT_MODEL_AMBIENT, d.Ambient.V);
    gl.LightModeli(GL_LIGHT_MODEL_TWO_SIDE, d.TwoSide ? 1 : 0);
    gl.ShadeModel(d.Flat ? GL_FLAT : GL_SMOOTH);
    gl.Enable(GL_NORMALIZE);
    gl.Disable(GL_FOG);
    gl.Disable(GL_COLOR_MATERIAL);
    gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.ClientActiveTexture(GL_TEXTURE0);
    gl.ClearColor(d.ClearColor.X, d.ClearColor.Y, d.ClearColor.Z, d.ClearColor.W);
    // Whatever drew in the context before, the frame knows only what it sets.
    d.Now = TStateRecord();
    // Clearing writes depth only while the mask is on, so the mask is forced on and recorded as
    // known before the clear.
    d.Now.DepthMask.Change(true);
    gl.DepthMask(GL_TRUE);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | (d.ClearStencil ? GL_STENCIL_BUFFER_BIT : 0));
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadMatrixf(d.Projection.V[0].V);
    gl.MatrixMode(GL_MODELVIEW);
    // Each light loads its own model-view matrix before its position, which OpenGL transforms by
    // the matrix current at that call.
    for (const TPlainLight& light : d.Lights) {
        gl.LoadMatrixf(light.ModelView.V[0].V);
        gl.Lightfv(light.Light, GL_POSITION, light.Position.V);
        if (light.Spot) gl.Lightfv(light.Light, GL_SPOT_DIRECTION, light.SpotDirection.V);
    }

    bool hud = false;
    for (const TDraw& draw : d.Draws) {
        // The projection changes only where scene draws and head-up draws meet: identity for
        // head-up, the camera's for the rest.
        if (draw.Hud != hud) {
            gl.MatrixMode(GL_PROJECTION);
            if (draw.Hud)
                gl.LoadIdentity();
            else
                gl.LoadMatrixf(d.Projection.V[0].V);
            gl.MatrixMode(GL_MODELVIEW);
            hud = draw.Hud;
        }
        gl.LoadMatrixf(draw.ModelView.V[0].V);
        switch (draw.Kind) {
        case TDrawKind::List:
            d.Apply(gl, d.Materials[static_cast<size_t>(draw.Material)]);
            gl.CallList(draw.List);
            break;
        case TDrawKind::HUDQuad:
            d.Apply(gl, d.Materials[static_cast<size_t>(draw.Material)]);
            d.DrawHUDQuad(gl, draw);
            break;
        case TDrawKind::Text: d.DrawText(gl, draw); break;
        case TDrawKind::Fire: d.DrawFire(gl, draw); break;
        }
    }
    if (d.Swap) d.Context->SwapBuffers();
    d.Context->Deactivate();
}

// Pictures into materials by the game's naming convention, and the start-up catalogue that loads them.
#include "UGH_main.h"

#include "GLHUDObjects.h"
#include "GLMaterial.h"
#include "GLObjects.h"
#include "GLTexCombineShader.h"
#include "GLTexture.h"
#include "UGH_data.h"
#include "UGH_log.h"

#include <algorithm>
#include <array>
#include <cstddef>

// The list starts with one empty name, so the start-up summary reports matnames.size() - 1
// materials and GLPlane1 is first given the empty name.
TDynArray<std::string> matnames{std::string()};
// Holds the name of the last material FastAddMaterial created.
std::string lastmat;
// While this is true, preparemat returns at once and cleartexlist keeps texlist, since every
// sprite was already loaded by preparematerials.
const bool preloadsprites = true;
TBoundedTable<TBoundedArray<TBoundedArray<int32_t, 0, 4>, 0, 1000>, 0, 1> armorlayers;
// loadscrcount ends as the number of load screens found one after another from 0; all three counts
// appear in the start-up summary line.
int32_t loadscrcount = 0, cardcount = 0, itemcount = 0;

namespace {

const std::string cTextures = "\\textures\\";

// A picture's path below "\textures\" as a game path.
std::string TexturePath(const std::string& fn)
{
    return GamePath(cTextures + fn);
}

// A name and its extension: only a dot four characters from the end starts one, so "a.b" or "name" have none.
struct TSplitName {
    std::string base, extension;
};
TSplitName SplitExtension(const std::string& fn)
{
    const std::size_t length = fn.size();
    // "wall.tga" gives "wall" and ".tga"; "pic.jpeg" has its dot five from the end, so the whole
    // name is the base and the extension is empty.
    if (length >= 4 && fn[length - 4] == '.') return {fn.substr(0, length - 4), fn.substr(length - 4)};
    return {fn, std::string()};
}

// Reads the picture into the texture when it exists; what went wrong, naming the file, or empty.
std::string LoadPicture(TGLTexture& texture, const std::string& fn, bool exists)
{
    if (!exists) return cTextures + fn + " is missing";
    try {
        // A read error arrives as an Exception and becomes the message, so callers test success by
        // an empty result.
        texture.Image()->LoadFromFile(TexturePath(fn));
        return std::string();
    } catch (const Exception& e) {
        return cTextures + fn + " cannot be read: " + e.Message();
    }
}

// What a material and its light map share: transparency blending, the default image alpha, emission grey
// emit, the texture mode (0 modulate, 1 replace, 2 blend, 3 decal; another keeps the texture's own) and, for
// the poor-quality folder, nearest filtering.
void SetUpPictureMaterial(TGLLibMaterial& libMaterial, int32_t mode, double emit, bool nearest)
{
    static constexpr std::array<TGLTextureMode, 4> cModes = {tmModulate, tmReplace, tmBlend, tmDecal};
    TGLMaterial& material = *libMaterial.Material();
    TGLTexture& texture = *material.Texture();
    texture.SetDisabled(false);
    material.SetBlendingMode(bmTransparency);
    texture.SetImageAlpha(tiaDefault);
    // A mode outside 0 to 3 leaves the texture mode as it was.
    if (mode >= 0 && mode < static_cast<int32_t>(cModes.size())) texture.SetTextureMode(cModes[mode]);
    TGLColor& emission = *material.FrontProperties()->Emission();
    const float grey = static_cast<float>(emit);
    // Emission takes emit on all three channels (1.0 full white, 0.0 black) but keeps its own
    // alpha.
    emission.SetColor(grey, grey, grey, emission.Alpha());
    if (nearest) {
        texture.SetMinFilter(miNearest);
        texture.SetMagFilter(maNearest);
    }
}

void LogWhenEmpty(std::size_t loaded, const std::string& what)
{
    if (loaded == 0) GameLog("Start-up catalogue: " + what + " loaded nothing");
}

// The non-blank lines of a list file; a missing file raises EGameDataError naming it.
std::vector<std::string> ListLines(const std::string& fileName)
{
    TLineBuffer lines;
    lines.LoadFromFile(fileName);
    std::vector<std::string> result;
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string_view line = lines.Line(i);
        // Lines holding only spaces or tabs are dropped; kept lines keep their surrounding
        // whitespace.
        if (line.find_first_not_of(" \t") != std::string_view::npos) result.emplace_back(line);
    }
    return result;
}

bool WallSetExists(int32_t set)
{
    // A set counts as present when its tex_0 exists as either .tga or .dds under qualitydir.
    return TextureOrDDSExists(qualitydir + "\\" + IntToStr(set) + "\\tex_0");
}

// The full-screen glow of a teleport, made anew under dcuimiddle: see-through, its picture modulated by a white
// emission, and a diffuse alpha of 0 that the frame routine raises while the glow shows.
void RecreateTeleportGlow(TForm1& form)
{
    // The old glow is freed first, so a second start-up does not leave two glows under dcuimiddle.
    if (form.teleport_glow) FreeAndNil(form.teleport_glow);
    TGLHUDSprite* const glow = TGLBaseSceneObject::CreateAsChild<TGLHUDSprite>(form.dcuimiddle);
    form.teleport_glow = glow;
    glow->SetName("teleport_glow");
    TGLMaterial& material = *glow->Material();
    material.SetMaterialLibrary(form.matlib);
    material.SetBlendingMode(bmTransparency);
    const std::string fn = qualitydir + "\\port_glow.tga";
    // A missing or unreadable picture is only logged; the glow is still built and shown.
    const std::string failure = LoadPicture(*material.Texture(), fn, TextureExists(fn));
    if (!failure.empty()) GameLog("The teleport glow has no picture: " + failure);
    material.Texture()->SetDisabled(false);
    material.Texture()->SetTextureMode(tmModulate);
    material.FrontProperties()->Emission()->SetColor(1, 1, 1, 1);
    // With alpha 0 the sprite is visible yet draws nothing until the diffuse alpha is raised.
    material.FrontProperties()->Diffuse()->SetAlpha(0);
    glow->SetVisible(true);
}

} // namespace

bool TextureExists(const std::string& fn)
{
    return DataFileExists(TexturePath(fn));
}

bool TextureOrDDSExists(const std::string& base)
{
    return TextureExists(base + ".tga") || TextureExists(base + ".dds");
}

bool PaintsOpaque(TGLMaterial& material)
{
    // Without a library material, or with a shader or second texture, the result cannot be judged
    // here and is false.
    const TGLLibMaterial* lib = material.GetLibMaterial();
    if (!lib || lib->Shader() || !lib->Texture2Name().empty()) return false;
    TGLMaterial& own = *lib->Material();
    if (own.BlendingMode() == bmOpaque) return true;
    // Transparency blending counts as opaque only with a diffuse alpha of exactly 1; every other
    // blending mode gives false.
    if (own.BlendingMode() != bmTransparency || own.FrontProperties()->Diffuse()->Alpha() != 1) return false;
    TGLTexture& texture = *own.Texture();
    // A disabled texture leaves only the diffuse colour, already known to be fully opaque.
    if (texture.Disabled() || texture.ImageAlpha() == tiaOpaque) return true;
    if (texture.ImageAlpha() != tiaDefault) return false;
    TGLTextureImage* image = texture.Image();
    const TGLImage* pixels = image ? image->GetBitmap32() : nullptr;
    const TGLPixel32* data = pixels && !pixels->IsEmpty() ? pixels->Data() : nullptr;
    // With default image alpha every pixel is scanned and one alpha below 255 gives false; no
    // bitmap or an empty one also gives false.
    const bool opaque = data && std::all_of(data, data + static_cast<size_t>(pixels->Width()) * pixels->Height(),
                                            [](const TGLPixel32& p) { return p.a == 255; });
    // The bitmap taken by GetBitmap32 is given back whatever the scan found.
    if (pixels) image->ReleaseBitmap32();
    return opaque;
}

void SkipMipmapsWhenMagnified(TGLMaterial& material, int32_t width, int32_t height)
{
    TGLLibMaterial* lib = material.GetLibMaterial();
    if (!lib) return;
    TGLTexture& texture = *lib->Material()->Texture();
    const TGLTextureImage* image = texture.Image();
    // Only an image no wider than width and no taller than height is changed: a 64x64 image at
    // 128x128 loses its mipmap filtering, a 256x64 one keeps it.
    if (!image || image->Width() <= 0 || image->Width() > width || image->Height() <= 0 || image->Height() > height)
        return;
    // Each mipmap filter becomes its plain counterpart, nearest for the nearest variants and
    // linear for the linear ones; other filters stay.
    switch (texture.MinFilter()) {
    case miNearestMipmapNearest:
    case miNearestMipmapLinear:
        texture.SetMinFilter(miNearest);
        break;
    case miLinearMipmapNearest:
    case miLinearMipmapLinear:
        texture.SetMinFilter(miLinear);
        break;
    default:
        break;
    }
}

std::string CatalogueStatus(int32_t stageText)
{
    // The stage text is prefixed by strarr[149], so stage 150 shows strarr[149] + ": " +
    // strarr[150].
    return strarr[149] + ": " + strarr[stageText];
}

int32_t FirstMissingId(int32_t first, int32_t limit, const std::function<bool(int32_t)>& exists,
                       const std::string& what)
{
    int32_t id = first;
    while (id < limit && exists(id)) ++id;
    // With first 0, limit 3 and ids 0 to 4 present, id stops at 3 and exists(3) is true, so the
    // cut is logged and 3 is returned; with only 0 and 1 present, 2 is returned silently.
    if (id == limit && exists(id))
        GameLog(what + " from " + IntToStr(limit) + " on are left out: the game holds " + IntToStr(limit));
    return id;
}

std::string SpriteListField(std::string_view text, int32_t ps)
{
    // Fields 1 to 3 fall back to these texts when they do not read as an integer, so StrToInt on
    // them cannot fail.
    static constexpr std::array<const char*, 4> cDefaults = {"", "-1", "10", "15"};
    std::string_view field;
    if (ps >= 0) {
        std::size_t start = 0;
        // Skips ps commas; when the text has fewer, start becomes npos and the field stays empty.
        for (int32_t i = 0; i < ps && start != std::string_view::npos; ++i) {
            const std::size_t comma = text.find(',', start);
            start = comma == std::string_view::npos ? comma : comma + 1;
        }
        // The field runs to the next comma or to the end of the text.
        if (start != std::string_view::npos) field = text.substr(start, text.find(',', start) - start);
    }
    int32_t value = 0;
    // "grass,2,x" gives "10" for field 2 because "x" is no integer, and "15" for field 3 because
    // there is no third comma; a negative ps gives an empty text.
    if (ps >= 1 && ps <= 3 && !TryStrToInt(field, value)) return cDefaults[ps];
    return std::string(field);
}

TDynArray<spritelistitem> ReadSpriteList(const std::string& fileName)
{
    TDynArray<spritelistitem> list;
    for (const std::string& line : ListLines(fileName))
        if (std::optional<spritelistitem> item = ReadSpriteListLine(line)) list.push_back(std::move(*item));
    return list;
}

std::optional<spritelistitem> ReadSpriteListLine(std::string_view line)
{
    std::string name = SpriteListField(line, 0);
    // A line whose first field is empty, such as ",1,2,3", yields no item.
    if (name.empty() || line.find_first_not_of(" \t") == std::string_view::npos) return std::nullopt;
    return spritelistitem{std::move(name), StrToInt(SpriteListField(line, 1)), StrToInt(SpriteListField(line, 2)),
                          StrToInt(SpriteListField(line, 3))};
}

std::vector<std::string> ReadUIList(const std::string& fileName)
{
    return ListLines(fileName);
}

bool ReadWallSetInfo(const std::string& fileName, envr& set)
{
    // A missing file or one of fewer than two lines returns false and leaves set as it was.
    if (!DataFileExists(fileName)) return false;
    TLineBuffer lines;
    lines.LoadFromFile(fileName);
    if (lines.Count() < 2) return false;
    // The first line gives the set's text and the second its flag; the caller catches an
    // EGameDataError raised while reading.
    set = {lines.ReadTextLine(0), lines.ReadBoolLine(1)};
    return true;
}

void TForm1::FastAddMaterial(const std::string& fn, const std::string& mn, const std::string& qs, double emit,
                             int32_t mode, bool uselm, TGLMaterialLibrary*& ml)
{
    // A DDS picture of the same name wins over the one named.
    const TSplitName named = SplitExtension(fn);
    const bool dds = TextureExists(named.base + ".dds");
    const std::string extension = dds ? ".dds" : named.extension;
    const std::string picture = named.base + extension;
    // The light map sits beside the picture with "_2" before the chosen extension: "0\tex_3.tga"
    // pairs with "0\tex_3_2.tga", or with "0\tex_3_2.dds" when the DDS won.
    const std::string lightmap = named.base + "_2" + extension;
    const std::string empty = qs + "\\empty.tga";

    TGLInternalCompression compression = tcDefault;
    // Every picture takes the compression of "deflm" in matlib2 when that material exists,
    // otherwise tcDefault.
    if (const TGLLibMaterial* deflm = matlib2 ? matlib2->LibMaterialByName("deflm") : nullptr)
        compression = deflm->Material()->Texture()->Compression();
    const bool nearest = qs == "pq";

    // The material is added even when its picture is missing, so its name still resolves later.
    TGLLibMaterial* const libMaterial = ml->Materials()->Add();
    TGLTexture& texture = *libMaterial->Material()->Texture();
    const std::string failure = LoadPicture(texture, picture, dds || TextureExists(picture));
    const bool found = failure.empty();
    bool textured = found;
    if (!found) {
        GameLog(failure + "; \"" + mn + "\" shows " + cTextures + empty + " instead");
        const std::string emptyFailure = LoadPicture(texture, empty, TextureExists(empty));
        textured = emptyFailure.empty();
        // emptyreported makes the failure of the empty picture appear in the log only once, not
        // for every material that needs it.
        if (!textured && !emptyreported) {
            GameLog(emptyFailure + ": materials without their picture stay untextured");
            emptyreported = true;
        }
    }
    texture.SetCompression(compression);
    SetUpPictureMaterial(*libMaterial, mode, emit, nearest);
    // This must follow SetUpPictureMaterial, which enables the texture; otherwise a material with
    // no picture at all would be drawn textured.
    texture.SetDisabled(!textured);
    libMaterial->SetName(mn);
    lastmat = mn;

    // A light map is tried only when the picture itself loaded and uselm asks for one.
    if (found && uselm && TextureExists(lightmap)) {
        TGLLibMaterial* const light = ml->Materials()->Add();
        const std::string lightFailure = LoadPicture(*light->Material()->Texture(), lightmap, true);
        if (lightFailure.empty()) {
            SetUpPictureMaterial(*light, 0, 0, nearest);
            light->SetName(mn + "_2");
            // The main material now combines its picture with the light map through
            // GLTexCombineShader1.
            libMaterial->SetTexture2Name(light->Name());
            libMaterial->SetShader(GLTexCombineShader1);
        } else {
            GameLog(lightFailure + "; \"" + mn + "\" has no light map");
            // A light map that fails to read is freed, so no unnamed material stays in the
            // library.
            Free(light);
        }
    }
    // Every call records its name, fallback materials included.
    matnames.push_back(mn);
}

void TForm1::preparematerials()
{
    // A start-up does not change its data folder: each folder the catalogue asks about is listed once.
    const TDataFolderPass pass;

    ShowStatus(CatalogueStatus(150));
    for (TGLHUDSprite* icon : icons) icon->Material()->SetMaterialLibrary(matlib);
    element_icon->Material()->SetMaterialLibrary(matlib);
    titlecard->Material()->SetMaterialLibrary(matlib);

    preparehudpictures();
    prepareitemlistgrid();
    preparebodyparts();

    // Load screens, numbered from 0 while their pictures follow one another.
    for (loadscrcount = 0;; ++loadscrcount) {
        const std::string fn = qualitydir + "\\loadscr\\" + IntToStr(loadscrcount) + ".tga";
        if (!TextureExists(fn)) break;
        FastAddMaterial(fn, "loadscr_" + IntToStr(loadscrcount), qualitydir, 1.0, 0, false, matlib);
    }
    LogWhenEmpty(loadscrcount, "load screens (" + cTextures + qualitydir + "\\loadscr\\)");
    loadscr_f->Material()->SetLibMaterialName("---");

    loadstage = 4;
    ShowStatus(CatalogueStatus(152));
    envcount = GetSets();
    for (int32_t r = 0; r < envcount; ++r) {
        const std::string folder = qualitydir + "\\" + IntToStr(r) + "\\";
        // Each wall set always gets ten materials etex_r_0 to etex_r_9 with light maps; a missing
        // picture falls back to empty.tga.
        for (int32_t k = 0; k <= 9; ++k)
            FastAddMaterial(folder + "tex_" + IntToStr(k) + ".tga", "etex_" + IntToStr(r) + "_" + IntToStr(k),
                            qualitydir, 0.0, 0, true, matlib);
        try {
            envr set;
            // Without a readable arid.txt, envrlist[r] keeps whatever it held.
            if (ReadWallSetInfo(TexturePath(folder + "arid.txt"), set)) envrlist[r] = set;
        } catch (const EGameDataError& e) {
            GameLog(e.Message() + "; wall set " + IntToStr(r) + " keeps no name");
        }
    }
    LogWhenEmpty(envcount, "wall sets (" + cTextures + qualitydir + "\\0\\tex_0.tga)");

    loadstage = 5;
    ShowStatus(CatalogueStatus(153));
    // A missing sprite list raises EGameDataError, which nothing here catches.
    spritelist = ReadSpriteList(GamePath(cTextures + "spritelist.txt"));
    if (preloadsprites) {
        for (const spritelistitem& sprite : spritelist) {
            FastAddMaterial(qualitydir + "\\" + sprite.name + ".tga", sprite.name, qualitydir, 0.0, 0, true, matlib);
            // A sprite's picture is shown once, not tiled: repeated, the filtering of its edge (and of its smaller
            // mipmaps, far away) takes in the opposite edge, a thin dark line over a grass blade's clear top.
            matlib->LibMaterialByName(sprite.name)->Material()->Texture()->SetTextureWrap(twNone);
            // Recording each sprite in texlist lets checkitemintexlist find it later.
            addtotexlist(sprite.name);
        }
    }
    LogWhenEmpty(spritelist.size(), "the sprite list (" + cTextures + "spritelist.txt)");

    loadstage = 6;
    ShowStatus(CatalogueStatus(154));
    const std::vector<std::string> uinames = ReadUIList(GamePath(cTextures + "uilist.txt"));
    for (const std::string& name : uinames)
        FastAddMaterial(qualitydir + "\\" + name + ".tga", name, qualitydir, 1.0, 0, false, matlib);
    LogWhenEmpty(uinames.size(), "the interface pictures (" + cTextures + "uilist.txt)");
    RecreateTeleportGlow(*this);
    preparecontent();

    loadstage = 11;
    ShowStatus(CatalogueStatus(159));
    GLPlane1->SetVisible(true);
    GLPlane1->Material()->SetMaterialLibrary(matlib);
    // Every catalogued name is assigned in turn, so the plane ends on the last name in matnames.
    for (const std::string& name : matnames) GLPlane1->Material()->SetLibMaterialName(name);
    // One line that says what the adventure holds, for whoever wonders why something is not in the game.
    GameLog("Start-up catalogue: cards " + IntToStr(cardcount) + ", monsters " + IntToStr(monstercount - 1) +
            " (monstercount " + IntToStr(monstercount) + "), items " + IntToStr(itemcount) + ", wall sets " +
            IntToStr(envcount) + ", load screens " + IntToStr(loadscrcount) + ", materials " +
            IntToStr(static_cast<int32_t>(matnames.size()) - 1));
    LoadSounds();
}

void TForm1::preparemat(const std::string& mn)
{
    // While sprites are preloaded nothing happens here; otherwise a material is loaded only on its
    // first request.
    if (preloadsprites || checkitemintexlist(mn)) return;
    addtotexlist(mn);
    FastAddMaterial(qualitydir + "\\" + mn + ".tga", mn, qualitydir, 1.0, 0, true, matlib);
}

void TForm1::addtotexlist(const std::string& itm)
{
    texlist.push_back(itm);
}

bool TForm1::checkitemintexlist(const std::string& itm)
{
    return std::find(texlist.begin(), texlist.end(), itm) != texlist.end();
}

void TForm1::cleartexlist()
{
    // While sprites are preloaded texlist is kept, since preparemat no longer fills it.
    if (!preloadsprites) texlist.clear();
}

int32_t TForm1::GetSets()
{
    // envrlist holds the sets: one beyond it is left out.
    return FirstMissingId(0, envrlist.Length(), WallSetExists, "Wall sets (" + cTextures + qualitydir + "\\)");
}

std::string TForm1::getslitem(const std::string& text, int32_t /*id*/, int32_t ps)
{
    // The id argument is ignored; only text and ps choose the field.
    return SpriteListField(text, ps);
}

// OBJ model files and their MTL material files.
#include "GLFileOBJ.h"

#include "FileUtils.h"
#include "GLApplicationFileIO.h"
#include "GLMaterial.h"
#include "GLTexture.h"
#include "GLUtilities.h"
#include "GLVectorGeometry.h"
#include "OpenGLAdapter.h"
#include "Streams.h"
#include "XOpenGL.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The unit name every Assert here reports.
const char* const cUnit = "VAVodad\\Source\\FileFormats\\GLFileOBJ";

// The reader takes the stream in chunks of this many bytes.
constexpr int64_t cChunkSize = 10240;

// Every byte up to the space, control characters and line ends included; the unsigned cast keeps
// bytes of 0x80 and above, as in UTF-8 text, from counting as blank.
bool IsBlank(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

// The part of text before the first blank or tab (all of it when there is none); text keeps what follows it,
// without leading blanks.
std::string_view NextWord(std::string_view& text)
{
    const char* const first = text.data();
    const char* const end = first + text.size();
    const char* at = first;
    while (at < end && *at != ' ' && *at != '\t') ++at;
    // A word ends only at a blank or a tab, so a carriage return or other control character stays
    // inside it; empty text gives an empty word.
    const std::string_view word(first, static_cast<size_t>(at - first));
    while (at < end && IsBlank(*at)) ++at;
    // Every blank after the word is skipped: "v  1 2" gives "v" and leaves "1 2".
    text = std::string_view(at, static_cast<size_t>(end - at));
    return word;
}

// The number of a token: digits with "." as the decimal point, an optional sign in front and an optional
// exponent; false for anything else and for values beyond Single.
bool TokenToSingle(std::string_view token, float& value)
{
    // std::from_chars takes a leading minus but not a plus, so a plus is stepped over and a minus
    // left for it.
    const bool plus = token.starts_with('+');
    const size_t digits = plus || token.starts_with('-') ? 1 : 0;
    // A digit or the point comes first: the parser below also reads "inf", "nan" and a second sign.
    if (digits >= token.size() || (token[digits] != '.' && (token[digits] < '0' || token[digits] > '9')))
        return false;
    const char* const end = token.data() + token.size();
    const auto [stop, error] = std::from_chars(token.data() + (plus ? 1 : 0), end, value);
    // The whole token must be the number: "1.5x" and "1,5" fail.
    if (stop != end) return false;
    if (error == std::errc()) return true;
    // Out of range either way: too large fails, too small reads as what a Single keeps of it.
    double wide = 0;
    // On a range error std::from_chars leaves value untouched, so the token is read again as a
    // double: "1e39" is beyond the largest Single and fails, "1e-50" becomes 0.
    if (!TryStrToFloat(token, wide) || std::fabs(wide) > std::numeric_limits<float>::max()) return false;
    value = static_cast<float>(wide);
    return true;
}

// Reads a corner part from p up to the next "/", blank or tab, or the end, which p is left at: its integer (an
// optional sign and decimal digits within Integer), 0 for anything else, an empty part too, as StrToIntDef
// gives it.
int32_t ScanPart(const char*& p, const char* end)
{
    // A sign is consumed first; a part is a number only when a digit follows it, so "-" and an
    // empty part give 0.
    const bool negative = p < end && *p == '-';
    if (negative || (p < end && *p == '+')) ++p;
    bool valid = p < end && *p >= '0' && *p <= '9';
    int64_t value = 0;
    // The loop always runs on to the separator, even once the part is invalid, so p never stops
    // inside a part: "12a" gives 0 with p past the a.
    for (; p < end && *p != '/' && *p != ' ' && *p != '\t'; ++p) {
        const unsigned digit = static_cast<unsigned char>(*p) - unsigned('0');
        if (digit > 9) valid = false;
        if (!valid) continue;
        value = value * 10 + digit;
        // The limit is 2147483647 for a positive part and 2147483648 for a negative one, so
        // "-2147483648" is read and "2147483648" gives 0; past the limit the value stops growing
        // and cannot overflow.
        valid = value <= int64_t(std::numeric_limits<int32_t>::max()) + negative;
    }
    return valid ? static_cast<int32_t>(negative ? -value : value) : 0;
}

// Whether a command token is name, letter case aside (name upper case).
bool IsCommand(std::string_view token, std::string_view name)
{
    // Clearing bit 0x20 folds ASCII lower-case letters onto upper case, so "vt", "Vt" and "VT" all
    // match "VT".
    if (token.size() != name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if ((token[i] & ~0x20) != name[i]) return false;
    return true;
}

// A written index made 0-based: counted from 1, or back from the end of the list (-1 the last entry read so
// far); 0 or a part that is not a number gives -1, "missing".
int32_t ListIndex(int32_t written, int32_t count)
{
    // With count 5: written 3 gives 2, -1 gives 4 and -7 gives -2; a negative result other than -1
    // is caught by TFaceCheck::Note.
    if (written > 0) return written - 1;
    if (written < 0) return count + written;
    return -1;
}

// The three lists a face corner indexes, in the order of its parts.
enum TCornerPart { cpVertex, cpTexCoord, cpNormal };
// Indexed by TCornerPart for the message of CheckFaceIndices.
constexpr const char* cCornerPartNames[] = {"Vertex", "Texture coordinate", "Normal"};

// A missing list or an index outside it gives a zero vector, so every triangle corner still fills
// its slot.
TVector3f EntryOrZero(const TAffineVectorList* list, int32_t index)
{
    return list && index >= 0 && index < list->Count() ? list->List()[index] : TVector3f{};
}

// The corner item of a written face: v/t/n, 1-based, with an empty place for a missing part.
std::string CornerItem(int32_t vertex, int32_t texCoord, int32_t normal)
{
    // The vertex is always written: (4, -1, 2) gives "5//3" and (4, -1, -1) gives "5//".
    std::string item = IntToStr(vertex + 1) + "/";
    if (texCoord >= 0) item += IntToStr(texCoord + 1);
    item += "/";
    if (normal >= 0) item += IntToStr(normal + 1);
    return item;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// TOBJFGVertexNormalTexIndexList

TOBJFGVertexNormalTexIndexList::TOBJFGVertexNormalTexIndexList() = default;

TOBJFGVertexNormalTexIndexList::TOBJFGVertexNormalTexIndexList(TGLFaceGroups* AOwner)
    : TFGVertexNormalTexIndexList(AOwner)
{
}

TOBJFGVertexNormalTexIndexList::~TOBJFGVertexNormalTexIndexList() = default;

// Only this class's own fields are copied from a source of the same class; any other source goes
// to the base class.
void TOBJFGVertexNormalTexIndexList::Assign(TPersistent* Source)
{
    auto* source = dynamic_cast<TOBJFGVertexNormalTexIndexList*>(Source);
    if (!source) {
        TFGVertexNormalTexIndexList::Assign(Source);
        return;
    }
    FMode = source->FMode;
    FName = source->FName;
    FCurrentVertexCount = source->FCurrentVertexCount;
    FShowNormals = source->FShowNormals;
    // The polygon list is copied into one of this group's own, and a source without one leaves
    // this group without one, so mode and list still agree.
    if (source->FPolygonVertices) {
        FPolygonVertices = std::make_unique<TIntegerList>();
        FPolygonVertices->Assign(source->FPolygonVertices.get());
    } else {
        FPolygonVertices.reset();
    }
}

void TOBJFGVertexNormalTexIndexList::WriteToFiler(TVirtualWriter* writer)
{
    TFGVertexNormalTexIndexList::WriteToFiler(writer);
    writer->WriteInteger(0); // archive version
    writer->WriteInteger(FMode);
    writer->WriteString(FName);
    writer->WriteInteger(FCurrentVertexCount);
    writer->WriteBoolean(FShowNormals);
    // The polygon list follows only when there is one; ReadFromFiler expects it exactly in polygon
    // mode, which SetMode keeps in step with its presence.
    if (FPolygonVertices) FPolygonVertices->WriteToFiler(writer);
}

// This class's own fields change only after every value has been read and checked; a refusal
// throws EReadError naming the class.
void TOBJFGVertexNormalTexIndexList::ReadFromFiler(TVirtualReader* reader)
{
    TFGVertexNormalTexIndexList::ReadFromFiler(reader);
    const int32_t version = reader->ReadInteger();
    if (version != 0) RaiseUnknownArchiveVersion(version);
    const auto refuse = [this](const char* what) { throw EReadError(ClassName() + " : " + what); };
    const int32_t mode = reader->ReadInteger();
    if (mode != objfgmmPolygons && mode != objfgmmTriangleStrip) refuse("unknown mode");
    std::string name = reader->ReadString();
    const int32_t currentVertexCount = reader->ReadInteger();
    const bool showNormals = reader->ReadBoolean();
    std::unique_ptr<TIntegerList> polygonVertices;
    // Only a polygon group stores a polygon list, as WriteToFiler writes one just when it exists.
    if (mode == objfgmmPolygons) {
        polygonVertices = std::make_unique<TIntegerList>();
        polygonVertices->ReadFromFiler(reader);
    }
    // Drawing walks the polygons through the corners: every corner needs its normal entry, and the polygons
    // may not claim more corners than there are.
    const int32_t count = VertexIndices()->Count();
    if (currentVertexCount < 0 || NormalIndices()->Count() < count) refuse("index lists do not match");
    if (polygonVertices) {
        // Summed in 64 bits so large sizes cannot wrap: polygons of 3 and 4 corners over 6 corners
        // add to 7 and are refused.
        int64_t corners = 0;
        for (int32_t i = 0; i < polygonVertices->Count(); ++i) {
            const int32_t n = polygonVertices->List()[i];
            if (n < 0) refuse("negative polygon size");
            corners += n;
        }
        if (corners > count) refuse("polygons beyond the corners");
    }
    // Taken only whole, so that the mode and the polygon list always agree.
    FMode = static_cast<TOBJFGMode>(mode);
    FName = std::move(name);
    FCurrentVertexCount = currentVertexCount;
    FShowNormals = showNormals;
    FPolygonVertices = std::move(polygonVertices);
}

// Walks the triangles as corner positions, not vertex numbers. A strip gives (i, i+1, i+2) for
// even i and (i+2, i+1, i) for odd i, so all turn the same way; a polygon is fanned from its first
// corner, 5 corners at position 0 giving (0,1,2), (0,2,3), (0,3,4), and one of fewer than 3
// corners gives none.
template <class TTriangle> void TOBJFGVertexNormalTexIndexList::ForEachTriangle(TTriangle&& triangle) const
{
    const int32_t count = VertexIndices()->Count();
    if (FMode == objfgmmTriangleStrip) {
        for (int32_t i = 0; i + 2 < count; ++i)
            if (i % 2 == 0)
                triangle(i, i + 1, i + 2);
            else
                triangle(i + 2, i + 1, i);
        return;
    }
    int32_t first = 0;
    for (int32_t p = 0; p < FPolygonVertices->Count(); ++p) {
        const int32_t n = FPolygonVertices->List()[p];
        // The first polygon claiming more corners than are left ends the walk, dropping the later
        // ones too; TriangleCount, TriangleCorners and BuildList stop at the same place.
        if (n > count - first) return;
        for (int32_t k = 2; k < n; ++k) triangle(first, first + k - 1, first + k);
        first += n;
    }
}

// Draws in immediate mode: a strip as one GL_TRIANGLE_STRIP, each polygon as a GL_POLYGON, with
// normals, texture coordinates and, for polygons, per-vertex colours.
void TOBJFGVertexNormalTexIndexList::BuildList(TGLRenderContextInfo& /*mrci*/)
{
    const TIntegerList& vertexIndices = *VertexIndices();
    const TIntegerList& normalIndices = *NormalIndices();
    const TIntegerList& texCoordIndices = *TexCoordIndices();
    const int32_t count = vertexIndices.Count();
    Assert((texCoordIndices.Count() == 0 || texCoordIndices.Count() >= count) && normalIndices.Count() >= count,
           "Number of Vertices does not match number of Normals or Texture coordinates.", cUnit);
    TGLMeshObject* meshObject = MeshObject();
    if (!meshObject || count == 0) return;
    const TAffineVectorList& vertices = *meshObject->Vertices();
    // Corners naming no vertex (an archive can hold them) draw nothing.
    const auto [lowest, highest] = std::minmax_element(vertexIndices.List(), vertexIndices.List() + count);
    // One corner outside the vertex list skips the whole group.
    if (*lowest < 0 || *highest >= vertices.Count()) return;
    const TAffineVectorList& normals = *meshObject->Normals();
    const TAffineVectorList& texCoords = *meshObject->TexCoords();
    const bool useTexCoords = texCoordIndices.Count() > 0;
    // Colours are used only when there is one per vertex, so indexing them by vertex number stays
    // inside the list.
    const TVector4f* colors =
        meshObject->Colors()->Count() == vertices.Count() ? meshObject->Colors()->List() : nullptr;
    // A corner whose normal or texture coordinate is missing (-1) or out of range sends none, and
    // OpenGL goes on with the current one from the corner before.
    const auto normalAt = [&](int32_t i) -> const TVector3f* {
        const int32_t n = normalIndices.List()[i];
        return n >= 0 && n < normals.Count() ? &normals.List()[n] : nullptr;
    };
    const auto texCoordAt = [&](int32_t i) -> const TVector3f* {
        const int32_t t = useTexCoords ? texCoordIndices.List()[i] : -1;
        return t >= 0 && t < texCoords.Count() ? &texCoords.List()[t] : nullptr;
    };
    TGLExtensionsAndEntryPoints& gl = *GetCurrentGL();

    // Strip corners take their texture coordinate through the multitexture coordinator and get no
    // colour.
    if (FMode == objfgmmTriangleStrip) {
        gl.Begin_(GL_TRIANGLE_STRIP);
        for (int32_t i = 0; i < count; ++i) {
            if (const TVector3f* normal = normalAt(i)) gl.Normal3fv(normal->V);
            if (const TVector3f* texCoord = texCoordAt(i))
                GetCurrentMultitextureCoordinator()->TexCoord2fv(texCoord->V);
            gl.Vertex3fv(vertices.List()[vertexIndices.List()[i]].V);
        }
        gl.End_();
        return;
    }

    // Both units take the coordinates, unless the second one is kept for a lightmap.
    const bool bothUnits =
        useTexCoords && gl.ARB_multitexture && !GetCurrentMultitextureCoordinator()->SecondTextureUnitForbidden();
    int32_t first = 0;
    for (int32_t p = 0; p < FPolygonVertices->Count(); ++p) {
        const int32_t n = FPolygonVertices->List()[p];
        // As in ForEachTriangle, drawing stops at the first polygon running past the corners.
        if (n > count - first) return;
        gl.Begin_(GL_POLYGON);
        for (int32_t i = first; i < first + n; ++i) {
            const int32_t vertex = vertexIndices.List()[i];
            if (const TVector3f* normal = normalAt(i)) gl.Normal3fv(normal->V);
            if (colors) gl.Color4fv(colors[vertex].V);
            if (const TVector3f* texCoord = texCoordAt(i)) {
                if (bothUnits) {
                    gl.MultiTexCoord2fv(GL_TEXTURE0, texCoord->V);
                    gl.MultiTexCoord2fv(GL_TEXTURE1, texCoord->V);
                } else {
                    gl.TexCoord2fv(texCoord->V);
                }
            }
            gl.Vertex3fv(vertices.List()[vertex].V);
        }
        gl.End_();
        // Each corner with a normal also gets a line of 0.1 times its normal: vertex (1,0,0) with
        // normal (0,0,1) draws to (1,0,0.1).
        if (FShowNormals)
            for (int32_t i = first; i < first + n; ++i) {
                const TVector3f* normal = normalAt(i);
                if (!normal) continue;
                const TVector3f& vertex = vertices.List()[vertexIndices.List()[i]];
                TVector3f tip = vertex;
                AffineAddScaledInPlace(tip, *normal, 0.1f);
                gl.Begin_(GL_LINES);
                gl.Vertex3fv(vertex.V);
                gl.Vertex3fv(tip.V);
                gl.End_();
            }
        first += n;
    }
}

// Appends three entries per triangle in ForEachTriangle's order, taken from source through
// indices. Room for TriangleCount() * 3 is made first and filled through a pointer, which fits
// because both stop at the same overrunning polygon. An index list shorter than the corners, such
// as an empty texture coordinate list, gives zero vectors.
void TOBJFGVertexNormalTexIndexList::AddCorners(const TAffineVectorList* source, TAffineVectorList* destination,
                                                const TIntegerList& indices)
{
    if (!destination) return;
    const int32_t first = destination->Count();
    destination->AddNulls(TriangleCount() * 3);
    TVector3f* entry = destination->List() + first;
    const auto add = [&](int32_t position) {
        *entry++ = EntryOrZero(source, position < indices.Count() ? indices.List()[position] : -1);
    };
    ForEachTriangle([&](int32_t a, int32_t b, int32_t c) {
        add(a);
        add(b);
        add(c);
    });
}

// The three lists grow by the same count, so entry i of each belongs to the same triangle corner.
void TOBJFGVertexNormalTexIndexList::AddToTriangles(TAffineVectorList* aList, TAffineVectorList* aTexCoords,
                                                    TAffineVectorList* aNormals)
{
    TGLMeshObject* meshObject = MeshObject();
    if (!meshObject) return;
    AddCorners(meshObject->Vertices(), aList, *VertexIndices());
    AddCorners(meshObject->TexCoords(), aTexCoords, *TexCoordIndices());
    AddCorners(meshObject->Normals(), aNormals, *NormalIndices());
}

// Adds vertex numbers, not corner positions, three per triangle; always true.
bool TOBJFGVertexNormalTexIndexList::AddTriangleIndices(TIntegerList* aList)
{
    const int32_t* idx = VertexIndices()->List();
    aList->AdjustCapacityToAtLeast(aList->Count() + TriangleCount() * 3);
    ForEachTriangle([aList, idx](int32_t a, int32_t b, int32_t c) { aList->Add(idx[a], idx[b], idx[c]); });
    return true;
}

// tri counts triangles over all polygons, each adding max(n - 2, 0): with polygons of 4 and 3
// corners, tri 0 and 1 are (0,1,2) and (0,2,3), and tri 2 becomes tri 0 of the second polygon,
// corners 4, 5 and 6.
bool TOBJFGVertexNormalTexIndexList::TriangleCorners(int32_t tri, int32_t corners[3])
{
    const int32_t* idx = VertexIndices()->List();
    const int32_t count = VertexIndices()->Count();
    if (tri < 0) return false;
    if (FMode == objfgmmTriangleStrip) {
        // Strip triangles come in the strip's own order, without the turn ForEachTriangle gives
        // odd ones.
        if (tri > count - 3) return false;
        corners[0] = idx[tri], corners[1] = idx[tri + 1], corners[2] = idx[tri + 2];
        return true;
    }
    // The polygon holding the triangle.
    int32_t first = 0;
    for (int32_t p = 0; p < FPolygonVertices->Count(); ++p) {
        const int32_t n = FPolygonVertices->List()[p];
        if (n > count - first) return false;
        if (tri < n - 2) {
            corners[0] = idx[first], corners[1] = idx[first + tri + 1], corners[2] = idx[first + tri + 2];
            return true;
        }
        tri -= std::max(n - 2, 0);
        first += n;
    }
    return false;
}

int32_t TOBJFGVertexNormalTexIndexList::TriangleCount()
{
    const int32_t count = VertexIndices()->Count();
    // A strip of count corners holds count - 2 triangles, none below 3 corners.
    if (FMode == objfgmmTriangleStrip) return std::max(count - 2, 0);
    int32_t result = 0, first = 0;
    for (int32_t p = 0; p < FPolygonVertices->Count(); ++p) {
        const int32_t n = FPolygonVertices->List()[p];
        if (n > count - first) break;
        result += std::max(n - 2, 0);
        first += n;
    }
    return result;
}

// FCurrentVertexCount counts the corners since the last PolygonComplete.
void TOBJFGVertexNormalTexIndexList::Add(int32_t VertexIdx, int32_t NormalIdx, int32_t TexCoordIdx)
{
    TFGVertexNormalTexIndexList::Add(VertexIdx, NormalIdx, TexCoordIdx);
    ++FCurrentVertexCount;
}

void TOBJFGVertexNormalTexIndexList::PolygonComplete()
{
    Assert(FMode == objfgmmPolygons, "PolygonComplete may only be called for Facegroups with Mode=objfgmmPolygons.",
           cUnit);
    // The corners added since the last call become one polygon, and the count starts again at 0.
    FPolygonVertices->Add(FCurrentVertexCount);
    FCurrentVertexCount = 0;
}

// A polygon group always has a polygon list and a strip group has none; the mode may change only
// while the group has no corners.
void TOBJFGVertexNormalTexIndexList::SetMode(TOBJFGMode Value)
{
    if (Value == FMode) return;
    Assert(VertexIndices()->Count() == 0, "Decide on the mode before adding vertices.", cUnit);
    FMode = Value;
    if (FMode == objfgmmPolygons)
        FPolygonVertices = std::make_unique<TIntegerList>();
    else
        FPolygonVertices.reset();
}

// ---------------------------------------------------------------------------------------------------------
// TGLMTLFile

void TGLMTLFile::Prepare()
{
    // Backwards, so deleting a line moves none still to be visited.
    for (int i = Count() - 1; i >= 0; --i) {
        // Lines are upper-cased whole, values included, so map file names come out in upper case
        // too.
        std::string line = UpperCase(Trim(Get(i)));
        if (line.empty() || line[0] == '#' || line[0] == '$') {
            Delete(i);
            continue;
        }
        const size_t tab = line.find('\t');
        // Only the first tab becomes a blank: "KD\t0.5" becomes "KD 0.5", which the property
        // lookup needs.
        if (tab != std::string::npos) line[tab] = ' ';
        Put(i, line);
    }
}

// Finds the line that is exactly "NEWMTL " and the upper-cased name, then the first line before
// the next NEWMTL that starts with the property name and a blank, and returns what follows: "Kd"
// in "KD 0.5 0.5 0.5" gives "0.5 0.5 0.5". An unknown material or property gives an empty string.
std::string TGLMTLFile::MaterialStringProperty(const std::string& materialName,
                                               const std::string& propertyName) const
{
    const std::string section = "NEWMTL " + UpperCase(materialName);
    const std::string prefix = UpperCase(propertyName) + " ";
    int i = 0;
    while (i < Count() && Get(i) != section) ++i;
    for (++i; i < Count(); ++i) {
        const std::string line = Get(i);
        if (line.starts_with("NEWMTL ")) break;
        if (line.starts_with(prefix)) return line.substr(prefix.size());
    }
    return {};
}

TVector4f TGLMTLFile::MaterialVectorProperty(const std::string& materialName, const std::string& propertyName,
                                             const TVector4f& defaultValue) const
{
    TStringList items;
    // Up to four items of the value, each 0 when it is not a number; a value without items gives
    // defaultValue, and one with three items leaves W at 0.
    items.SetCommaText(MaterialStringProperty(materialName, propertyName));
    if (items.Count() == 0) return defaultValue;
    TVector4f result{};
    for (int i = 0; i < std::min(items.Count(), 4); ++i)
        result.V[i] = static_cast<float>(TextToFloatDef(items.Get(i), 0));
    return result;
}

// ---------------------------------------------------------------------------------------------------------
// TGLOBJVectorFile

// Face corners that named entries the file had not given yet when they were read, checked once it is all in.
struct TGLOBJVectorFile::TFaceCheck {
    // LineNo 0 marks an empty reference.
    struct TReference {
        int32_t LineNo = 0; // 0: none
        int32_t Written = 0;
        int32_t Index = 0;
    };
    // Per list, the references past its end at their time, each naming a higher entry than the one before it:
    // a lower one fails only where an earlier one fails too.
    std::array<std::vector<TReference>, 3> Ahead;
    // Per list, the first reference that names no entry whatever is read later.
    std::array<TReference, 3> Before;

    // A corner's part as written and made 0-based: a count back past the start, or a corner without a vertex,
    // can never name an entry.
    void Note(TCornerPart part, int32_t lineNo, int32_t written, int32_t index, int32_t count)
    {
        if (written < 0 ? index < 0 : written == 0 && part == cpVertex) {
            if (Before[part].LineNo == 0) Before[part] = {lineNo, written, index};
        } else if (index >= count && (Ahead[part].empty() || index > Ahead[part].back().Index)) {
            Ahead[part].push_back({lineNo, written, index});
        }
    }
};

TGLOBJVectorFile::TGLOBJVectorFile(TPersistent* AOwner) : TGLVectorFile(AOwner) {}

TGLOBJVectorFile::~TGLOBJVectorFile() = default;

// Every parse error carries the number of the line being read.
void TGLOBJVectorFile::Error(const std::string& message) const
{
    throw EGLOBJFileError(message, FLineNo);
}

// Reads the next chunk, never past the byte count taken at the start of the load; a negative read
// counts as none.
bool TGLOBJVectorFile::FillBuffer()
{
    FBufPos = 0;
    FBufLen = 0;
    if (FBytesLeft <= 0) return false;
    const int64_t read = FSourceStream->Read(FBuffer.get(), std::min(FBytesLeft, cChunkSize));
    FBufLen = static_cast<size_t>(std::max<int64_t>(read, 0));
    // A stream that ends early ends the file.
    FBytesLeft = FBufLen > 0 ? FBytesLeft - read : 0;
    return FBufLen > 0;
}

// Returns the next line without its end. The view points into the buffer when the line lies within
// one chunk, otherwise into FLine, and holds only until the next call. At the end of the stream
// FEof is set and what was gathered is returned, so a last line without a line end is still read.
std::string_view TGLOBJVectorFile::ReadLine()
{
    FLine.clear();
    ++FLineNo;
    for (;;) {
        if (FBufPos >= FBufLen && !FillBuffer()) {
            FEof = true;
            return FLine;
        }
        const char* data = FBuffer.get();
        // One more CR or LF directly after a line end belongs to it: CR LF, LF CR, CR CR and LF LF each end one
        // line, so an empty line between two LFs is not counted.
        if (FLineEnd) {
            // FLineEnd keeps the previous line's end character across calls and chunk edges, so
            // the extra CR or LF may be swallowed at the start of the next chunk; at most one is
            // swallowed.
            const char next = data[FBufPos];
            if (next == '\r' || next == '\n') ++FBufPos;
            FLineEnd = 0;
            continue;
        }
        // The first LF, or a CR before it.
        const char* lf = static_cast<const char*>(std::memchr(data + FBufPos, '\n', FBufLen - FBufPos));
        const size_t lfAt = lf ? static_cast<size_t>(lf - data) : FBufLen;
        const char* cr = static_cast<const char*>(std::memchr(data + FBufPos, '\r', lfAt - FBufPos));
        const size_t end = cr ? static_cast<size_t>(cr - data) : lfAt;
        const std::string_view part(data + FBufPos, end - FBufPos);
        FBufPos = end;
        if (end == FBufLen) {
            FLine += part; // the line goes on in the next chunk
            continue;
        }
        FLineEnd = data[end];
        ++FBufPos;
        // A line found whole in one chunk is returned in place, without a copy.
        if (FLine.empty()) return part;
        FLine += part;
        return FLine;
    }
}

// Fills at most maxCount values from the blank-separated tokens; fewer tokens leave the rest of
// result as the caller set it and more are ignored, so "vt 0.5" gives (0.5, 0).
void TGLOBJVectorFile::ReadVector(std::string_view values, int32_t maxCount, float* result)
{
    for (int32_t i = 0; i < maxCount && !values.empty(); ++i) {
        const std::string_view token = NextWord(values);
        if (!TokenToSingle(token, result[i])) Error(Format("'%s' is not a valid floating-point constant.", {token}));
    }
}

void TGLOBJVectorFile::ReadCorners(std::string_view corners)
{
    // The list sizes at this line: a relative index counts back from the entries read so far, not
    // from the file's totals.
    const int32_t counts[] = {FMeshObject->Vertices()->Count(), FMeshObject->TexCoords()->Count(),
                              FMeshObject->Normals()->Count()};
    // Corners are separated by blanks, their parts by "/"; the first three parts count.
    const char* p = corners.data();
    const char* const end = p + corners.size();
    while (p < end) {
        // Parts not written stay 0, which ListIndex turns into -1.
        int32_t written[3] = {0, 0, 0};
        for (int part = 0;; ++part) {
            const int32_t value = ScanPart(p, end);
            // Parts past the third are scanned but dropped: "3/4/5/6" is vertex 3, texture
            // coordinate 4, normal 5.
            if (part < 3) written[part] = value;
            if (p == end || *p != '/') break;
            // Control characters after a "/" belong to no part.
            for (++p; p < end && IsBlank(*p) && *p != ' ' && *p != '\t';) ++p;
        }
        while (p < end && IsBlank(*p)) ++p;
        int32_t index[3];
        for (const TCornerPart part : {cpVertex, cpTexCoord, cpNormal}) {
            index[part] = ListIndex(written[part], counts[part]);
            FFaceCheck->Note(part, FLineNo, written[part], index[part], counts[part]);
        }
        // With 4 normals read, "2//-1" adds vertex 1, normal 3 and no texture coordinate; Add
        // takes the normal before the texture coordinate.
        FCurrentFaceGroup->Add(index[cpVertex], index[cpNormal], index[cpTexCoord]);
    }
}

// Groups are looked up by upper-cased name, but an existing one is taken only when its name and
// material are exactly the same and it has no face yet; otherwise a new group is made and takes
// over the name in the map. So "g a" twice in a row reuses one group, while "g a" after faces of a
// starts another group called a.
void TGLOBJVectorFile::SetCurrentFaceGroup(const std::string& aName, const std::string& aMaterial)
{
    const std::string key = UpperCase(aName);
    const auto found = FGroupsByName.find(key);
    if (found != FGroupsByName.end()) {
        TOBJFGVertexNormalTexIndexList* group = found->second;
        if (group->Name() == aName && group->MaterialName() == aMaterial &&
            group->PolygonVertices()->Count() == 0) {
            FCurrentFaceGroup = group;
            return;
        }
    }
    auto* group = new TOBJFGVertexNormalTexIndexList(FMeshObject->FaceGroups());
    group->SetName(aName);
    group->SetMode(objfgmmPolygons);
    group->SetMaterialName(aMaterial);
    FGroupsByName[key] = group;
    FCurrentFaceGroup = group;
}

// Without a library, or for an empty name, there is no current material; a name seen for the first
// time gets its library entry, filled from the MTL file, once.
void TGLOBJVectorFile::UseMaterial(const std::string& materialName)
{
    TGLMaterialLibrary* library = Owner()->MaterialLibrary();
    // A material without a name is no material (and makes no library entry).
    if (!library || materialName.empty()) {
        FCurrentMaterialName.clear();
        return;
    }
    if (!library->LibMaterialByName(materialName)) CreateMaterial(*library, materialName);
    FCurrentMaterialName = materialName;
}

const TGLMTLFile* TGLOBJVectorFile::MaterialFile(TGLMaterialLibrary& library)
{
    // The MTL file is looked for in the library's texture path when it has one.
    const std::string fileName = library.TexturePaths().empty()
                                     ? FMaterialLibFileName
                                     : IncludeTrailingPathDelimiter(library.TexturePaths()) + FMaterialLibFileName;
    // The file is read once per file name: a failed read is not tried again, and a later mtllib
    // naming another file reads that one.
    if (FMTLFileRead && fileName == FMTLFileName) return FMTLFile.get();
    FMTLFileRead = true;
    FMTLFileName = fileName;
    FMTLFile.reset();
    try {
        const std::unique_ptr<TStream> stream = CreateHookedFileStream(fileName, fmOpenRead | fmShareDenyNone);
        auto mtl = std::make_unique<TGLMTLFile>();
        mtl->LoadFromStream(*stream);
        mtl->Prepare();
        FMTLFile = std::move(mtl);
    } catch (const Exception&) {
        // Materials without their file keep the defaults.
    }
    return FMTLFile.get();
}

void TGLOBJVectorFile::CreateMaterial(TGLMaterialLibrary& library, const std::string& materialName)
{
    // The library entry exists before the MTL file is consulted, so a material whose file cannot
    // be read still gets an entry with default properties.
    TGLLibMaterial* libMat = library.Materials()->Add();
    libMat->SetName(materialName);
    const TGLMTLFile* mtl = MaterialFile(library);
    if (!mtl) return;
    TGLMaterial& material = *libMat->Material();
    TGLFaceProperties& front = *material.FrontProperties();
    front.Ambient()->SetColor(mtl->MaterialVectorProperty(materialName, "Ka", {{{0.2f, 0.2f, 0.2f, 1}}}));
    TVector4f diffuse = mtl->MaterialVectorProperty(materialName, "Kd", {{{0.8f, 0.8f, 0.8f, 1}}});
    // Alpha comes from "d" alone, 1 when absent; "d 0.5" gives 0.5 and switches the material to
    // transparency blending.
    diffuse.W = static_cast<float>(TextToFloatDef(mtl->MaterialStringProperty(materialName, "d"), 1));
    front.Diffuse()->SetColor(diffuse);
    if (diffuse.W < 1) material.SetBlendingMode(bmTransparency);
    // illum 0 turns lighting off, 1 keeps the colours read, 2 adds the specular colour from Ks (0
    // when absent), and any other value turns lighting off and resets the diffuse colour to grey
    // with alpha 1, after the blending mode was already chosen from d.
    switch (StrToIntDef(mtl->MaterialStringProperty(materialName, "illum"), 1)) {
    case 0: material.SetMaterialOptions({moNoLighting}); break;
    case 1: break;
    case 2: front.Specular()->SetColor(mtl->MaterialVectorProperty(materialName, "Ks", {})); break;
    default:
        material.SetMaterialOptions({moNoLighting});
        front.Diffuse()->SetColor(0.8f, 0.8f, 0.8f, 1);
    }
    // Shininess is read as an integer, 1 when absent.
    front.SetShininess(StrToIntDef(mtl->MaterialStringProperty(materialName, "Ns"), 1));
    LoadMaterialTextures(library, *libMat, *mtl, materialName);
}

void TGLOBJVectorFile::LoadMaterialTextures(TGLMaterialLibrary& library, TGLLibMaterial& libMat,
                                            const TGLMTLFile& mtl, const std::string& materialName)
{
    // map_Kd becomes the material's own texture, modulating its colours.
    const std::string diffuseMap = mtl.MaterialStringProperty(materialName, "map_Kd");
    if (!diffuseMap.empty()) {
        TGLTexture& texture = *libMat.Material()->Texture();
        LoadModelTexture(*Owner(), texture, diffuseMap);
        texture.SetTextureMode(tmModulate);
    }
    const std::string lightMap = mtl.MaterialStringProperty(materialName, "map_Ke");
    if (lightMap.empty()) return;
    // A library material of the lightmap's name is taken as it is.
    const std::string lightMapName = materialName + "_lm";
    TGLLibMaterial* lightMapMaterial = library.LibMaterialByName(lightMapName);
    if (!lightMapMaterial) {
        lightMapMaterial = library.Materials()->Add();
        lightMapMaterial->SetName(lightMapName);
        TGLTexture& texture = *lightMapMaterial->Material()->Texture();
        LoadModelTexture(*Owner(), texture, lightMap);
        texture.SetMinFilter(miLinear);
        texture.SetTextureWrap(twNone);
        texture.SetTextureFormat(TGLTextureFormat::tfRGB);
        texture.SetTextureMode(tmModulate);
    }
    libMat.SetTexture2Name(lightMapName);
}

void TGLOBJVectorFile::CheckFaceIndices() const
{
    const int32_t counts[] = {FMeshObject->Vertices()->Count(), FMeshObject->TexCoords()->Count(),
                              FMeshObject->Normals()->Count()};
    const TFaceCheck::TReference* failed = nullptr;
    TCornerPart failedPart = cpVertex;
    const auto consider = [&](const TFaceCheck::TReference* reference, TCornerPart part) {
        // Ties keep the list considered first: vertices, then texture coordinates, then normals.
        if (reference && reference->LineNo != 0 && (!failed || reference->LineNo < failed->LineNo)) {
            failed = reference;
            failedPart = part;
        }
    };
    for (const TCornerPart part : {cpVertex, cpTexCoord, cpNormal}) {
        consider(&FFaceCheck->Before[part], part);
        const auto& ahead = FFaceCheck->Ahead[part];
        const auto beyond = std::find_if(ahead.begin(), ahead.end(), [&](const TFaceCheck::TReference& reference) {
            return reference.Index >= counts[part];
        });
        if (beyond != ahead.end()) consider(&*beyond, part);
    }
    if (failed)
        throw EGLOBJFileError(Format("%s index %d out of range.", {cCornerPartNames[failedPart], failed->Written}),
                              failed->LineNo);
}

// Every polygon corner without a normal gets a new normal entry of its own: the normal of the
// triangle formed by the corner before it, the corner and the corner after it, going round the
// polygon. Strip groups keep their missing normals.
void TGLOBJVectorFile::CalcMissingOBJNormals()
{
    const TVector3f* vertices = FMeshObject->Vertices()->List();
    TAffineVectorList& normals = *FMeshObject->Normals();
    TGLFaceGroups& groups = *FMeshObject->FaceGroups();
    for (int32_t g = 0; g < groups.Count(); ++g) {
        auto* group = dynamic_cast<TOBJFGVertexNormalTexIndexList*>(groups.Items(g));
        if (!group || group->Mode() != objfgmmPolygons) continue;
        const int32_t* vertexIndices = group->VertexIndices()->List();
        int32_t* normalIndices = group->NormalIndices()->List();
        const TIntegerList& polygons = *group->PolygonVertices();
        int32_t first = 0;
        for (int32_t p = 0; p < polygons.Count(); ++p) {
            const int32_t n = polygons.List()[p];
            for (int32_t k = 0; k < n; ++k) {
                if (normalIndices[first + k] >= 0) continue;
                // (k + n - 1) % n wraps to the last corner for k 0; a polygon of 1 corner uses
                // that corner three times.
                const TVector3f& before = vertices[vertexIndices[first + (k + n - 1) % n]];
                const TVector3f& corner = vertices[vertexIndices[first + k]];
                const TVector3f& after = vertices[vertexIndices[first + (k + 1) % n]];
                TVector3f normal;
                AffineTriangleNormal(before, corner, after, normal);
                normalIndices[first + k] = normals.Add(normal);
            }
            first += n;
        }
    }
}

void TGLOBJVectorFile::LoadFromStream(TStream& aStream)
{
    // Every load starts from fresh parser state and adds one new mesh object to the owner.
    FSourceStream = &aStream;
    // Asking a file for its size costs seeks: once per load is enough.
    FBytesLeft = aStream.Size() - aStream.Position();
    // The chunk buffer is made once and kept for later loads.
    if (!FBuffer) FBuffer.reset(new char[cChunkSize]);
    FBufPos = FBufLen = 0;
    FLineEnd = 0;
    FLineNo = 0;
    FEof = false;
    FMeshObject = new TGLMeshObject(Owner()->MeshObjects());
    FMeshObject->SetMode(momFaceGroups);
    FCurrentFaceGroup = nullptr;
    FGroupsByName.clear();
    FCurrentMaterialName.clear();
    FMaterialLibFileName.clear();
    FFaceCheck = std::make_unique<TFaceCheck>();
    FMTLFileRead = false;
    FMTLFile.reset();

    while (!FEof) {
        std::string_view rest = ReadLine();
        // The byte-order mark some editors put before a file's first line is not part of its command.
        if (FLineNo == 1 && rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
        // A line of blanks and tabs alone is as empty as an empty one.
        if (rest.find_first_not_of(" \t") == std::string_view::npos || rest[0] == '#' || rest[0] == '$') continue;
        const std::string_view command = NextWord(rest);
        if (IsCommand(command, "V")) {
            float v[4] = {0, 0, 0, 0};
            // A fourth value is read and checked but not stored.
            ReadVector(rest, 4, v);
            FMeshObject->Vertices()->Add(v[0], v[1], v[2]);
        } else if (IsCommand(command, "VT")) {
            float v[3] = {0, 0, 0};
            ReadVector(rest, 3, v);
            // A third texture coordinate is checked but stored as 0.
            FMeshObject->TexCoords()->Add(v[0], v[1], 0.0f);
        } else if (IsCommand(command, "VN")) {
            float v[3] = {0, 0, 0};
            ReadVector(rest, 3, v);
            FMeshObject->Normals()->Add(v[0], v[1], v[2]);
        } else if (IsCommand(command, "F")) {
            // An f without corners makes no face.
            if (rest.empty()) continue;
            // Faces before any g or usemtl line go into a group without a name.
            if (!FCurrentFaceGroup) SetCurrentFaceGroup("", FCurrentMaterialName);
            // A face inside a strip has no polygon to close.
            if (FCurrentFaceGroup->Mode() != objfgmmPolygons) Error("f-line after t-line.");
            ReadCorners(rest);
            // Each f-line is one polygon.
            FCurrentFaceGroup->PolygonComplete();
        } else if (IsCommand(command, "G")) {
            // Only the first word of a g-line names the group; a bare g gives the empty name.
            SetCurrentFaceGroup(std::string(NextWord(rest)), FCurrentMaterialName);
        } else if (IsCommand(command, "USEMTL")) {
            UseMaterial(std::string(NextWord(rest)));
            // A usemtl line makes current a group of the current name with the new material.
            SetCurrentFaceGroup(FCurrentFaceGroup ? FCurrentFaceGroup->Name() : std::string(), FCurrentMaterialName);
        } else if (IsCommand(command, "MTLLIB")) {
            // Only the first word is kept, and a later mtllib replaces an earlier one.
            FMaterialLibFileName = NextWord(rest);
        } else if (IsCommand(command, "T")) {
            // Each t-line starts a new group that is not entered in the name map, so a later g or
            // usemtl line never reuses it.
            FCurrentFaceGroup = new TOBJFGVertexNormalTexIndexList(FMeshObject->FaceGroups());
            ReadCorners(rest);
        } else if (IsCommand(command, "Q")) {
            // A continuation belongs to a strip: corners added to a polygon group would join its next face.
            if (!FCurrentFaceGroup || FCurrentFaceGroup->Mode() != objfgmmTriangleStrip)
                Error("q-line without preceding t-line.");
            ReadCorners(rest);
        } else if (!IsCommand(command, "VP") && !IsCommand(command, "O") && !IsCommand(command, "S")) {
            Error("Unsupported Command '" + UpperCase(command) + "'");
        }
    }
    // The index check runs before sorting and normal generation, so the normal pass only meets
    // corners whose vertices exist.
    CheckFaceIndices();
    FMeshObject->FaceGroups()->SortByMaterial();
    CalcMissingOBJNormals();
}

// Writes every mesh object of a free form as one OBJ text with CR LF line ends: first the
// vertices, normals and texture coordinates of all mesh objects, then per mesh object a g-line and
// its faces. The text is built whole in memory and written with one call.
void TGLOBJVectorFile::SaveToStream(TStream& aStream)
{
    Assert(dynamic_cast<TGLFreeForm*>(Owner()) != nullptr, "Can only save FreeForms.", cUnit);
    TGLMeshObjectList& meshObjects = *Owner()->MeshObjects();
    std::string text;
    const auto line = [&text](std::string_view s) {
        text += s;
        text += "\r\n";
    };
    // One list of every mesh object per section, after the mesh objects' numbers.
    const auto section = [&](TAffineVectorList* (TGLMeshObject::*listOf)() const, const char* itemFormat,
                             bool twoComponents, const char* totalFormat) {
        int32_t total = 0;
        for (int32_t k = 0; k < meshObjects.Count(); ++k) {
            line(Format("# Mesh %d", {k + 1}));
            // listOf picks the list through a member pointer; each mesh object's entries follow
            // its "# Mesh" comment, and texture coordinates go out with two components.
            const TAffineVectorList& list = *(meshObjects.Items(k)->*listOf)();
            for (int32_t i = 0; i < list.Count(); ++i) {
                const TVector3f& v = list.List()[i];
                line(twoComponents ? Format(itemFormat, {double(v.X), double(v.Y)})
                                   : Format(itemFormat, {double(v.X), double(v.Y), double(v.Z)}));
            }
            total += list.Count();
        }
        line(Format(totalFormat, {total}));
        line("");
    };
    line("# OBJ-File exported by VAVodad");
    line("");
    section(&TBaseMeshObject::Vertices, "v %g %g %g", false, "# %d Vertices");
    section(&TBaseMeshObject::Normals, "vn %g %g %g", false, "# %d Normals");
    section(&TGLMeshObject::TexCoords, "vt %g %g", true, "# %d Texture-Coordinates");

    // Each list's entries are numbered on from those of the mesh objects written before.
    int32_t vertexOffset = 0, texCoordOffset = 0, normalOffset = 0;
    // Entries are numbered from 1 across the whole file, so each mesh object's indices are shifted
    // by the counts of those written before it.
    for (int32_t k = 0; k < meshObjects.Count(); ++k) {
        TGLMeshObject& meshObject = *meshObjects.Items(k);
        // A mesh object without a name is written as Mesh1, Mesh2 and so on by its position.
        const std::string groupLine = "g " + (meshObject.Name().empty() ? Format("Mesh%d", {k + 1}) : meshObject.Name());
        line(groupLine);
        // Plain index groups take the texture coordinate of the vertex's own number, and only when
        // there is one per vertex.
        const bool texCoordPerVertex = meshObject.TexCoords()->Count() == meshObject.Vertices()->Count();
        TGLFaceGroups& groups = *meshObject.FaceGroups();
        // Faces after a strip need a group of their own again.
        bool inStrip = false;
        for (int32_t j = 0; j < groups.Count(); ++j) {
            auto* group = dynamic_cast<TOBJFGVertexNormalTexIndexList*>(groups.Items(j));
            const bool strip = group && group->Mode() == objfgmmTriangleStrip;
            // Repeating the g-line makes the reader leave the strip's group for a polygon group of
            // the mesh's name before the next faces.
            if (inStrip && !strip) line(groupLine);
            inStrip = strip;
            // Each group gets an s-line with its number, which the reader ignores.
            line(Format("s %d", {j + 1}));
            if (group) {
                const int32_t* v = group->VertexIndices()->List();
                const int32_t count = group->VertexIndices()->Count();
                // A missing index (-1) or a corner beyond the index list writes an empty part.
                const auto entry = [](const TIntegerList& list, int32_t i, int32_t offset) {
                    const int32_t index = i < list.Count() ? list.List()[i] : -1;
                    return index < 0 ? -1 : index + offset;
                };
                const auto item = [&](int32_t i) {
                    return CornerItem(v[i] + vertexOffset, entry(*group->TexCoordIndices(), i, texCoordOffset),
                                      entry(*group->NormalIndices(), i, normalOffset)) +
                           " ";
                };
                // A strip stays one strip.
                if (strip) {
                    std::string face = "t ";
                    for (int32_t i = 0; i < count; ++i) face += item(i);
                    line(face);
                } else {
                    const TIntegerList& polygons = *group->PolygonVertices();
                    int32_t first = 0;
                    // Polygons stop at the first one running past the corners, as when drawing.
                    for (int32_t p = 0; p < polygons.Count() && polygons.List()[p] <= count - first; ++p) {
                        std::string face = "f ";
                        for (int32_t i = first; i < first + polygons.List()[p]; ++i) face += item(i);
                        first += polygons.List()[p];
                        line(face);
                    }
                }
                line("");
            } else if (auto* indexList = dynamic_cast<TFGVertexIndexList*>(groups.Items(j))) {
                const int32_t* idx = indexList->VertexIndices()->List();
                const int32_t count = indexList->VertexIndices()->Count();
                // Each vertex's texture coordinate, when every vertex has one, is the one of the same number.
                const auto item = [&](int32_t i) {
                    const std::string vertex = IntToStr(idx[i] + vertexOffset + 1);
                    return texCoordPerVertex ? vertex + "/" + IntToStr(idx[i] + texCoordOffset + 1) : vertex;
                };
                const auto face = [&](std::initializer_list<int32_t> positions) {
                    std::string result = "f";
                    for (const int32_t i : positions) result += " " + item(i);
                    line(result);
                };
                switch (indexList->Mode()) {
                case fgmmTriangles:
                case fgmmFlatTriangles:
                    // Every three indices make a face; a rest of one or two is dropped.
                    for (int32_t i = 0; i + 2 < count; i += 3) face({i, i + 1, i + 2});
                    break;
                case fgmmTriangleStrip:
                    // Every other triangle of a strip turns the other way.
                    for (int32_t i = 0; i + 2 < count; ++i)
                        if (i % 2 == 0)
                            face({i, i + 1, i + 2});
                        else
                            face({i + 1, i, i + 2});
                    break;
                // A fan is written as one polygon: the reader fans polygons from their first
                // corner, so the same triangles come back.
                case fgmmTriangleFan: {
                    std::string fan = "f";
                    for (int32_t i = 0; i < count; ++i) fan += " " + item(i);
                    if (count > 0) line(fan);
                    break;
                }
                case fgmmQuads:
                    // Every four indices make a quad face; a rest of up to three is dropped.
                    for (int32_t i = 0; i + 3 < count; i += 4) face({i, i + 1, i + 2, i + 3});
                    break;
                }
            } else {
                // Any other face group class stops the save with an assertion.
                AssertionFailed("", cUnit);
            }
        }
        vertexOffset += meshObject.Vertices()->Count();
        texCoordOffset += meshObject.TexCoords()->Count();
        normalOffset += meshObject.Normals()->Count();
    }
    aStream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

// ---------------------------------------------------------------------------------------------------------

void RegisterGLFileOBJ()
{
    // Both extensions load and save through the same class.
    RegisterVectorFileFormat<TGLOBJVectorFile>("obj", "WaveFront model file");
    RegisterVectorFileFormat<TGLOBJVectorFile>("objf", "Stripe model file");
    RegisterClass<TOBJFGVertexNormalTexIndexList>();
}

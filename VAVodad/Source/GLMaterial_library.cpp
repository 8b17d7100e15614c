// Library materials, their collection and the material library (the archive is in GLMaterial_archive.cpp).
#include "GLMaterial.h"

#include "Components.h"
#include "FileUtils.h"
#include "GLApplicationFileIO.h"
#include "GLContext.h"
#include "GLCoordinates.h"
#include "GLRenderContextInfo.h"
#include "GLVectorGeometry.h"
#include "GLVectorGeometryMatrices.h"
#include "OpenGLAdapter.h"
#include "StringLists.h"
#include "XOpenGL.h"
#include "ZODLog.h"

#include <cmath>
#include <cstring>

namespace {

// TextureRotate counts (and is stored) only above this magnitude.
bool RotationStored(float degrees)
{
    // Magnitudes at or below 1e-40 count as no rotation, so UpdateTextureMatrix skips the rotation
    // product and can keep the identity matrix.
    return std::fabs(degrees) > 1e-40f;
}

} // namespace

// The key starts at the name's length and doubles before adding each byte. For example, "ab" gives
// 2, then 2*2+97=101, then 101*2+98=300. FindMaterialByName compares this key before the full
// name, so FNameHashKey must be recomputed whenever FName changes.
int32_t ComputeNameHashKey(const std::string& name)
{
    // Unsigned arithmetic gives the wrap-around of the signed original without overflow.
    uint32_t h = static_cast<uint32_t>(name.size());
    // Bytes are read as uint8_t, so characters above 127 add 128..255 instead of negative values.
    for (const char c : name) h = h * 2 + static_cast<uint8_t>(c);
    return static_cast<int32_t>(h);
}

// ---------------------------------------------------------------------------------------------------------
// TGLAbstractLibMaterial

TGLAbstractLibMaterial::TGLAbstractLibMaterial(TGLAbstractLibMaterials* ACollection) : FCollection(ACollection)
{
    // A material built without a collection gets no ID and joins no list. Otherwise its ID comes
    // from the collection's counter, which only grows here, so FindItemID still finds one item per
    // ID after deletions.
    if (FCollection) {
        FID = FCollection->FNextID++;
        FCollection->FItems.push_back(this);
    }
}

TGLAbstractLibMaterial::~TGLAbstractLibMaterial()
{
    TGLMaterial::Changed(); // its users lose their link without being told
    // A copy: a user that is told may unregister. Holes (null) match neither kind.
    const std::vector<TObject*> users = FUserList;
    // Material users have their link fields cleared directly rather than through UnregisterUser,
    // so FUserList keeps its entries. IGLLibMaterialUser holders are told through LibMaterialFreed
    // and may unregister, which the copy tolerates.
    for (TObject* user : users)
        if (auto* material = dynamic_cast<TGLMaterial*>(user)) {
            material->FMaterialLibrary = nullptr;
            material->FLibMaterialName.clear();
            material->currentLibMaterial = nullptr;
        } else if (auto* holder = dynamic_cast<IGLLibMaterialUser*>(user)) {
            holder->LibMaterialFreed(this);
        }
    // Without this, the library's FLastAppliedMaterial would keep pointing at this freed object,
    // and UnApplyMaterial would call through it.
    if (TGLAbstractMaterialLibrary* library = GetMaterialLibrary())
        if (library->FLastAppliedMaterial == this) library->FLastAppliedMaterial = nullptr;
    // Delete and Clear rely on this erase: they only free items, and Clear's loop ends because
    // each destructor shrinks FItems.
    if (FCollection) std::erase(FCollection->FItems, this);
}

void TGLAbstractLibMaterial::Assign(TPersistent* Source)
{
    auto* source = dynamic_cast<TGLAbstractLibMaterial*>(Source);
    if (!source) {
        TPersistent::Assign(Source);
        return;
    }
    // Only the name is copied, made unique within this collection. For example, copying "Wood"
    // into a collection that already holds "Wood" gives "Wood1".
    FName = FCollection ? FCollection->MakeUniqueName(source->FName) : source->FName;
    FNameHashKey = ComputeNameHashKey(FName);
}

TPersistent* TGLAbstractLibMaterial::GetOwner() const
{
    return FCollection;
}

TGLAbstractMaterialLibrary* TGLAbstractLibMaterial::GetMaterialLibrary() const
{
    // The library is the collection's owner; this is null when there is no collection or the owner
    // is not a material library.
    return FCollection ? dynamic_cast<TGLAbstractMaterialLibrary*>(FCollection->Owner()) : nullptr;
}

int32_t TGLAbstractLibMaterial::Index() const
{
    return FCollection ? FCollection->IndexOf(this) : -1;
}

void TGLAbstractLibMaterial::SetName(const std::string& Value)
{
    if (Value == FName) return;
    // The value is kept as given when there is no collection or the library is loading, so
    // streamed names survive even while they collide. Otherwise MakeUniqueName returns Value
    // itself when no item has it, or appends a number. For example, "Stone" held by another item
    // becomes "Stone1", or "Stone2" if "Stone1" is taken too.
    const TGLAbstractMaterialLibrary* library = GetMaterialLibrary();
    const bool keep = !FCollection || (library && (library->ComponentState() & csLoading)) ||
                      FCollection->FindMaterialByName(Value) == this;
    FName = keep ? Value : FCollection->MakeUniqueName(Value);
    FNameHashKey = ComputeNameHashKey(FName);
}

void TGLAbstractLibMaterial::AddUser(TObject* user, int line)
{
    // Each user may be added once; the Assert reports a duplicate.
    Assert(!FUserIndex.contains(user), "", cGLMaterialUnit, line);
    // When holes exceed half the list, nulls are erased and every index is rebuilt. For example,
    // 10 entries with 6 holes (12 > 10) shrink to 4. This is skipped during notification because
    // the walks index into FUserList and compaction would shift entries under them.
    if (2 * FUserHoles > FUserList.size() && !FNotifying) {
        std::erase(FUserList, nullptr);
        FUserHoles = 0;
        for (size_t i = 0; i < FUserList.size(); ++i) FUserIndex[FUserList[i]] = i;
    }
    // A new user's index is its position at the end of FUserList.
    FUserIndex.emplace(user, FUserList.size());
    FUserList.push_back(user);
}

void TGLAbstractLibMaterial::RegisterUser(TGLLibMaterial* libMaterial)
{
    // Lib materials share the user list with other users, so NotifyUsers reaches them and forwards
    // to their own users.
    AddUser(libMaterial, 2058);
}

void TGLAbstractLibMaterial::UnregisterUser(TObject* user)
{
    const auto entry = FUserIndex.find(user);
    // An unknown user is ignored.
    if (entry == FUserIndex.end()) return;
    // The slot is nulled rather than erased, so the indices stored for later users stay valid and
    // a walk in progress skips no one.
    FUserList[entry->second] = nullptr;
    FUserIndex.erase(entry);
    ++FUserHoles;
    // Trailing holes are dropped at once. For example, [A, null, B] minus B leaves [A, null,
    // null]; two pops give [A], and FUserHoles goes 1, 2, then back to 0.
    while (!FUserList.empty() && !FUserList.back()) {
        FUserList.pop_back();
        --FUserHoles;
    }
}

void TGLAbstractLibMaterial::NotifyUsers()
{
    // FNotifying stops re-entry, so a cycle of lib materials that use each other ends at the one
    // already notifying.
    if (FNotifying) return;
    const TScopedValue notifying(FNotifying, true);
    // Size is re-read on each pass, so users appended during the walk are reached too.
    for (size_t i = 0; i < FUserList.size(); ++i) {
        TObject* user = FUserList[i];
        if (!user) continue;
        // Lib material users forward to their own users; any user of none of these kinds trips the
        // Assert.
        if (auto* object = dynamic_cast<TGLUpdateAbleObject*>(user))
            object->NotifyChange(this);
        else if (auto* component = dynamic_cast<TGLUpdateAbleComponent*>(user))
            component->NotifyChange(this);
        else if (auto* libMat = dynamic_cast<TGLAbstractLibMaterial*>(user))
            libMat->NotifyUsers();
        else
            Assert(false, "", cGLMaterialUnit, 2099);
    }
}

// ---------------------------------------------------------------------------------------------------------
// TGLLibMaterial

TGLLibMaterial::TGLLibMaterial(TGLAbstractLibMaterials* ACollection)
    : TGLAbstractLibMaterial(ACollection),
      FMaterial(std::make_unique<TGLMaterial>(this)),
      FTextureOffset(std::make_unique<TGLCoordinates3>(this, TVector4f{{{0, 0, 0, 0}}}, CsPoint)),
      FTextureScale(std::make_unique<TGLCoordinates3>(this, TVector4f{{{1, 1, 1, 0}}}, CsPoint)),
      FTextureMatrix(IdentityHmgMatrix)
{
    // Texture file lookups go through ResolveTextureFileName, so the library's handler and texture
    // paths apply to them.
    FMaterial->Texture()->OnTextureNeeded = [this](TObject* Sender, std::string& fileName) {
        ResolveTextureFileName(Sender, fileName);
    };
    // A change to offset or scale rebuilds the texture matrix, which also clears FTextureOverride.
    FTextureOffset->OnNotifyChange = [this](TObject*) { UpdateTextureMatrix(); };
    FTextureScale->OnNotifyChange = [this](TObject*) { UpdateTextureMatrix(); };
    // Because the base constructor has already listed this item, the name goes through
    // MakeUniqueName. A second default material is therefore named "LibMaterial1", unless the
    // library is loading.
    SetName("LibMaterial");
}

TGLLibMaterial::~TGLLibMaterial()
{
    // The setters are used so the shader and the second-texture material remove this object from
    // their user lists.
    SetShader(nullptr);
    SetTexture2Name("");
    // Materials that took this one as their second texture drop the cached pointer and the name,
    // so SecondTexture cannot reach a freed object.
    for (TObject* user : FUserList)
        if (auto* libMat = dynamic_cast<TGLLibMaterial*>(user); libMat && libMat->libMatTexture2 == this) {
            libMat->libMatTexture2 = nullptr;
            libMat->FTexture2Name.clear();
        }
}

void TGLLibMaterial::Assign(TPersistent* Source)
{
    if (auto* source = dynamic_cast<TGLLibMaterial*>(Source)) {
        FMaterial->Assign(source->FMaterial.get());
        FTextureOffset->Assign(source->FTextureOffset.get());
        FTextureScale->Assign(source->FTextureScale.get());
        FTextureRotate = source->FTextureRotate;
        // SetTextureMatrix always sets FTextureOverride, so the source's flag is copied after it.
        SetTextureMatrix(source->FTextureMatrix);
        FTextureOverride = source->FTextureOverride;
        // Through the setters, so the shader and the second texture know this user.
        SetTexture2Name(source->FTexture2Name);
        SetShader(source->FShader);
    }
    // The base class copies the name last, making it unique in this collection.
    TGLAbstractLibMaterial::Assign(Source);
}

void TGLLibMaterial::NotifyTexMapChange(TObject* /*Sender*/)
{
    NotifyUsersOfTexMapChange();
}

void TGLLibMaterial::NotifyUsersOfTexMapChange()
{
    // This shares FNotifying with NotifyUsers, so change and tex-map notifications cannot nest on
    // one material.
    if (FNotifying) return;
    const TScopedValue notifying(FNotifying, true);
    for (size_t i = 0; i < FUserList.size(); ++i) {
        TObject* user = FUserList[i];
        if (!user) continue;
        // Unlike NotifyUsers, a user of an unknown kind is skipped silently.
        if (auto* material = dynamic_cast<TGLMaterial*>(user))
            material->NotifyTexMapChange(this);
        else if (auto* libMat = dynamic_cast<TGLLibMaterial*>(user))
            libMat->NotifyUsersOfTexMapChange();
        else if (auto* object = dynamic_cast<TGLUpdateAbleObject*>(user))
            object->NotifyChange(this);
        else if (auto* component = dynamic_cast<TGLUpdateAbleComponent*>(user))
            component->NotifyChange(this);
    }
}

void TGLLibMaterial::Loaded()
{
    // The matrix is rebuilt from the streamed offset, scale and rotation, which clears any
    // override.
    UpdateTextureMatrix();
    FMaterial->Loaded();
}

TGLLibMaterial* TGLLibMaterial::SecondTexture()
{
    // Null when no second name is set, multitexturing is missing, or the second unit is forbidden.
    if (FTexture2Name.empty() || !GetCurrentGL()->ARB_multitexture ||
        GetCurrentMultitextureCoordinator()->SecondTextureUnitForbidden())
        return nullptr;
    // The second material is looked up once and cached. An unknown name is cleared through
    // SetTexture2Name, which also notifies users, so later calls do not search again.
    if (!libMatTexture2) {
        auto* materials = dynamic_cast<TGLLibMaterials*>(FCollection);
        TGLLibMaterial* found = materials ? materials->GetLibMaterialByName(FTexture2Name) : nullptr;
        if (!found) {
            SetTexture2Name("");
            return nullptr;
        }
        // Registering means the second material's destructor clears libMatTexture2 here, and its
        // notifications reach this material.
        found->RegisterUser(this);
        libMatTexture2 = found;
    }
    // The link stays cached while the second texture is disabled; only the return value is null
    // then.
    return libMatTexture2->FMaterial->Texture()->Enabled() ? libMatTexture2 : nullptr;
}

void TGLLibMaterial::Apply(TGLRenderContextInfo& rci)
{
    // A material already applied in this context is left as it is.
    if (rci.appliedMaterial == this) return;
    UnApplyStayingMaterial(rci);
    TGLMultitextureCoordinator* const xgl = GetCurrentMultitextureCoordinator();
    // Multitexture changes are batched; the second lambda calls EndUpdate after the first
    // finishes.
    xgl->BeginUpdate();
    TryFinally(
        [&] {
            // No shader sets program 0 and applies the material. ssHighLevel applies the shader
            // before the material, and ssLowLevel applies it after. ssReplace applies the shader
            // only.
            const TGLShaderStyle style = FShader ? FShader->ShaderStyle() : ssLowLevel;
            if (!FShader)
                rci.GLStates->SetCurrentProgram(0);
            else if (style != ssLowLevel)
                FShader->Apply(rci, this);
            if (!FShader || style != ssReplace) {
                TGLLibMaterial* const second = SecondTexture();
                // The texture matrix is set before FMaterial->Apply, so it is in place while the
                // texture is applied.
                if (!FTextureMatrixIsIdentity) rci.GLStates->SetGLTextureMatrix(FTextureMatrix);
                FMaterial->Apply(rci);
                if (second) {
                    TGLTexture* const texture2 = second->FMaterial->Texture();
                    texture2->ApplyAsTexture2(rci,
                                              second->FTextureMatrixIsIdentity ? nullptr : &second->FTextureMatrix);
                    const TGLTexture* const texture = FMaterial->Texture();
                    // If the second texture is not user-mapped, coordinates go to the main unit.
                    // If it is user-mapped but the main texture is disabled or not user-mapped,
                    // they go to the second unit. If both are user-mapped, they go to both.
                    const bool secondUser = texture2->MappingMode() == tmmUser;
                    if (!secondUser)
                        xgl->MapTexCoordToMain();
                    else if (texture->Disabled() || texture->MappingMode() != tmmUser)
                        xgl->MapTexCoordToSecond();
                    else
                        xgl->MapTexCoordToDual();
                }
                if (FShader && style == ssLowLevel) FShader->Apply(rci, this);
            }
        },
        [xgl] { xgl->EndUpdate(); });
}

bool TGLLibMaterial::UnApply(TGLRenderContextInfo& rci)
{
    // When the context allows this material to stay, it is recorded as applied and nothing is
    // undone, so the next Apply of it returns at once.
    if (rci.materialMayStay == this) {
        rci.appliedMaterial = this;
        return false;
    }
    if (rci.appliedMaterial == this) rci.appliedMaterial = nullptr;
    bool result = false;
    if (FShader) {
        // With ssReplace only the shader was applied, so its result alone decides whether another
        // pass is needed.
        if (FShader->ShaderStyle() == ssReplace) return FShader->UnApply(rci);
        if (FShader->ShaderStyle() == ssLowLevel) result = FShader->UnApply(rci);
    }
    // A low-level shader asking for another pass leaves the material state in place.
    if (result) return true;
    // The cached link is used here rather than SecondTexture(), so the enabled check made in Apply
    // is not repeated.
    if (libMatTexture2 && GetCurrentGL()->ARB_multitexture) {
        TGLMultitextureCoordinator* const xgl = GetCurrentMultitextureCoordinator();
        if (!xgl->SecondTextureUnitForbidden()) {
            libMatTexture2->FMaterial->Texture()->UnApplyAsTexture2(rci, !libMatTexture2->FTextureMatrixIsIdentity);
            xgl->MapTexCoordToMain();
        }
    }
    FMaterial->UnApply(rci);
    if (FMaterial->Texture()->Enabled() && !FTextureMatrixIsIdentity) rci.GLStates->ResetGLTextureMatrix();
    // A high-level shader is unapplied last, and its result decides whether another pass is
    // needed.
    if (FShader && FShader->ShaderStyle() == ssHighLevel) return FShader->UnApply(rci);
    return result;
}

bool TGLLibMaterial::CanStayApplied() const
{
    // Staying applied is allowed only without a shader and when the inner material is not itself
    // linked to a library.
    return !FShader && !FMaterial->MaterialIsLinkedToLib();
}

bool TGLLibMaterial::Blended() const
{
    return FMaterial->Blended();
}

void TGLLibMaterial::PrepareBuildList()
{
    FMaterial->PrepareBuildList();
}

void TGLLibMaterial::DestroyHandles()
{
    FMaterial->DestroyHandles();
    // Only the second material's own objects: two materials that take each other as second texture must
    // not call each other for ever.
    if (auto* materials = dynamic_cast<TGLLibMaterials*>(FCollection); materials && !FTexture2Name.empty())
        if (TGLLibMaterial* second = materials->GetLibMaterialByName(FTexture2Name))
            second->FMaterial->DestroyHandles();
}

void TGLLibMaterial::ResolveTextureFileName(TObject* /*Sender*/, std::string& fileName)
{
    TGLAbstractMaterialLibrary* const library = GetMaterialLibrary();
    if (!library) return;
    // The library's handler runs first and may rewrite the name.
    if (auto* matLib = dynamic_cast<TGLMaterialLibrary*>(library); matLib && matLib->OnTextureNeeded)
        matLib->OnTextureNeeded(matLib, fileName);
    // A name with a drive or from the root is taken as it is.
    if (fileName.find(':') != std::string::npos || fileName.starts_with('\\') || fileName.starts_with('/'))
        return;
    // The first path whose file exists wins. For example, with paths "tex\" and "img\", "a.png"
    // tries "tex\a.png" and then "img\a.png"; if neither exists, the name is unchanged.
    const TStrings* paths = library->TexturePathList();
    if (!paths) return;
    for (int i = 0; i < paths->Count(); ++i) {
        std::string candidate = paths->Strings(i) + fileName;
        if (HookedFileExists(candidate)) {
            fileName = std::move(candidate);
            return;
        }
    }
}

void TGLLibMaterial::SetTextureOffset(TGLCoordinates3* Value)
{
    // Only the vector is copied into the owned object; the argument is not kept.
    FTextureOffset->SetAsVector(Value->AsVector());
}

void TGLLibMaterial::SetTextureScale(TGLCoordinates3* Value)
{
    FTextureScale->SetAsVector(Value->AsVector());
}

void TGLLibMaterial::SetTextureRotate(float Value)
{
    // An equal value causes no rebuild and no notification.
    if (Value == FTextureRotate) return;
    FTextureRotate = Value;
    UpdateTextureMatrix();
}

void TGLLibMaterial::SetTextureMatrix(const TMatrix4f& Value)
{
    FTextureMatrix = Value;
    // The comparison is bytewise against IdentityHmgMatrix. The override flag marks that the
    // matrix no longer follows offset, scale and rotation until the next UpdateTextureMatrix.
    FTextureMatrixIsIdentity = std::memcmp(&Value, &IdentityHmgMatrix, sizeof Value) == 0;
    FTextureOverride = true;
    NotifyUsers();
}

void TGLLibMaterial::UpdateTextureMatrix()
{
    const bool rotated = RotationStored(FTextureRotate);
    // The identity is used only for offset (0,0,0), scale (1,1,1) and no rotation. Otherwise the
    // scale-translation matrix is multiplied by a Z rotation; for example, 90 degrees becomes π/2
    // radians.
    if (FTextureOffset->Equals(TVector4f{{{0, 0, 0, 0}}}) && FTextureScale->Equals(TVector4f{{{1, 1, 1, 0}}}) &&
        !rotated) {
        FTextureMatrixIsIdentity = true;
        FTextureMatrix = IdentityHmgMatrix;
    } else {
        FTextureMatrixIsIdentity = false;
        TMatrix4f scaling;
        MatrixScalingTranslation(FTextureScale->AsVector(), FTextureOffset->AsVector(), scaling);
        if (rotated) {
            TMatrix4f rotation;
            MatrixRotationZ(static_cast<float>(DegreesToRadians(FTextureRotate)), rotation);
            MatrixProduct(scaling, rotation, FTextureMatrix);
        } else {
            FTextureMatrix = scaling;
        }
    }
    FTextureOverride = false;
    NotifyUsers();
}

void TGLLibMaterial::DropTexture2()
{
    // The second material stops listing this one as a user once the link ends.
    if (libMatTexture2) libMatTexture2->UnregisterUser(this);
    libMatTexture2 = nullptr;
}

void TGLLibMaterial::SetTexture2Name(const std::string& Value)
{
    if (Value == FTexture2Name) return;
    DropTexture2();
    FTexture2Name = Value;
    NotifyUsers();
}

void TGLLibMaterial::SetShader(TGLShader* Value)
{
    if (Value == FShader) return;
    // The old shader drops this user before the new one gains it, so each shader lists only the
    // materials that use it.
    if (FShader) FShader->UnRegisterUser(this);
    FShader = Value;
    if (FShader) FShader->RegisterUser(this);
    NotifyUsers();
}

// ---------------------------------------------------------------------------------------------------------
// TGLAbstractLibMaterials / TGLLibMaterials

TGLAbstractLibMaterial* TGLAbstractLibMaterials::GetItem(int32_t Index) const
{
    // Indices outside 0..Count()-1 raise a list error; for example, -1 or Count() itself.
    if (Index < 0 || Index >= Count()) RaiseListError("List index out of bounds (%d)", Index);
    return FItems[Index];
}

TGLAbstractLibMaterial* TGLAbstractLibMaterials::FindItemID(int32_t ID) const
{
    // A linear scan that returns the first item with that ID, or null.
    for (TGLAbstractLibMaterial* item : FItems)
        if (item->FID == ID) return item;
    return nullptr;
}

int32_t TGLAbstractLibMaterials::IndexOf(const TGLAbstractLibMaterial* item) const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (FItems[i] == item) return i;
    return -1;
}

void TGLAbstractLibMaterials::Delete(int32_t Index)
{
    // Free runs the destructor, which removes the item from FItems.
    Free(GetItem(Index)); // the item leaves the list as it goes
}

void TGLAbstractLibMaterials::Clear()
{
    while (!FItems.empty()) Free(FItems.back());
}

std::string TGLAbstractLibMaterials::MakeUniqueName(const std::string& nameRoot) const
{
    std::string result = nameRoot;
    // The root itself is tried first. For example, with "Mat" and "Mat1" taken, the result is
    // "Mat2".
    for (int i = 1; FindMaterialByName(result); ++i) result = nameRoot + IntToStr(i);
    return result;
}

TGLAbstractLibMaterial* TGLAbstractLibMaterials::FindMaterialByName(const std::string& AName) const
{
    // The hash filters out most items cheaply; the full comparison settles matches, and the first
    // match is returned.
    const int32_t hash = ComputeNameHashKey(AName);
    for (TGLAbstractLibMaterial* item : FItems)
        if (item->FNameHashKey == hash && item->FName == AName) return item;
    return nullptr;
}

void TGLAbstractLibMaterials::Loaded()
{
    // Items are finished in reverse order.
    for (int32_t i = Count() - 1; i >= 0; --i) FItems[i]->Loaded();
}

TGLLibMaterial* TGLLibMaterials::Add()
{
    // The constructor itself appends the new item to this collection.
    return new TGLLibMaterial(this);
}

TGLLibMaterial* TGLLibMaterials::Items(int32_t Index) const
{
    return static_cast<TGLLibMaterial*>(GetItem(Index));
}

void TGLLibMaterials::SetItems(int32_t Index, TGLLibMaterial* Value)
{
    // The existing item receives the copy; the slot keeps the same object.
    Items(Index)->Assign(Value);
}

void TGLLibMaterials::Assign(TPersistent* Source)
{
    auto* source = dynamic_cast<TGLLibMaterials*>(Source);
    if (!source) {
        TGLAbstractLibMaterials::Assign(Source);
        return;
    }
    // Self-assignment returns early because Clear would otherwise destroy the source's own items.
    if (source == this) return;
    Clear();
    // Each copy goes through Assign, so a name already present gets a numeric suffix.
    for (int32_t i = 0; i < source->Count(); ++i) Add()->Assign(source->Items(i));
}

TGLLibMaterial* TGLLibMaterials::GetLibMaterialByName(const std::string& AName) const
{
    return dynamic_cast<TGLLibMaterial*>(FindMaterialByName(AName));
}

int32_t TGLLibMaterials::GetTextureIndex(const TGLTexture* texture) const
{
    for (int32_t i = 0; i < Count(); ++i) {
        const TGLMaterial* material = Items(i)->Material();
        // Materials without a texture are skipped before Texture() is called.
        if (material->HasTexture() && const_cast<TGLMaterial*>(material)->Texture() == texture) return i;
    }
    return -1;
}

int32_t TGLLibMaterials::GetMaterialIndex(const TGLMaterial* material) const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (Items(i)->Material() == material) return i;
    return -1;
}

std::string TGLLibMaterials::GetNameOfTexture(const TGLTexture* texture) const
{
    const int32_t index = GetTextureIndex(texture);
    // A texture with no owner in this collection gives an empty name.
    return index >= 0 ? Items(index)->Name() : std::string();
}

std::string TGLLibMaterials::GetNameOfLibMaterial(const TGLLibMaterial* libMaterial) const
{
    const int32_t index = IndexOf(libMaterial);
    return index >= 0 ? Items(index)->Name() : std::string();
}

void TGLLibMaterials::PrepareBuildList()
{
    for (int32_t i = 0; i < Count(); ++i) Items(i)->PrepareBuildList();
}

void TGLLibMaterials::DestroyHandles()
{
    for (int32_t i = 0; i < Count(); ++i) Items(i)->DestroyHandles();
}

void TGLLibMaterials::DeleteUnusedMaterials()
{
    bool freed;
    // Deleting a material unregisters it from its second-texture material, which may then have no
    // users, so passes repeat until one frees nothing.
    do {
        freed = false;
        // Walking backwards keeps the indices of unvisited items valid after a Delete.
        for (int32_t i = Count() - 1; i >= 0; --i)
            if (!GetItem(i)->IsUsed()) {
                Delete(i);
                freed = true;
            }
    } while (freed);
}

// ---------------------------------------------------------------------------------------------------------
// TGLAbstractMaterialLibrary

TGLAbstractMaterialLibrary::TGLAbstractMaterialLibrary(TComponent* AOwner) : TGLCadenceAbleComponent(AOwner) {}

TGLAbstractMaterialLibrary::~TGLAbstractMaterialLibrary() = default;

void TGLAbstractMaterialLibrary::Loaded()
{
    TGLCadenceAbleComponent::Loaded();
    FMaterials->Loaded();
}

bool TGLAbstractMaterialLibrary::ApplyMaterial(const std::string& AName, TGLRenderContextInfo& rci)
{
    // The name lookup is remembered even when it fails, so a missing name clears
    // FLastAppliedMaterial.
    FLastAppliedMaterial = FMaterials->FindMaterialByName(AName);
    if (!FLastAppliedMaterial) return false;
    FLastAppliedMaterial->Apply(rci);
    return true;
}

bool TGLAbstractMaterialLibrary::UnApplyMaterial(TGLRenderContextInfo& rci)
{
    if (!FLastAppliedMaterial) return false;
    // True means another pass is needed, so the material stays remembered for the next
    // UnApplyMaterial.
    const bool again = FLastAppliedMaterial->UnApply(rci);
    if (!again) FLastAppliedMaterial = nullptr;
    return again;
}

void TGLAbstractMaterialLibrary::SetNamesToTStrings(TStrings* aStrings) const
{
    aStrings->BeginUpdate();
    TryFinally(
        [&] {
            aStrings->Clear();
            for (int32_t i = 0; i < FMaterials->Count(); ++i) {
                TGLAbstractLibMaterial* item = FMaterials->GetItem(i);
                // Each name is stored with its item object.
                aStrings->AddObject(item->Name(), item);
            }
        },
        [aStrings] { aStrings->EndUpdate(); });
}

void TGLAbstractMaterialLibrary::SetTexturePaths(const std::string& Value)
{
    FTexturePathList.reset();
    FTexturePaths = Value;
    // An empty value leaves no path list at all.
    if (Value.empty()) return;
    FTexturePathList = std::make_unique<TStringList>();
    size_t start = 0;
    while (start <= Value.size()) {
        // The text is split on ';', each part trimmed, empty parts dropped and a trailing
        // delimiter added. For example, " a ; ;b" gives "a" and "b", each with a delimiter. The
        // loop ends when start passes the end of the text.
        const size_t end = std::min(Value.find(';', start), Value.size());
        const std::string part = Trim(std::string_view(Value).substr(start, end - start));
        if (!part.empty()) FTexturePathList->Add(IncludeTrailingPathDelimiter(part));
        start = end + 1;
    }
}

// ---------------------------------------------------------------------------------------------------------
// TGLMaterialLibrary

TGLMaterialLibrary::TGLMaterialLibrary(TComponent* AOwner) : TGLAbstractMaterialLibrary(AOwner)
{
    FMaterials = std::make_unique<TGLLibMaterials>(this);
}

TGLMaterialLibrary::~TGLMaterialLibrary()
{
    // Asserting here would end the program; the imbalance is reported instead.
    if (FLastAppliedMaterial) GlobalLogSession()->LogError("Unbalanced material application");
    FMaterials.reset(); // while the items still see this library whole
}

void TGLMaterialLibrary::DestroyHandles()
{
    // FMaterials is checked because the destructor resets it.
    if (FMaterials) Materials()->DestroyHandles();
}

TGLLibMaterial* TGLMaterialLibrary::AddTextureMaterial(const std::string& materialName, const std::string& fileName,
                                                       bool persistent)
{
    // A persistent material loads its image now. Otherwise the picture-file image only records the
    // file name.
    TGLLibMaterial* const result = AddTextureMaterial(materialName, nullptr);
    TGLTexture* const texture = result->Material()->Texture();
    if (persistent) {
        if (!fileName.empty()) texture->Image()->LoadFromFile(fileName);
    } else {
        texture->SetImageClassName(ClassNameOf<TGLPicFileImage>());
        static_cast<TGLPicFileImage*>(texture->Image())->SetPictureFileName(fileName);
    }
    return result;
}

TGLLibMaterial* TGLMaterialLibrary::AddTextureMaterial(const std::string& materialName, TGraphic* graphic)
{
    TGLLibMaterial* const result = Materials()->Add();
    result->SetName(materialName);
    TGLTexture* const texture = result->Material()->Texture();
    // Every texture material starts with mipmapped filtering, modulate mode, enabled, and a
    // persistent image.
    texture->SetMinFilter(miLinearMipmapLinear);
    texture->SetMagFilter(maLinear);
    texture->SetTextureMode(tmModulate);
    texture->SetDisabled(false);
    texture->SetImageClassName(ClassNameOf<TGLPersistentImage>());
    if (graphic) texture->Image()->Assign(graphic);
    return result;
}

TGLLibMaterial* TGLMaterialLibrary::LibMaterialByName(const std::string& AName) const
{
    return Materials()->GetLibMaterialByName(AName);
}

TGLTexture* TGLMaterialLibrary::TextureByName(const std::string& LibMatName) const
{
    // An empty name gives null, and an unknown name throws.
    if (LibMatName.empty()) return nullptr;
    if (TGLLibMaterial* libMat = LibMaterialByName(LibMatName)) return libMat->Material()->Texture();
    throw ETexture("Error: " + Format("Material \"%s\" not found in current Material Library!", {LibMatName}));
}

std::string TGLMaterialLibrary::GetNameOfTexture(const TGLTexture* texture) const
{
    // A null texture gives an empty name.
    return texture ? Materials()->GetNameOfTexture(texture) : std::string();
}

std::string TGLMaterialLibrary::GetNameOfLibMaterial(const TGLLibMaterial* libMat) const
{
    return libMat ? Materials()->GetNameOfLibMaterial(libMat) : std::string();
}

void RegisterGLMaterialClasses()
{
    // Registers the library, material and shader classes by name.
    RegisterClasses<TGLMaterialLibrary, TGLMaterial, TGLShader>();
}

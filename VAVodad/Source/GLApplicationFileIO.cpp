/*
 * Lets an application reroute engine file access through two hooks held in globals under one
 * mutex, and falls back on the disk whenever a hook is unset or gives no stream. Readers copy a
 * hook under the lock and call it only after releasing the lock, so a hook may itself set hooks
 * without deadlocking. TGLDataFile's file methods go through CreateHookedFileStream and
 * SaveHookedFile. Formats therefore override only the stream methods, whose base versions fail an
 * assertion.
 */
#include "GLApplicationFileIO.h"

#include "FileUtils.h"

#include <mutex>
#include <typeinfo>

namespace {

std::mutex gHookLock;
TGLStreamFactoryHook gStreamFactoryHook;
TGLFileExistsHook gFileExistsHook;

// The hook is returned as a copy, so the caller runs it after the lock is released.
TGLStreamFactoryHook StreamFactoryHook()
{
    std::lock_guard<std::mutex> guard(gHookLock);
    return gStreamFactoryHook;
}

TGLFileExistsHook FileExistsHook()
{
    std::lock_guard<std::mutex> guard(gHookLock);
    return gFileExistsHook;
}

std::unique_ptr<TStream> HookedStream(const std::string& fileName, uint16_t mode)
{
    const TGLStreamFactoryHook hook = StreamFactoryHook();
    return hook ? hook(fileName, mode) : nullptr;
}

} // namespace

void SetStreamFactoryHook(TGLStreamFactoryHook hook)
{
    std::lock_guard<std::mutex> guard(gHookLock);
    gStreamFactoryHook = std::move(hook);
}

void SetFileExistsHook(TGLFileExistsHook hook)
{
    std::lock_guard<std::mutex> guard(gHookLock);
    gFileExistsHook = std::move(hook);
}

bool FileIOHooksAssigned()
{
    std::lock_guard<std::mutex> guard(gHookLock);
    return gStreamFactoryHook && gFileExistsHook;
}

bool StreamFactoryHookAssigned()
{
    return static_cast<bool>(StreamFactoryHook());
}

std::unique_ptr<TStream> CreateHookedFileStream(const std::string& fileName, uint16_t mode)
{
    // A hook that gives no stream leaves the file to the disk rather than handing callers nothing.
    if (std::unique_ptr<TStream> stream = HookedStream(fileName, mode)) return stream;
    // A mode counts as creating only when it holds every bit of fmCreate.
    if ((mode & fmCreate) != fmCreate && !FileExists(fileName))
        throw EFOpenError("File not found: \"" + fileName + "\"");
    return std::make_unique<TFileStream>(fileName, mode);
}

bool HookedFileExists(const std::string& fileName)
{
    if (const TGLFileExistsHook hook = FileExistsHook()) return hook(fileName);
    return FileExists(fileName);
}

void SaveHookedFile(const std::string& fileName, const std::function<void(TStream&)>& write)
{
    // The hook is asked with fmCreate; a null stream sends the write to the disk.
    if (std::unique_ptr<TStream> stream = HookedStream(fileName, fmCreate))
        write(*stream);
    else
        ReplaceFileAtomically(fileName, write);
}

void TGLDataFile::LoadFromFile(const std::string& fileName)
{
    // The name is set before the open, so it stays set even when opening throws.
    SetResourceName(ExtractFileName(fileName));
    // The unique_ptr frees the stream whether LoadFromStream returns or throws.
    const std::unique_ptr<TStream> stream = CreateHookedFileStream(fileName, fmOpenRead | fmShareDenyNone);
    LoadFromStream(*stream);
}

void TGLDataFile::SaveToFile(const std::string& fileName)
{
    SetResourceName(ExtractFileName(fileName));
    SaveHookedFile(fileName, [this](TStream& stream) { SaveToStream(stream); });
}

void TGLDataFile::LoadFromStream(TStream& stream)
{
    Assert(false, "Imaport for " + ClassName() + " to " + ClassNameOf(typeid(stream)) + " not available.",
           "VAVodad\\Source\\GLApplicationFileIO", 322);
}

void TGLDataFile::SaveToStream(TStream& stream)
{
    Assert(false, "Export for " + ClassName() + " to " + ClassNameOf(typeid(stream)) + " not available.",
           "VAVodad\\Source\\GLApplicationFileIO", 330);
}

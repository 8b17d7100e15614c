// A seam on the calls by which a save puts its files on the disk (DurableFileCalls): it lists the calls made into
// one saves folder, each with the file it was for (as the save's next step names it), and makes one of them fail
// or lie. The calls are those the program makes, counted on a real save.
#pragma once

#include "DurableFileCalls.h"
#include "GLApplicationFileIO.h"
#include "SysUtils.h"
#include "UGH_data.h"
#include "UGH_savestore.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

// The path of the file or folder open as handle, as the system names it.
inline std::string HandlePath(int handle)
{
    char path[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(handle);
    const ssize_t length = ::readlink(link.c_str(), path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

// What a call of a save does.
enum class TSaveCall { Write, SyncFile, Rename, SyncFolder };

// What a faulted call does instead: a write that changes a byte, takes half (and says so), takes none, or takes
// half and says it took all; a flush or a rename that fails with EIO.
enum class TSaveFault { Flip, Short, Zero, Lie, Fail };

inline const char* SaveCallName(TSaveCall call)
{
    constexpr std::array<const char*, 4> cNames = {"write", "flush of the file", "rename", "flush of the folder"};
    return cNames[static_cast<std::size_t>(call)];
}

inline const char* SaveFaultName(TSaveFault fault)
{
    constexpr std::array<const char*, 5> cNames = {"flip", "short", "zero", "lie", "fail"};
    return cNames[static_cast<std::size_t>(fault)];
}

// Whether fault is one a call of that kind can suffer.
inline bool FaultFits(TSaveFault fault, TSaveCall call)
{
    return (call == TSaveCall::Write) == (fault != TSaveFault::Fail);
}

struct TSaveCallMade {
    TSaveCall kind;
    std::string where; // the folder or file the call went to, as the system names it
    std::string file;  // the file of the save the call was for; "" when no step named it
};

class TSaveFaults {
public:
    static constexpr std::size_t cNone = std::numeric_limits<std::size_t>::max();

    // Seams the calls into saves (the saves folder as it lies on the disk, without a trailing separator), making
    // call number at (from 0, counting only those into saves) suffer fault.
    explicit TSaveFaults(std::string saves, std::size_t at = cNone, TSaveFault fault = TSaveFault::Fail)
        : FSaves(std::move(saves)), FAt(at), FFault(fault), FCalls(DurableFileCalls)
    {
        DurableFileCalls = {
            [this](int handle, const void* bytes, size_t count) { return Write(handle, bytes, count); },
            [this](int handle) { return Fails(TSaveCall::SyncFile, handle) ? Failed() : FCalls.syncFile(handle); },
            [this](int folder, const char* from, const char* to) {
                return Fails(TSaveCall::Rename, folder) ? Failed() : FCalls.rename(folder, from, to);
            },
            [this](int folder) { return Fails(TSaveCall::SyncFolder, folder) ? Failed() : FCalls.syncFolder(folder); },
        };
        // The calls since the last step that stored a file were that file's.
        FSteps = SaveStepTaken;
        SaveStepTaken = [this](const std::string& step) {
            if (!step.starts_with("stored ") && !step.starts_with("switched ")) return;
            const std::string file = step.substr(step.rfind('/') + 1);
            for (std::size_t k = FNamed; k < FMade.size(); ++k) FMade[k].file = file;
            FNamed = FMade.size();
        };
    }
    ~TSaveFaults()
    {
        DurableFileCalls = FCalls;
        SaveStepTaken = FSteps;
    }
    TSaveFaults(const TSaveFaults&) = delete;
    TSaveFaults& operator=(const TSaveFaults&) = delete;

    const std::vector<TSaveCallMade>& Calls() const { return FMade; }
    // Whether the call to fault was made.
    bool Faulted() const { return FAt < FMade.size(); }

private:
    std::string FSaves;
    std::size_t FAt;
    TSaveFault FFault;
    TDurableFileCalls FCalls;
    std::function<void(const std::string& step)> FSteps;
    std::vector<TSaveCallMade> FMade;
    std::size_t FNamed = 0;

    // Lists a call when it goes into the saves folder; whether it is the one to fault.
    bool Fails(TSaveCall kind, int handle)
    {
        const std::string where = HandlePath(handle);
        if (where != FSaves && !where.starts_with(FSaves + "/")) return false;
        FMade.push_back({kind, where, ""});
        return FMade.size() - 1 == FAt && FaultFits(FFault, kind);
    }
    static int Failed()
    {
        errno = EIO;
        return -1;
    }
    ssize_t Write(int handle, const void* bytes, size_t count)
    {
        if (!Fails(TSaveCall::Write, handle)) return FCalls.write(handle, bytes, count);
        const size_t half = std::max<size_t>(count / 2, 1);
        switch (FFault) {
        case TSaveFault::Flip: {
            std::string changed(static_cast<const char*>(bytes), count);
            changed[count / 2] = static_cast<char>(changed[count / 2] ^ 1);
            return FCalls.write(handle, changed.data(), count);
        }
        case TSaveFault::Short: return FCalls.write(handle, bytes, half);
        case TSaveFault::Zero: return 0;
        case TSaveFault::Lie: return FCalls.write(handle, bytes, count - half) < 0 ? -1 : static_cast<ssize_t>(count);
        case TSaveFault::Fail: break;
        }
        return Failed();
    }
};

// The hooks a save test sets, each put back by its guard however the test ends, so that one failure costs no
// other test: the game's file door's stream hook, the call after each step of a save, and set folders the save can
// neither clear nor be let clear (as one another user owns, or a read-only one), refused with EACCES.
class TStreamHook {
public:
    explicit TStreamHook(TGLStreamFactoryHook hook) { SetStreamFactoryHook(std::move(hook)); }
    ~TStreamHook() { SetStreamFactoryHook(nullptr); }
    TStreamHook(const TStreamHook&) = delete;
    TStreamHook& operator=(const TStreamHook&) = delete;
};

class TStepHook : public TScopedValue<std::function<void(const std::string& step)>> {
public:
    explicit TStepHook(std::function<void(const std::string& step)> hook)
        : TScopedValue(SaveStepTaken, std::move(hook))
    {
    }
};

class TStuckFolders {
public:
    // The folders, as the disk names them, without their trailing separator; a test may change them.
    std::vector<std::string> paths;

    explicit TStuckFolders(std::vector<std::string> stuck) : paths(std::move(stuck)), FCalls(SaveFolderCalls)
    {
        SaveFolderCalls.remove = [this](const std::string& path) { return Stuck(path) ? EACCES : FCalls.remove(path); };
        SaveFolderCalls.mayRemove = [this](const std::string& path) {
            return Stuck(path) ? EACCES : FCalls.mayRemove(path);
        };
    }
    ~TStuckFolders() { SaveFolderCalls = FCalls; }
    TStuckFolders(const TStuckFolders&) = delete;
    TStuckFolders& operator=(const TStuckFolders&) = delete;

private:
    TSaveFolderCalls FCalls;
    bool Stuck(const std::string& path) const { return std::find(paths.begin(), paths.end(), path) != paths.end(); }
};

// The bytes of the regular files under folder.
inline std::uintmax_t BytesUnder(const std::filesystem::path& folder)
{
    std::uintmax_t bytes = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) bytes += entry.file_size();
    return bytes;
}

// A saves folder on a disk of the given size, through the same seam: a write into it that would make its files
// (those named in it and the unnamed one being written) and what other programs hold on the disk more bytes than
// that fails with ENOSPC, as a full disk refuses it; the room the save asks for is what is left.
class TSaveQuota {
public:
    TSaveQuota(std::string saves, std::uintmax_t bytes)
        : FSaves(std::move(saves)), FBytes(bytes), FCalls(DurableFileCalls), FFolderCalls(SaveFolderCalls)
    {
        DurableFileCalls.write = [this](int handle, const void* data, size_t count) -> ssize_t {
            if (!Inside(handle) || Used(handle) + count <= FBytes) return FCalls.write(handle, data, count);
            errno = ENOSPC;
            return -1;
        };
        SaveFolderCalls.room = [this](const std::string&) {
            return std::optional<TDiskRoom>(TDiskRoom{FBytes - std::min(FBytes, Used(-1)), 1});
        };
    }
    ~TSaveQuota()
    {
        DurableFileCalls = FCalls;
        SaveFolderCalls = FFolderCalls;
    }
    TSaveQuota(const TSaveQuota&) = delete;
    TSaveQuota& operator=(const TSaveQuota&) = delete;

    // The bytes other programs hold on the disk.
    std::uintmax_t others = 0;

private:
    std::string FSaves;
    std::uintmax_t FBytes;
    TDurableFileCalls FCalls;
    TSaveFolderCalls FFolderCalls;

    bool Inside(int handle) const { return HandlePath(handle).starts_with(FSaves + "/"); }
    // The bytes of the disk in use: the saves folder's files, with those of the file being written while it has no
    // name yet, and the other programs'.
    std::uintmax_t Used(int handle) const
    {
        std::uintmax_t used = BytesUnder(FSaves) + others;
        struct stat status {};
        if (handle >= 0 && ::fstat(handle, &status) == 0 && status.st_nlink == 0)
            used += static_cast<std::uintmax_t>(status.st_size);
        return used;
    }
};

// Each removal of a save (SaveFolderCalls.remove) listed, with the path it was for; the one numbered at (from 0)
// stops halfway, as a disk error stops it: it removes one file under the path, then fails with EIO.
class TRemovalFaults {
public:
    explicit TRemovalFaults(std::size_t at = std::numeric_limits<std::size_t>::max())
        : FAt(at), FCalls(SaveFolderCalls)
    {
        SaveFolderCalls.remove = [this](const std::string& path) {
            FMade.push_back(path);
            if (FMade.size() - 1 != FAt) return FCalls.remove(path);
            std::error_code error;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(path, error))
                if (entry.is_regular_file()) {
                    std::filesystem::remove(entry.path(), error);
                    break;
                }
            return EIO;
        };
    }
    ~TRemovalFaults() { SaveFolderCalls = FCalls; }
    TRemovalFaults(const TRemovalFaults&) = delete;
    TRemovalFaults& operator=(const TRemovalFaults&) = delete;

    const std::vector<std::string>& Calls() const { return FMade; }

private:
    std::size_t FAt;
    TSaveFolderCalls FCalls;
    std::vector<std::string> FMade;
};

// Files marked immutable, which not even their owner can remove, each freed again as the guard goes.
class TImmutableFiles {
public:
    TImmutableFiles() = default;
    ~TImmutableFiles()
    {
        for (const std::string& file : FFiles) Mark(file, false);
    }
    TImmutableFiles(const TImmutableFiles&) = delete;
    TImmutableFiles& operator=(const TImmutableFiles&) = delete;

    // Whether the file system took the mark (it needs a right a process may lack, and a file system that keeps it).
    bool Fix(const std::string& file)
    {
        if (!Mark(file, true)) return false;
        FFiles.push_back(file);
        return true;
    }
    void Free(const std::string& file)
    {
        if (Mark(file, false)) FFiles.erase(std::remove(FFiles.begin(), FFiles.end(), file), FFiles.end());
    }

private:
    std::vector<std::string> FFiles;

    static bool Mark(const std::string& file, bool on)
    {
        const int handle = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (handle < 0) return false;
        int flags = 0;
        bool done = ::ioctl(handle, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = done && ::ioctl(handle, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(handle);
        return done;
    }
};

// The saved game store's one door to the disk: what the store asks of an entry, the bytes it reads and stores
// (through the game's file door), the calls that make and clear its folders, the lock of a saves folder, and the
// words of its refusals.
#include "UGH_savestore.h"

#include "FileUtils.h"
#include "GLApplicationFileIO.h"
#include "Streams.h"
#include "ZODLog.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// The reason after a colon of the store's sentence: a word that starts a sentence of the system's ("Input", "A")
// is written small there; a name in capitals stays.
std::string InSentence(std::string reason)
{
    if (reason.size() > 1 && std::isupper(static_cast<unsigned char>(reason[0])) &&
        (std::islower(static_cast<unsigned char>(reason[1])) || reason[1] == ' '))
        reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    return reason;
}

// The reason a refusal of the file door gives after the file it names ("Cannot write file "<name>". <reason>"),
// else the whole message.
std::string_view RefusalReason(std::string_view message)
{
    if (const std::size_t end = message.find("\". "); message.starts_with("Cannot ") && end != std::string_view::npos)
        return message.substr(end + 3);
    return message;
}

int ErrorOf(const std::error_code& error)
{
    return error ? error.value() : 0;
}

// Lock errors of a file system that keeps no locks (a network share without its lock service).
bool LocksUnkept(int error)
{
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS;
}

// Whether the entry alone may be removed: 0, or the errno value of the refusal.
int MayRemoveEntry(const std::string& path)
{
    const std::string parent = std::filesystem::path(path).parent_path().string();
    if (::access(parent.c_str(), W_OK | X_OK) != 0) return errno;
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return errno == ENOENT ? 0 : errno;
    if (S_ISDIR(status.st_mode) && ::access(path.c_str(), W_OK | X_OK) != 0) return errno;
    if (!S_ISDIR(status.st_mode) && !S_ISREG(status.st_mode)) return 0;
    const int handle = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0) return 0;
    int flags = 0;
    const bool fixed = ::ioctl(handle, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
    ::close(handle);
    return fixed ? EPERM : 0;
}

} // namespace

bool DiskFull(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

std::string ReasonOf(int error)
{
    if (DiskFull(error)) return "no space left on the disk";
    return InSentence(std::strerror(error));
}

std::string WithReasonOf(std::string text, int error)
{
    if (error == 0) return text;
    const std::string system = std::strerror(error), own = ReasonOf(error);
    for (std::size_t at = 0; (at = text.find(system, at)) != std::string::npos; at += own.size())
        text.replace(at, system.size(), own);
    return text;
}

std::string BytesText(std::uintmax_t bytes)
{
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::string PathLine(const std::string& path)
{
    return (path.ends_with('/') ? "Folder: " : "File: ") + path;
}

void LogSaves(const std::string& words, const std::string& path)
{
    GlobalLogSession()->LogWarning(words + (words.ends_with('.') ? "" : ".") + "\r\n" + PathLine(path));
}

std::string Refusal(const char* act, const std::string& path, const std::string& reason, bool named)
{
    const bool folder = path.ends_with('/');
    const std::string_view trimmed = std::string_view(path).substr(0, path.size() - (folder ? 1 : 0));
    std::string words = std::string("The game cannot be ") + act + ": ";
    if (named) words += std::string(trimmed.substr(trimmed.rfind('/') + 1)) + ": ";
    words += InSentence(reason);
    if (!words.ends_with('.')) words += '.';
    return words + "\r\n" + PathLine(path);
}

void CannotBe(const char* act, const std::string& path, const std::string& reason, bool named)
{
    throw EGameDataError(Refusal(act, path, reason, named));
}

TEntryLook LookAt(const std::string& path)
{
    TEntryLook look;
    // The hooks' files are not the disk's: a set folder is taken as there, a file as the hook answers.
    if (FileIOHooksAssigned()) {
        look.kind = path.ends_with('/') ? TEntryLook::Folder : HookedFileExists(path) ? TEntryLook::File
                                                                                        : TEntryLook::None;
        return look;
    }
    const std::string resolved = ResolvePath(path);
    struct stat status {};
    if (::lstat(resolved.c_str(), &status) != 0) return look;
    look.kind = S_ISREG(status.st_mode) ? TEntryLook::File : S_ISDIR(status.st_mode) ? TEntryLook::Folder
                                                                                    : TEntryLook::Other;
    look.mode = status.st_mode & 07777;
    if (look.kind == TEntryLook::File) look.size = static_cast<std::uintmax_t>(status.st_size);
    look.mayLookInto = look.kind != TEntryLook::Folder || ::access(resolved.c_str(), R_OK | X_OK) == 0;
    std::error_code error;
    look.written = std::filesystem::last_write_time(resolved, error);
    if (error) look.written = std::filesystem::file_time_type::min();
    return look;
}

bool FileThere(const std::string& path)
{
    return HookedFileExists(path);
}

std::string StoredBytes(const std::string& path)
{
    errno = 0;
    try {
        const std::unique_ptr<TStream> stream = CreateHookedFileStream(path, fmOpenRead | fmShareDenyNone);
        std::string bytes(static_cast<std::size_t>(std::max<int64_t>(stream->Size(), 0)), '\0');
        stream->ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        return bytes;
    } catch (const Exception& e) {
        const int error = errno;
        throw EGameDataError(path + ": the file cannot be read: " +
                             (error != 0 ? ReasonOf(error) : InSentence(std::string(RefusalReason(e.Message())))));
    }
}

void StoreBytes(const std::string& path, std::string_view bytes)
{
    SaveHookedFile(path, [&](TStream& stream) { stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size())); });
}

TSaveFolderCalls SaveFolderCalls = {
    // A folder that is there already is not made: EEXIST.
    [](const std::string& folder) { return ::mkdir(folder.c_str(), 0777) == 0 ? 0 : errno; },
    [](const std::string& path) {
        std::error_code error;
        std::filesystem::remove_all(path, error); // a link goes, never what it leads to
        return ErrorOf(error);
    },
    [](const std::string& from, const std::string& to) {
        return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
    },
    // The entry and everything under it must go: each one's folder must take the removal, and none may be marked
    // immutable or append-only, which even its owner cannot remove.
    [](const std::string& path) {
        namespace fs = std::filesystem;
        if (const int error = MayRemoveEntry(path); error != 0) return error;
        std::error_code error;
        if (!fs::is_directory(fs::symlink_status(path, error))) return 0;
        for (fs::recursive_directory_iterator entry(path, error), end; !error && entry != end; entry.increment(error))
            if (const int refused = MayRemoveEntry(entry->path().string()); refused != 0) return refused;
        return ErrorOf(error);
    },
    [](const std::string& folder) -> std::optional<TDiskRoom> {
        struct statvfs disk {};
        if (::statvfs(folder.c_str(), &disk) != 0 || disk.f_frsize == 0) return std::nullopt;
        return TDiskRoom{std::uintmax_t(disk.f_bavail) * disk.f_frsize, disk.f_frsize};
    },
};

std::function<void(const std::string& step)> SaveStepTaken;

void StepTaken(const std::string& step)
{
    if (SaveStepTaken) SaveStepTaken(step);
}

bool RemoveLogged(const std::string& path)
{
    const std::string resolved = path.ends_with('/') ? path.substr(0, path.size() - 1) : path;
    if (const int error = SaveFolderCalls.remove(resolved); error != 0) {
        LogSaves("What a save meant to remove stays: " + ReasonOf(error), path);
        return false;
    }
    StepTaken("removed " + path);
    return true;
}

std::function<int(int handle, int operation)> SavesFolderLock = ::flock;

TSavesLock::TSavesLock(const std::string& folder, bool exclusive, std::chrono::milliseconds wait,
                       const TMapProgress& waiting, const char* act)
{
    FHandle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (FHandle < 0) CannotBe(act, folder + "/", ReasonOf(errno));
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (SavesFolderLock(FHandle, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EINTR) continue;
        if (LocksUnkept(error)) {
            LogSaves(std::string("The saves folder cannot be locked: ") + ReasonOf(error) + ": the saved game is " +
                         (exclusive ? "stored" : "read") + " without a lock",
                     folder + "/");
            break;
        }
        if (error != EWOULDBLOCK) {
            ::close(FHandle);
            CannotBe(act, folder + "/", ReasonOf(error));
        }
        if (std::chrono::steady_clock::now() >= deadline) return;
        if (waiting) waiting("Another game is saving into this folder: waiting for it to finish");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FHeld = true;
}

TSavesLock::~TSavesLock()
{
    ::close(FHandle);
}

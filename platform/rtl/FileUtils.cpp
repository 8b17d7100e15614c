#include "FileUtils.h"

#include "DurableFileCalls.h"
#include "Streams.h"
#include "SysUtils.h"
#include "TextEncoding.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace {

bool IsDelimiter(char c)
{
    return c == '/' || c == '\\';
}

size_t NameStart(std::string_view fileName)
{
    const size_t last = fileName.find_last_of("/\\");
    return last == std::string_view::npos ? 0 : last + 1;
}

bool Exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Folds a name for case-insensitive lookup. Only valid UTF-8 is folded: a byte that starts no valid sequence
// stays as it is, so two different invalid names (or one and U+FFFD) never fold to the same key.
std::string FoldCase(std::string_view name)
{
    std::string folded;
    folded.reserve(name.size());
    for (size_t pos = 0; pos < name.size();) {
        const size_t start = pos;
        const char32_t c = NextUtf8CodePoint(name, pos);
        if (c == 0xFFFD && pos - start == 1)
            folded += name[start];
        else
            AppendUtf8(folded, UnicodeLowerCase(c));
    }
    return folded;
}

// Directory listings for the case-insensitive fallback, re-read when the folder's modification time changes.
class TListingCache {
public:
    // The entry of folder whose name equals name case-insensitively ("" when none); the first in byte order
    // when several do.
    std::string Find(const std::string& folder, std::string_view name)
    {
        struct stat st;
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::string();
        const std::string key = FoldCase(name);
        std::lock_guard<std::mutex> lock(FMutex);
        TListing& listing = FListings[folder];
        if (!listing.valid || listing.modified.tv_sec != st.st_mtim.tv_sec ||
            listing.modified.tv_nsec != st.st_mtim.tv_nsec) {
            Read(folder, listing);
            listing.modified = st.st_mtim;
            listing.valid = true;
        }
        const auto found = listing.names.find(key);
        return found == listing.names.end() ? std::string() : found->second;
    }

private:
    struct TListing {
        bool valid = false;
        timespec modified{};
        std::unordered_map<std::string, std::string> names; // folded name -> name on disk
    };

    static void Read(const std::string& folder, TListing& listing)
    {
        listing.names.clear();
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) return;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            auto [at, added] = listing.names.try_emplace(FoldCase(name), name);
            if (!added && name < at->second) at->second = name;
        }
        ::closedir(dir);
    }

    std::mutex FMutex;
    std::unordered_map<std::string, TListing> FListings;
};

TListingCache& ListingCache()
{
    static TListingCache cache;
    return cache;
}

std::string CurrentFolder()
{
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string(".");
}

std::string CannotCreate(const std::string& fileName, int error)
{
    return "Cannot create file \"" + fileName + "\". " + std::strerror(error);
}

// A temporary file's name: ".~", the writing process's id and a counter, each as eight hexadecimal digits, and
// ".tmp".
constexpr const char* cTemporaryName = ".~%08x%08x.tmp";
constexpr std::size_t cTemporaryNameLength = 22;

// The process that named a temporary file, or 0 when name is not one.
pid_t TemporaryFileOwner(std::string_view name)
{
    if (name.size() != cTemporaryNameLength || !name.starts_with(".~") || !name.ends_with(".tmp")) return 0;
    unsigned owner = 0;
    const char* digits = name.data() + 2;
    const auto [end, error] = std::from_chars(digits, digits + 8, owner, 16);
    return error == std::errc() && end == digits + 8 ? static_cast<pid_t>(owner) : 0;
}

// RemoveOrphanedTemporaryFiles of a resolved folder. A running process's temporary file may be in the middle of
// its write, so only those of processes that no longer run go.
void RemoveTemporaryFilesOfTheDead(const std::string& folder)
{
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t owner = TemporaryFileOwner(entry->d_name);
        if (owner > 0 && owner != self && ::kill(owner, 0) != 0 && errno == ESRCH)
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

// Whether this process writes into folder for the first time. Temporary files are left only by writers that
// died, so a folder tidied once holds none of an earlier process; one that dies later leaves its file to the
// next process that writes there.
bool FirstWriteInto(const std::string& folder)
{
    // A forked child is a process of its own: it starts with no folder written.
    static std::atomic<unsigned> forks = (::pthread_atfork(nullptr, nullptr, [] { ++forks; }), 0u);
    static std::mutex mutex;
    static std::unordered_set<std::string> written;
    static unsigned writtenAfter = 0; // the number of forks when written was filled
    const std::string key = folder.starts_with('/') ? folder : CurrentFolder() + '/' + folder;
    std::lock_guard<std::mutex> lock(mutex);
    if (writtenAfter != forks) {
        written.clear();
        writtenAfter = forks;
    }
    return written.insert(key).second;
}

// Runs make (answering 0 or an errno value) with fresh temporary names until one is not taken, a few times at
// most; answers the name that worked, or "" with errno set. The names are short and of a fixed length, so they
// fit wherever the target's own name fits.
template <class Make> std::string WithFreshTemporaryName(Make make)
{
    static std::atomic<unsigned> counter{0};
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, cTemporaryName, static_cast<unsigned>(::getpid()), counter++);
        error = make(name);
        if (error == 0) return name;
    }
    errno = error;
    return std::string();
}

// A handle that is closed with its holder.
class THandle {
public:
    explicit THandle(int handle) : FHandle(handle) {}
    ~THandle()
    {
        if (FHandle >= 0) ::close(FHandle);
    }
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;
    int Get() const { return FHandle; }

private:
    int FHandle;
};

// Links the unnamed file by its handle where the system lets the file's opener do that, else by its name in /proc.
int LinkByHandle(int handle, int folder, const char* name)
{
    if (::linkat(handle, "", folder, name, AT_EMPTY_PATH) == 0) return 0;
    if (errno == EEXIST) return errno;
    const std::string self = "/proc/self/fd/" + std::to_string(handle);
    return ::linkat(AT_FDCWD, self.c_str(), folder, name, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

// What stopped a write of a file short: the system's error, or none where a write took no byte without one.
struct TWriteStop {
    int error = 0;
    bool stopped = false;
};

// Writes count bytes to handle through the durable write's calls, a short write continued; false where a write
// failed or took none, why in stop.
bool WriteAll(int handle, const char* bytes, size_t count, TWriteStop& stop)
{
    for (size_t done = 0; done < count;) {
        const ssize_t written = DurableFileCalls.write(handle, bytes + done, count - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            stop = {written < 0 ? errno : 0, true};
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

// Copies the whole of the file from into to, on the disk when it returns; 0, or the errno value of the failure
// (EIO where a write took no byte).
int CopyFileContents(int from, int to)
{
    char buffer[64 * 1024];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(from, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return DurableFileCalls.syncFile(to) == 0 ? 0 : errno;
        if (TWriteStop stop; !WriteAll(to, buffer, static_cast<size_t>(n), stop)) return stop.error ? stop.error : EIO;
        at += n;
    }
}

// The stream a durable write writes its file through: every write goes through the durable write's calls, and one
// that stops says why.
class TDurableStream : public TFileStream {
public:
    TDurableStream(int handle, const std::string& fileName) : TFileStream(handle, fileName), FHandle(handle) {}
    int64_t Write(const void* buffer, int64_t count) override
    {
        if (count <= 0 || FStop.stopped) return 0;
        return WriteAll(FHandle, static_cast<const char*>(buffer), static_cast<size_t>(count), FStop) ? count : 0;
    }
    const TWriteStop& Stop() const { return FStop; }

private:
    int FHandle;
    TWriteStop FStop;
};

} // namespace

std::function<int(int handle, int folder, const char* name)> LinkUnnamedFile = LinkByHandle;

TDurableFileCalls DurableFileCalls{
    ::write, ::fsync, [](int folder, const char* from, const char* to) { return ::renameat(folder, from, folder, to); },
    ::fsync};

void RemoveOrphanedTemporaryFiles(const std::string& folder)
{
    RemoveTemporaryFilesOfTheDead(ResolvePath(folder));
}

std::string ProgramFolder()
{
    static const std::string folder = [] {
        char buffer[PATH_MAX];
        const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        if (length <= 0) return CurrentFolder();
        const std::string_view path(buffer, static_cast<size_t>(length));
        return std::string(path.substr(0, std::max<size_t>(path.rfind('/'), 1)));
    }();
    return folder;
}

std::string ExtractFilePath(std::string_view fileName)
{
    return std::string(fileName.substr(0, NameStart(fileName)));
}

std::string ExtractFileName(std::string_view fileName)
{
    return std::string(fileName.substr(NameStart(fileName)));
}

std::string ExtractFileExt(std::string_view fileName)
{
    const size_t dot = fileName.rfind('.');
    return dot == std::string_view::npos || dot < NameStart(fileName) ? std::string()
                                                                       : std::string(fileName.substr(dot));
}

std::string ChangeFileExt(std::string_view fileName, std::string_view extension)
{
    const size_t dot = fileName.rfind('.');
    const size_t end = dot == std::string_view::npos || dot < NameStart(fileName) ? fileName.size() : dot;
    return std::string(fileName.substr(0, end)) + std::string(extension);
}

std::string IncludeTrailingPathDelimiter(std::string_view path)
{
    std::string result(path);
    if (result.empty() || !IsDelimiter(result.back())) result += '/';
    return result;
}

std::string ResolvePath(std::string_view fileName)
{
    std::string path(fileName);
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty() || Exists(path)) return path;

    // The longest leading part that exists as spelled stays; the parts after it are looked up one by one.
    const std::string base = path[0] == '/' ? std::string() : CurrentFolder() + '/';
    size_t kept = path.size();
    do {
        kept = kept == 0 ? std::string::npos : path.rfind('/', kept - 1);
    } while (kept != std::string::npos && kept > 0 && !Exists(base + path.substr(0, kept)));
    size_t pos = kept == std::string::npos ? 0 : kept + 1;
    std::string resolved = path.substr(0, pos);
    while (pos < path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string::npos) end = path.size();
        const std::string_view part = std::string_view(path).substr(pos, end - pos);
        std::string next = resolved + std::string(part);
        if (!part.empty() && part != "." && part != ".." && !Exists(base + next)) {
            const std::string found = ListingCache().Find(base + (resolved.empty() ? "." : resolved), part);
            if (found.empty()) {
                resolved.append(path, pos); // no match: the rest stays as given
                break;
            }
            next = resolved + found;
        }
        resolved = std::move(next);
        if (end < path.size()) resolved += '/';
        pos = end + 1;
    }
    return resolved;
}

bool FileExists(std::string_view fileName)
{
    struct stat st;
    return ::stat(ResolvePath(fileName).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

TFolderSnapshot::TFolderSnapshot() = default;
TFolderSnapshot::~TFolderSnapshot() = default;

bool TFolderSnapshot::FileExists(std::string_view fileName)
{
    std::string path(fileName);
    std::replace(path.begin(), path.end(), '\\', '/');
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    const std::string_view name = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
    if (name.empty() || name == "." || name == "..") return false;

    auto [at, added] = FListings.try_emplace(folder);
    std::unordered_set<std::string>& listing = at->second;
    if (added) {
        // Regular files only, links followed.
        const std::string resolved = IncludeTrailingPathDelimiter(ResolvePath(folder));
        if (DIR* dir = ::opendir(resolved.c_str())) {
            while (const dirent* entry = ::readdir(dir)) {
                const std::string_view entryName = entry->d_name;
                bool file = entry->d_type == DT_REG;
                if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
                    struct stat st;
                    file = ::stat((resolved + std::string(entryName)).c_str(), &st) == 0 && S_ISREG(st.st_mode);
                }
                if (!file) continue;
                listing.insert(FoldCase(entryName));
            }
            ::closedir(dir);
        }
    }
    return listing.contains(FoldCase(name));
}

bool DirectoryExists(std::string_view folder)
{
    struct stat st;
    return ::stat(ResolvePath(folder).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(std::string_view folder)
{
    if (folder.empty()) return false;
    std::error_code error;
    std::filesystem::create_directories(ResolvePath(folder), error);
    return DirectoryExists(folder);
}

bool DeleteFile(std::string_view fileName)
{
    return ::unlink(ResolvePath(fileName).c_str()) == 0;
}

bool RenameFile(std::string_view oldName, std::string_view newName)
{
    const std::string target = ResolvePath(newName);
    return !Exists(target) && ::rename(ResolvePath(oldName).c_str(), target.c_str()) == 0;
}

void ReplaceFileAtomically(const std::string& fileName, const std::function<void(TStream&)>& write)
{
    // A NUL would cut every name built from this one short.
    if (fileName.find('\0') != std::string::npos) throw EFCreateError(CannotCreate(fileName, EINVAL));
    // A name that exists as spelled needs no lookup: one call tells that and the old file's rights.
    std::string target(fileName);
    std::replace(target.begin(), target.end(), '\\', '/');
    struct stat old;
    bool replaces = ::stat(target.c_str(), &old) == 0;
    if (!replaces) {
        std::string resolved = ResolvePath(target);
        if (resolved != target) replaces = ::stat(resolved.c_str(), &old) == 0;
        target = std::move(resolved);
    }
    const std::string folder = ExtractFilePath(target);
    const std::string name = ExtractFileName(target);

    // The folder stays open for the file's creation, its rename and the flush of the rename. A folder that may be
    // written but not read still takes the file; its rename then reaches the disk in the system's own time.
    const char* const folderPath = folder.empty() ? "." : folder.c_str();
    int opened = ::open(folderPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0 && errno == EACCES) opened = ::open(folderPath, O_PATH | O_DIRECTORY | O_CLOEXEC);
    const THandle dir(opened);
    if (dir.Get() < 0) throw EFCreateError(CannotCreate(fileName, errno));
    if (FirstWriteInto(folder)) RemoveTemporaryFilesOfTheDead(folder);

    // An unnamed file in the target's folder, so that a process killed while writing leaves nothing behind;
    // where the file system has no unnamed files, a named temporary file. The unnamed file is readable so that it
    // can be copied where it may not be named.
    std::string temporary;
    const mode_t mode = replaces ? old.st_mode & 07777 : 0;
    const auto createNamed = [&](int& created) {
        temporary = WithFreshTemporaryName([&](const char* name) {
            created = ::openat(dir.Get(), name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            return created < 0 ? errno : 0;
        });
        if (created < 0) throw EFCreateError(CannotCreate(fileName, errno));
        if (replaces) ::fchmod(created, mode);
    };
    int handle = ::openat(dir.Get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (handle < 0) createNamed(handle);
    else if (replaces) ::fchmod(handle, mode);

    try {
        {
            TDurableStream stream(handle, fileName);
            try {
                write(stream);
            } catch (const EWriteError&) {
                // A short write says only that it stopped: the message names the file and the system's reason,
                // or that the system took no byte and gave none.
                const TWriteStop& stop = stream.Stop();
                if (!stop.stopped) throw;
                const std::string message = "Cannot write file \"" + fileName + "\". " +
                                            (stop.error ? std::strerror(stop.error)
                                                        : "A write of it took 0 bytes and the system gave no reason");
                errno = stop.error;
                throw EWriteError(message);
            }
            if (DurableFileCalls.syncFile(handle) != 0) {
                const int error = errno;
                const std::string message = "Cannot write file \"" + fileName + "\". " + std::strerror(error);
                errno = error;
                throw EWriteError(message);
            }
            // The written file gets a name only now, for the moment until it replaces the target.
            if (temporary.empty()) {
                temporary = WithFreshTemporaryName(
                    [&](const char* name) { return LinkUnnamedFile(handle, dir.Get(), name); });
                if (temporary.empty()) {
                    // Naming refused: the written bytes go into a named temporary file, which is renamed as well.
                    int copy = -1;
                    createNamed(copy);
                    const THandle named(copy);
                    if (const int error = CopyFileContents(handle, copy)) {
                        errno = error;
                        throw EWriteError("Cannot write file \"" + fileName + "\". " + std::strerror(error));
                    }
                }
            }
        }
        if (DurableFileCalls.rename(dir.Get(), temporary.c_str(), name.c_str()) != 0)
            throw EFCreateError(CannotCreate(fileName, errno));
    } catch (...) {
        const int error = errno;
        if (!temporary.empty()) ::unlinkat(dir.Get(), temporary.c_str(), 0);
        errno = error;
        throw;
    }
    // The rename itself on the disk: until it is, a crash may bring back the old file, so a folder that cannot be
    // flushed fails the write. A folder opened only to be named in (one that may be written but not read) has its
    // entries flushed in the system's own time.
    if (DurableFileCalls.syncFolder(dir.Get()) != 0 && errno != EBADF) {
        const int error = errno;
        const std::string message =
            "Cannot write file \"" + fileName + "\". Its folder cannot be flushed to the disk: " + std::strerror(error);
        errno = error;
        throw EWriteError(message);
    }
}

void ReplaceFileAtomically(const std::string& fileName, std::string_view bytes)
{
    ReplaceFileAtomically(fileName,
                          [bytes](TStream& stream) { stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size())); });
}

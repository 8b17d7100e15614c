// Files and folders a test makes unwritable, as a read-only disk refuses a save: no file in them can be written,
// made, renamed or removed, by the root user too (the immutable attribute, where the file system keeps it; else,
// for another user, the write permission taken away). Put back as the guard goes, whatever the test did.
#pragma once

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

class TUnwritableFiles {
public:
    // Every path given, and every file and folder inside a folder given.
    explicit TUnwritableFiles(const std::vector<std::filesystem::path>& paths)
    {
        for (const std::filesystem::path& path : paths) {
            std::error_code error;
            if (std::filesystem::is_directory(path, error))
                for (const auto& entry : std::filesystem::recursive_directory_iterator(path, error))
                    FMade = Lock(entry.path()) && FMade;
            FMade = Lock(path) && FMade;
        }
    }
    ~TUnwritableFiles()
    {
        // Folders were locked after what they hold: they are opened again first.
        for (auto it = FLocked.rbegin(); it != FLocked.rend(); ++it) Unlock(*it);
    }
    TUnwritableFiles(const TUnwritableFiles&) = delete;
    TUnwritableFiles& operator=(const TUnwritableFiles&) = delete;

    // Whether every path could be made unwritable (false for the root user on a file system without the
    // immutable attribute).
    bool Made() const { return FMade; }

private:
    struct TLocked {
        std::filesystem::path Path;
        bool Immutable = false;
        std::filesystem::perms Permissions{};
    };

    static bool SetImmutable(const std::filesystem::path& path, bool on)
    {
        const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        close(fd);
        return done;
    }

    bool Lock(const std::filesystem::path& path)
    {
        std::error_code error;
        const std::filesystem::perms permissions = std::filesystem::status(path, error).permissions();
        if (SetImmutable(path, true)) {
            FLocked.push_back({path, true, permissions});
            return true;
        }
        if (geteuid() == 0) return false;
        std::filesystem::permissions(path, std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                               std::filesystem::perms::others_write,
                                     std::filesystem::perm_options::remove, error);
        if (error) return false;
        FLocked.push_back({path, false, permissions});
        return true;
    }

    static void Unlock(const TLocked& locked)
    {
        if (locked.Immutable) {
            SetImmutable(locked.Path, false);
            return;
        }
        std::error_code error;
        std::filesystem::permissions(locked.Path, locked.Permissions, error);
    }

    std::vector<TLocked> FLocked;
    bool FMade = true;
};

// The system calls by which a file is put on the disk whole (ReplaceFileAtomically), each
// answering as the system call does (-1 with errno set on a failure): a write of a file's bytes, the flush of a
// written file, the rename of a written file over its target in a folder (a handle), and the flush of a folder.
// Tests replace them to make one fail or lie.
#pragma once

#include <cstddef>
#include <functional>

#include <sys/types.h>

struct TDurableFileCalls {
    std::function<ssize_t(int handle, const void* bytes, size_t count)> write;
    std::function<int(int handle)> syncFile;
    std::function<int(int folder, const char* from, const char* to)> rename;
    std::function<int(int folder)> syncFolder;
};
extern TDurableFileCalls DurableFileCalls;

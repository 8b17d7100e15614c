/*
 * Implements the byte streams. TStream builds sizing, exact reads and writes, and chunked copying
 * on the Read, Write and Seek that each stream supplies. TMemoryStream keeps its bytes in a
 * vector, with a position that may pass the end. TFileStream wraps a system file handle opened on
 * a name resolved by ResolvePath. Memory streams load files through a TFileStream and save them
 * through ReplaceFileAtomically, so a failed save leaves the old file in place.
 */
#include "Streams.h"

#include "FileUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int64_t TStream::Size()
{
    // The position is saved and restored, so asking any stream its size leaves it where it was.
    const int64_t position = Seek(0, soCurrent);
    const int64_t size = Seek(0, soEnd);
    Seek(position, soBeginning);
    return size;
}

void TStream::ReadBuffer(void* buffer, int64_t count)
{
    // A zero or negative count asks for nothing and never raises; any shorter answer from Read,
    // such as the end of the data, raises EReadError.
    if (count > 0 && Read(buffer, count) != count) throw EReadError();
}

void TStream::WriteBuffer(const void* buffer, int64_t count)
{
    if (count > 0 && Write(buffer, count) != count) throw EWriteError();
}

int64_t TStream::CopyFrom(TStream& source, int64_t count)
{
    // Count 0 rewinds the source and copies all of it, whatever its position was.
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    constexpr int64_t chunk = 64 * 1024;
    // The buffer holds one chunk at most: copying 150000 bytes moves 65536, 65536, then 18928
    // bytes, each through ReadBuffer and WriteBuffer, so a short source or target raises midway.
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min(count, chunk)));
    for (int64_t left = count; left > 0;) {
        const int64_t n = std::min(left, chunk);
        source.ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        left -= n;
    }
    return count;
}

// Memory stream

int64_t TMemoryStream::Read(void* buffer, int64_t count)
{
    // Available is negative when a seek left the position past the end, and reading there answers
    // 0.
    const int64_t available = Size() - FPosition;
    if (count <= 0 || available <= 0) return 0;
    const int64_t n = std::min(count, available);
    std::memcpy(buffer, FData.data() + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0) return 0;
    const int64_t end = FPosition + count;
    // Writing past the end grows the vector, and resize fills the gap with zeros: at size 4 and
    // position 10, writing 2 bytes leaves size 12 with bytes 4 to 9 zero.
    if (end > Size()) FData.resize(static_cast<size_t>(end));
    std::memcpy(FData.data() + FPosition, buffer, static_cast<size_t>(count));
    FPosition = end;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    const int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? FPosition : Size();
    // Only a position before the start is refused, and the position stays unchanged then.
    if (base + offset < 0) throw EStreamError("Stream seek error");
    FPosition = base + offset;
    return FPosition;
}

void TMemoryStream::SetSize(int64_t size)
{
    // A negative size empties the data, and a position past the new end is pulled back to it.
    FData.resize(static_cast<size_t>(std::max<int64_t>(size, 0)));
    FPosition = std::min(FPosition, Size());
}

void TMemoryStream::Clear()
{
    FData.clear();
    FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& stream)
{
    // The source is read from its start whatever its position; a source that ends short raises
    // EReadError.
    stream.SetPosition(0);
    const int64_t size = stream.Size();
    SetSize(size);
    stream.ReadBuffer(FData.data(), size);
    FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName)
{
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(file);
}

void TMemoryStream::SaveToStream(TStream& stream)
{
    stream.WriteBuffer(FData.data(), Size());
}

void TMemoryStream::SaveToFile(const std::string& fileName)
{
    ReplaceFileAtomically(fileName, [this](TStream& file) { SaveToStream(file); });
}

// String stream

TStringStream::TStringStream(const std::string& data)
{
    // Writing and then rewinding leaves the string's bytes in place with the position at 0, ready
    // to read.
    WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
    SetPosition(0);
}

std::string TStringStream::DataString()
{
    return std::string(reinterpret_cast<const char*>(Memory()), static_cast<size_t>(Size()));
}

// File stream

TFileStream::TFileStream(const std::string& fileName, uint16_t mode) : FFileName(fileName)
{
    // fmCreate sets every bit of the high byte, which no share flag does, so create is told apart;
    // otherwise the two low bits choose the access and the share bits are ignored.
    const bool create = (mode & fmCreate) == fmCreate;
    int flags = O_RDONLY;
    if (create)
        flags = O_RDWR | O_CREAT | O_TRUNC;
    else if ((mode & 3) == fmOpenWrite)
        flags = O_WRONLY;
    else if ((mode & 3) == fmOpenReadWrite)
        flags = O_RDWR;
    const std::string path = ResolvePath(fileName);
    // The open is retried whenever a signal interrupts it.
    do
        FHandle = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    while (FHandle < 0 && errno == EINTR);
    // Opening a folder for reading succeeds, but it has no bytes to read and no size to seek to.
    struct stat st;
    if (FHandle >= 0 && ::fstat(FHandle, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(FHandle);
        FHandle = -1;
        errno = EISDIR;
    }
    // errno still holds the open's error, or EISDIR for a folder, when the message text is taken.
    if (FHandle < 0) {
        const std::string reason = std::strerror(errno);
        if (create) throw EFCreateError("Cannot create file \"" + fileName + "\". " + reason);
        throw EFOpenError("Cannot open file \"" + fileName + "\". " + reason);
    }
}

// The handle is not checked; the stream owns it and closes it in the destructor.
TFileStream::TFileStream(int handle, const std::string& fileName) : FFileName(fileName), FHandle(handle) {}

TFileStream::~TFileStream()
{
    ::close(FHandle);
}

int64_t TFileStream::Read(void* buffer, int64_t count)
{
    int64_t done = 0;
    while (done < count) {
        // The loop retries on interruption and stops at end of file or on an error, so an answer
        // below count means one of those.
        const ssize_t n = ::read(FHandle, static_cast<uint8_t*>(buffer) + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count)
{
    int64_t done = 0;
    while (done < count) {
        const ssize_t n =
            ::write(FHandle, static_cast<const uint8_t*>(buffer) + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        // The errno is kept for WriteErrorCode, because WriteBuffer raises a plain EWriteError
        // without it.
        if (n < 0) FWriteError = errno;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    const int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
    const off_t position = ::lseek(FHandle, offset, whence);
    if (position < 0) throw EStreamError("Stream seek error in \"" + FFileName + "\". " + std::strerror(errno));
    return position;
}

void TFileStream::SetSize(int64_t size)
{
    if (::ftruncate(FHandle, size) != 0)
        throw EWriteError("Cannot set the size of \"" + FFileName + "\". " + std::strerror(errno));
    // A position past the new end is pulled back to it, as the memory stream does.
    if (Position() > size) SetPosition(size);
}

void TFileStream::Flush()
{
    // fsync waits until the system has pushed the file's data to the disk; its failure raises, so
    // no caller takes unwritten data as saved.
    if (::fsync(FHandle) != 0)
        throw EWriteError("Cannot write \"" + FFileName + "\". " + std::strerror(errno));
}

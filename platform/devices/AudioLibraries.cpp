/*
 * Replaces the ALSA library's error printer, which it finds at run time through dlopen, with one
 * that turns each error into a single line and hands it to whichever report function is
 * registered, dropping it while none is. QuietAudioLibrariesAtStart sets the OpenAL log level and
 * then installs the printer. ReportAudioDeviceErrors switches delivery on and off through an
 * atomic pointer, which the library's threads read. Separately, ForcedAudioDriversReason explains
 * why the drivers named in ALSOFT_DRIVERS opened nothing, by probing the OSS device file and the
 * PulseAudio client library and socket.
 */
#include "AudioLibraries.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The ALSA library's error printer: file, line, function, error number and a printf-style message.
using TAlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using TSetAlsaErrorHandler = int (*)(TAlsaErrorHandler);

// Where the errors go while a device is open; null while none is.
std::atomic<TAudioErrorReport> vReport{nullptr};

// The file and line are ignored; only the failing function, the error number and the formatted
// message reach the report.
void ReportAlsaError(const char*, int, const char* AFunction, int AError, const char* AFormat, ...)
{
    // The pointer is loaded once, so the pointer checked is the one called even if another thread
    // clears it meanwhile.
    const TAudioErrorReport report = vReport.load();
    if (!report || !AFormat) return;
    char message[512];
    va_list arguments;
    va_start(arguments, AFormat);
    // A message longer than 511 characters is cut short; vsnprintf still ends the buffer with a
    // terminating zero.
    std::vsnprintf(message, sizeof message, AFormat, arguments);
    va_end(arguments);
    std::string line = std::string("ALSA ") + (AFunction ? AFunction : "") + ": " + message;
    if (AError != 0) {
        char text[128];
        // A negative error number such as -16 becomes 16 before strerror_r, so either sign gives
        // the same text.
        line += std::string(" (") + strerror_r(AError < 0 ? -AError : AError, text, sizeof text) + ")";
    }
    report(line.c_str());
}

} // namespace

void QuietAudioLibrariesAtStart()
{
    // The last argument 0 leaves a value that is already set untouched.
    setenv("ALSOFT_LOGLEVEL", "0", /*overwrite=*/0);
    QuietAudioLibraries();
}

void QuietAudioLibraries()
{
    // A function-local static is initialised once and thread-safely, so concurrent first calls
    // install the handler a single time.
    static const bool quiet = [] {
        // Kept loaded: the handler must stay in place for the OpenAL library's own copy of the library.
        void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
        // Without the ALSA library the result is false, and later calls do not try again.
        if (!alsa) return false;
        const auto set = reinterpret_cast<TSetAlsaErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
        // Counts as installed only when the symbol exists and the setter returns 0.
        return set && set(ReportAlsaError) == 0;
    }();
    (void)quiet;
}

void ReportAudioDeviceErrors(TAudioErrorReport AReport)
{
    // Null turns delivery off, and ReportAlsaError then drops every message.
    vReport.store(AReport);
}

namespace {

std::string SystemError(int AError)
{
    char text[128];
    // The returned pointer holds the text and need not be the buffer itself; it is copied into the
    // string before the buffer goes out of scope.
    return strerror_r(AError, text, sizeof text);
}

// The OSS driver writes to the device "/dev/dsp".
std::string OssReason()
{
    // Opening write-only and non-blocking only tests that the device exists and is accessible, and
    // it is closed straight away.
    const int device = open("/dev/dsp", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (device < 0) return "OSS: /dev/dsp: " + SystemError(errno);
    close(device);
    return "OSS: /dev/dsp opens, but gave no device";
}

// The PulseAudio driver needs the library of its client and a server listening on the user's socket.
std::string PulseReason()
{
    void* library = dlopen("libpulse.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (!library) return "PulseAudio: its library libpulse.so.0 is not installed";
    dlclose(library);
    // A server named in PULSE_SERVER is not probed; the reason only names it.
    if (const char* server = std::getenv("PULSE_SERVER"))
        return std::string("PulseAudio: no server answers at ") + server;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string socketPath = std::string(runtime ? runtime : "") + "/pulse/native";
    // Rejecting a path equal in length to sun_path keeps its last byte as the zero left there by
    // the zeroed address.
    if (!runtime || socketPath.size() >= sizeof(sockaddr_un::sun_path))
        return "PulseAudio: no server socket (XDG_RUNTIME_DIR is not set)";
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socketPath.copy(address.sun_path, socketPath.size());
    const int connected = socket < 0 ? -1 : connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // errno is saved before close, which could change it.
    const int error = errno;
    if (socket >= 0) close(socket);
    // A successful connect shows that a server listens, so the reason points at the server's
    // device instead.
    if (connected == 0) return "PulseAudio: the server at " + socketPath + " opened no device";
    return "PulseAudio: no server at " + socketPath + ": " + SystemError(error);
}

} // namespace

std::string ForcedAudioDriversReason()
{
    const char* forced = std::getenv("ALSOFT_DRIVERS");
    std::string reason;
    // Walks the comma-separated list: "pulse,oss" yields "pulse" and then "oss", and an empty
    // remainder ends the loop.
    for (std::string_view rest = forced ? forced : ""; !rest.empty();) {
        const std::size_t comma = rest.find(',');
        const std::string_view driver = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        // A driver name other than these two gives an empty string and is skipped, so the result
        // can stay empty.
        const std::string found = driver == "oss" ? OssReason() : driver == "pulse" ? PulseReason() : std::string();
        if (found.empty()) continue;
        if (!reason.empty()) reason += "; ";
        reason += found;
    }
    return reason;
}

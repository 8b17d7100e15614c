#include "AudioLibraries.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>

namespace {

// The ALSA library's error printer: file, line, function, error number and a printf-style message.
using TAlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using TSetAlsaErrorHandler = int (*)(TAlsaErrorHandler);

// Where the errors go while a device is open; null while none is.
std::atomic<TAudioErrorReport> vReport{nullptr};

void ReportAlsaError(const char*, int, const char* AFunction, int AError, const char* AFormat, ...)
{
    const TAudioErrorReport report = vReport.load();
    if (!report || !AFormat) return;
    char message[512];
    va_list arguments;
    va_start(arguments, AFormat);
    std::vsnprintf(message, sizeof message, AFormat, arguments);
    va_end(arguments);
    std::string line = std::string("ALSA ") + (AFunction ? AFunction : "") + ": " + message;
    if (AError != 0) {
        char text[128];
        line += std::string(" (") + strerror_r(AError < 0 ? -AError : AError, text, sizeof text) + ")";
    }
    report(line.c_str());
}

} // namespace

void QuietAudioLibrariesAtStart()
{
    setenv("ALSOFT_LOGLEVEL", "0", /*overwrite=*/0);
    QuietAudioLibraries();
}

void QuietAudioLibraries()
{
    static const bool quiet = [] {
        // Kept loaded: the handler must stay in place for the OpenAL library's own copy of the library.
        void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
        if (!alsa) return false;
        const auto set = reinterpret_cast<TSetAlsaErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
        return set && set(ReportAlsaError) == 0;
    }();
    (void)quiet;
}

void ReportAudioDeviceErrors(TAudioErrorReport AReport)
{
    vReport.store(AReport);
}

// The audio libraries under the sound output report their own troubles on the terminal: every backend the OpenAL
// library tries on a machine without a sound card prints several lines. The program says once, in its own log,
// that sound is off; these keep the libraries quiet until a device is being opened, and from then on bring the ALSA
// library's errors (a device held by another program, a device lost, a buffer run dry) to the program's log in its
// own words.
#pragma once

#include <string>

// At the program's start, before any other thread runs (changing the environment is safe only then): the OpenAL
// library's log level goes to "nothing" unless ALSOFT_LOGLEVEL is set already (a developer looking for a sound
// problem sets it), then QuietAudioLibraries.
void QuietAudioLibrariesAtStart();

// Before the OpenAL library is loaded: the ALSA library's error printer, when that library is installed, is
// replaced by the program's own, which drops the messages while no device is open. Any number of calls from any
// thread; only the first acts.
void QuietAudioLibraries();

// A sound device is being opened or is open (AReport given), or none is (null). Meanwhile each ALSA error reaches
// AReport as one line: the function that failed, its message and the system's error text; AReport may be called
// from the library's own threads.
using TAudioErrorReport = void (*)(const char* AMessage);
void ReportAudioDeviceErrors(TAudioErrorReport AReport);

// Why the drivers the OpenAL library is told to use alone (ALSOFT_DRIVERS, as "oss" or "pulse,oss") open no
// device, where that library keeps the reason to itself: for each one, the device or server it needs and what
// the system says of it ("OSS: /dev/dsp: No such file or directory"), joined by "; ". Empty when no driver is
// forced, or none of those forced is one whose needs are known here.
std::string ForcedAudioDriversReason();

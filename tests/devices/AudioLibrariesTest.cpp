// The ALSA library's errors: dropped while no sound device is open (the OpenAL library probing a machine without
// a sound card), in the game's log in its own words while one is. The errors are real ones: ALSA asked to open a
// device it has no definition of. The OpenAL library's null driver (CTest's) opens the device.
#include "AudioLibraries.h"
#include "GLSMOpenAL.h"
#include "MachineSkip.h"
#include "ZODLog.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <string>
#include <vector>

namespace {

// Has the ALSA library fail to open a device of that name, as a backend probing for one does; false without
// the library.
bool AlsaFailsToOpen(const char* AName)
{
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
    const auto open = alsa ? reinterpret_cast<int (*)(void**, const char*, int, int)>(dlsym(alsa, "snd_pcm_open"))
                           : nullptr;
    if (alsa) dlclose(alsa);
    void* pcm = nullptr;
    return open && open(&pcm, AName, /*SND_PCM_STREAM_PLAYBACK*/ 0, 0) < 0;
}

std::vector<std::string> SoundDeviceErrors(TGLLogCapture& ALog)
{
    std::vector<std::string> errors;
    for (const auto& entry : ALog.Entries())
        if (entry.Level == lkError) errors.push_back(entry.Text);
    return errors;
}

} // namespace

TEST(AudioLibraries, AlsaErrorsReachTheLogOnlyWhileASoundDeviceIsOpen)
{
    QuietAudioLibraries();
    TGLLogCapture log;
    if (!AlsaFailsToOpen("mirefall_no_such_device")) SKIP_ON_THIS_MACHINE() << "no ALSA library";
    EXPECT_TRUE(SoundDeviceErrors(log).empty()) << "reported with no device open";

    TGLSMOpenAL manager(nullptr);
    manager.SetActive(true);
    ASSERT_TRUE(manager.Active()) << "the OpenAL library's null driver opens no device";
    ASSERT_TRUE(AlsaFailsToOpen("mirefall_no_such_device"));
    const std::vector<std::string> errors = SoundDeviceErrors(log);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Sound device error: ALSA ", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find("mirefall_no_such_device"), std::string::npos) << errors[0];

    manager.SetActive(false);
    ASSERT_TRUE(AlsaFailsToOpen("mirefall_no_such_device"));
    EXPECT_EQ(SoundDeviceErrors(log).size(), 1u) << "reported after the device closed";
}

// The OpenAL manager on the recording OpenAL: activation, the calls of one source's update, buffers shared
// by the sources of one sample, sources that end, loops, mute, pause, and sounds that cannot play.
#include "GLSMOpenAL.h"
#include "MachineSkip.h"

#include "FakeOpenAL.h"
#include "Raises.h"
#include "SoundScene.h"
#include "ZODLog.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

namespace {

class GLSMOpenALFake : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Resetting first gives every test an empty call list, buffer set and voice table,
        // whatever the test before it left behind.
        FakeAL().Reset();
        // From here on the manager's OpenAL calls go through the fake's table, which records each
        // call as a text such as "alSourcePlay 1".
        SetOpenALOverride(&FakeAL().table);
        library.SetName("GLSoundLibrary1");
        // 0.01 s of mono 16-bit tone at 44100 Hz is 441 samples, 882 bytes: the size the first
        // update's alBufferData sends.
        AddWavSample(library, "step.wav", ToneWav(0.01));
        // A 22050 Hz stereo sample, so a second sample differs from the first in format as well as
        // name.
        AddWavSample(library, "music.wav", ToneWav(0.02, 22050, 2));
    }
    void TearDown() override
    {
        // The manager goes while the override is still in place, so any OpenAL call it makes on
        // its way out reaches the fake.
        manager.reset();
        SetOpenALOverride(nullptr);
    }
    TGLSMOpenAL& Active()
    {
        manager->SetActive(true);
        EXPECT_TRUE(manager->Active());
        return *manager;
    }
    // The emitter belongs to the fixture's object and plays the named sample nbLoops times; a name
    // the library lacks still gives an emitter.
    TGLBSoundEmitter* Play(const std::string& sample, int32_t nbLoops = 1)
    {
        TGLBSoundEmitter* emitter = object.AddEmitter(library, sample, nbLoops);
        emitter->SetPlaying(true);
        return emitter;
    }

    TGLSoundLibrary library{nullptr};
    TSoundObject object;
    std::unique_ptr<TGLSMOpenAL, TFreeDeleter> manager{new TGLSMOpenAL(nullptr)};
};

} // namespace

TEST(GLSMOpenAL, FormatsAreMonoOrStereoOfEightOrSixteenBits)
{
    struct Case {
        int channels, bits;
        ALenum format;
    };
    // Any count above two channels is sent as stereo, and 24 or 32 bits give 0, no format, which
    // later stops such a sound instead of playing it.
    const Case cases[] = {{1, 8, AL_FORMAT_MONO8},
                          {1, 16, AL_FORMAT_MONO16},
                          {2, 8, AL_FORMAT_STEREO8},
                          {2, 16, AL_FORMAT_STEREO16},
                          {6, 16, AL_FORMAT_STEREO16},
                          {1, 24, 0},
                          {2, 32, 0}};
    for (const Case& c : cases) {
        TGLSoundSampling sampling;
        sampling.SetValues(44100, c.channels, c.bits);
        // The streamed channels and bits name the failing case.
        EXPECT_EQ(TGLSMOpenAL::GetALFormat(sampling), c.format) << c.channels << " x " << c.bits;
    }
}

TEST(GLSMOpenAL, ErrorTextGivesTheCodeInDecimalAndHexadecimal)
{
    // 40962 is 0xA002, so one code reads the same in both forms.
    EXPECT_EQ(OpenALErrorText(40962), "OpenAL Error #40962 (HEX: $A002)");
    FakeAL().Reset();
    SetOpenALOverride(&FakeAL().table);
    LoadOpenAL(cOpenALLibraryName);
    FakeAL().pendingError = AL_INVALID_OPERATION;
    // Reading the error clears it: the second check finds nothing pending and raises nothing.
    EXPECT_EQ(MessageOf([] { CheckOpenALError(); }), "OpenAL Error #40964 (HEX: $A004)");
    EXPECT_EQ(MessageOf([] { CheckOpenALError(); }), cNoException);
    SetOpenALOverride(nullptr);
}

TEST_F(GLSMOpenALFake, ActivationSetsTheDistanceModelAndSendsWhatWasSetWhileInactive)
{
    manager->SetMasterVolume(0.5f);
    manager->SetDopplerFactor(2);
    // While inactive the settings are only stored.
    EXPECT_TRUE(FakeAL().calls.empty());
    Active();
    // Device, then context, then distance model, then the stored gain and Doppler factor: settings
    // need a current context, so they come last.
    EXPECT_EQ(FakeAL().calls, (std::vector<std::string>{"alcOpenDevice", "alcCreateContext",
                                                        "alDistanceModel " + std::to_string(AL_INVERSE_DISTANCE),
                                                        "alListenerf AL_GAIN 0.5", "alDopplerFactor 2"}));
    manager->SetActive(false);
    EXPECT_EQ(FakeAL().calls.back(), "alcCloseDevice");
}

TEST_F(GLSMOpenALFake, WithoutADeviceTheManagerStaysOffAndSaysSoOnce)
{
    FakeAL().noDevice = true;
    TGLLogCapture log;
    manager->SetActive(true);
    EXPECT_FALSE(manager->Active());
    // A failed activation leaves no manager registered as active.
    EXPECT_EQ(ActiveSoundManager(), nullptr);
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Sound is off: no OpenAL device could be opened"}));
}

// The ALSA library raising errors while the device opens, as a card another program holds or a format the card
// refuses makes it do: an open that succeeds logs every one, an open that fails its first, where the failure began,
// before saying sound is off.
TEST_F(GLSMOpenALFake, AudioErrorsRaisedWhileTheDeviceOpensReachTheLog)
{
    // The real ALSA library is loaded so that its own error texts reach the log.
    void* alsa = dlopen("libasound.so.2", RTLD_NOW);
    if (!alsa) SKIP_ON_THIS_MACHINE() << "the ALSA library is not installed";
    using TPcmOpen = int (*)(void**, const char*, int, int);
    // Static so that the lambda below, which must stay captureless to become a plain function
    // pointer in the table, can call it.
    static TPcmOpen pcmOpen = reinterpret_cast<TPcmOpen>(dlsym(alsa, "snd_pcm_open"));
    ASSERT_NE(pcmOpen, nullptr);
    // A static copy of the fake table, for the same reason; only alcOpenDevice is replaced.
    static TOpenALEntryPoints table = FakeAL().table;
    table.alcOpenDevice = [](const ALCchar* name) {
        // Each unknown PCM name makes snd_pcm_open fail and raise an ALSA error before the fake
        // open runs.
        for (const char* pcm : {"mirefall_first_pcm", "mirefall_second_pcm"}) {
            void* handle = nullptr;
            EXPECT_LT(pcmOpen(&handle, pcm, 0, 0), 0);
        }
        // Forwarding keeps the fake's noDevice flag in charge of whether the open succeeds.
        return FakeAL().table.alcOpenDevice(name);
    };
    SetOpenALOverride(&table);
    for (const bool noDevice : {false, true}) {
        SCOPED_TRACE(noDevice ? "the open fails" : "the open succeeds");
        FakeAL().noDevice = noDevice;
        TGLLogCapture log;
        manager->SetActive(true);
        EXPECT_EQ(manager->Active(), !noDevice);
        const std::vector<std::string> texts = log.Texts();
        // Asserted so the indexing below stays in range.
        ASSERT_EQ(texts.size(), 2u) << ::testing::PrintToString(texts);
        EXPECT_EQ(texts[0], "Sound device error: ALSA snd_pcm_open_noupdate: Unknown PCM mirefall_first_pcm");
        EXPECT_EQ(texts[1], noDevice ? "Sound is off: no OpenAL device could be opened"
                                     : "Sound device error: ALSA snd_pcm_open_noupdate: Unknown PCM "
                                       "mirefall_second_pcm");
        // Switched off so the next round activates afresh.
        manager->SetActive(false);
    }
    dlclose(alsa);
}

TEST_F(GLSMOpenALFake, FirstUpdateMakesVoiceAndBufferAndSendsEverythingInOrder)
{
    Active();
    TGLBSoundEmitter* emitter = Play("step.wav");
    emitter->PlayingSource()->SetVolume(0.25f);
    // Cleared so only the update's own calls are compared.
    FakeAL().calls.clear();
    manager->UpdateSources();
    // The fake numbers voices and buffers from one counter, so the voice is 1 and its buffer 2;
    // AL_LOOPING 0 is a single play.
    EXPECT_EQ(FakeAL().calls,
              (std::vector<std::string>{
                  "alListenerfv AL_POSITION", "alListenerfv AL_VELOCITY", "alListenerfv AL_ORIENTATION",
                  "alGenSources 1", "alSourcefv 1 AL_POSITION", "alSourcefv 1 AL_DIRECTION", "alGenBuffers 2",
                  "alBufferData 2 " + std::to_string(AL_FORMAT_MONO16) + " 882 44100", "alSourcei 1 AL_BUFFER 2",
                  "alSourcei 1 AL_LOOPING 0", "alSourcePlay 1", "alSourcef 1 AL_PITCH 1", "alSourcef 1 AL_GAIN 1",
                  "alSourcef 1 AL_MAX_DISTANCE 100", "alSourcef 1 AL_ROLLOFF_FACTOR 1",
                  "alSourcef 1 AL_REFERENCE_DISTANCE 1", "alSourcef 1 AL_CONE_INNER_ANGLE 360",
                  "alSourcef 1 AL_CONE_OUTER_ANGLE 360", "alSourcef 1 AL_CONE_OUTER_GAIN 0"}));
    // Nothing changed: only the state is asked and the position sent.
    FakeAL().calls.clear();
    manager->UpdateSources();
    // Matching on the prefix leaves out the listener calls, which each update sends.
    EXPECT_EQ(FakeAL().CallsStartingWith("alSource"),
              (std::vector<std::string>{"alSourcefv 1 AL_POSITION", "alSourcefv 1 AL_DIRECTION"}));
}

TEST_F(GLSMOpenALFake, SourcesOfOneSampleShareABufferDeletedWithTheLast)
{
    Active();
    TGLBSoundEmitter* first = Play("step.wav");
    TGLBSoundEmitter* second = Play("step.wav");
    manager->UpdateSources();
    // Two sources of one sample make a single buffer.
    EXPECT_EQ(FakeAL().CallsStartingWith("alGenBuffers").size(), 1u);
    first->SetPlaying(false);
    // The second source still uses the buffer, so stopping the first keeps it.
    EXPECT_EQ(FakeAL().CallsStartingWith("alDeleteBuffers").size(), 0u);
    EXPECT_EQ(FakeAL().buffers.size(), 1u);
    second->SetPlaying(false);
    EXPECT_EQ(FakeAL().CallsStartingWith("alDeleteBuffers").size(), 1u);
    EXPECT_TRUE(FakeAL().buffers.empty());
    EXPECT_TRUE(FakeAL().voiceStates.empty());
    // The sample's Tag, nonzero while it holds a buffer, is back to 0 once the buffer is deleted.
    EXPECT_EQ(library.Samples()->GetByName("step.wav")->Tag, 0);
}

TEST_F(GLSMOpenALFake, AnEndedSourceGoesAtTheNextUpdateAndItsEmitterCanPlayAgain)
{
    Active();
    TGLBSoundEmitter* effect = Play("step.wav");
    // Two loops set AL_LOOPING 1, one loop sets 0.
    TGLBSoundEmitter* music = Play("music.wav", 2);
    manager->UpdateSources();
    // The last source is updated first: music has voice 1 (and buffer 2), the effect voice 3.
    EXPECT_EQ(FakeAL().CountOf("alSourcei 1 AL_LOOPING 1"), 1u);
    EXPECT_EQ(FakeAL().CountOf("alSourcei 3 AL_LOOPING 0"), 1u);
    // The fake now reports voice 3 stopped, as OpenAL does when a sound runs out.
    FakeAL().voiceStates[3] = AL_STOPPED;
    // This update sees the stopped state and removes the effect's source; the music's stays.
    manager->UpdateSources();
    EXPECT_FALSE(effect->Playing());
    EXPECT_TRUE(music->Playing());
    EXPECT_EQ(manager->Sources()->Count(), 1);
    // A new source and voice are made at the next update, so two voices exist again.
    effect->SetPlaying(true);
    manager->UpdateSources();
    EXPECT_TRUE(effect->Playing());
    EXPECT_EQ(FakeAL().voiceStates.size(), 2u);
}

TEST_F(GLSMOpenALFake, MuteUsesMaxGainAndResumeRewindsThenPlays)
{
    Active();
    Play("step.wav");
    manager->UpdateSources();
    FakeAL().calls.clear();
    manager->SetMute(true);
    manager->SetMute(false);
    manager->SetPause(true);
    manager->SetPause(false);
    // Mute and unmute set AL_MAX_GAIN to 0 and back to 1 and send no AL_GAIN, and resume rewinds
    // before playing.
    EXPECT_EQ(FakeAL().calls, (std::vector<std::string>{"alSourcef 1 AL_MAX_GAIN 0", "alSourcef 1 AL_MAX_GAIN 1",
                                                        "alSourcePause 1", "alSourceRewind 1", "alSourcePlay 1"}));

    // A sound started while the manager is muted starts muted.
    manager->SetMute(true);
    // Cleared after muting so that the count below sees only the new source's calls.
    FakeAL().calls.clear();
    Play("music.wav");
    manager->UpdateSources();
    // Voice 1 and buffer 2 are taken by the step sound, so the music's voice is 3.
    EXPECT_EQ(FakeAL().CountOf("alSourcef 3 AL_MAX_GAIN 0"), 1u);
}

TEST_F(GLSMOpenALFake, ASourceThatCannotPlayIsStoppedAndLoggedOncePerSampleWhileTheOthersGoOn)
{
    // A mono 24-bit WAV with 300 data bytes, for which GetALFormat gives no format.
    Bytes wav24 = Riff(Chunk("fmt ", FmtBody(1, 1, 44100, 24)) + Chunk("data", Bytes(300)));
    AddWavSample(library, "deep.wav", wav24);
    // A sample with a name but no data.
    library.Samples()->Add()->SetName("empty.wav");
    Active();
    TGLLogCapture log;
    TGLBSoundEmitter* deep1 = Play("deep.wav");
    TGLBSoundEmitter* deep2 = Play("deep.wav");
    TGLBSoundEmitter* good = Play("step.wav");
    TGLBSoundEmitter* missing = Play("nothing.wav");
    TGLBSoundEmitter* empty = Play("empty.wav");
    // One update meets all four failures and throws none of them.
    EXPECT_NO_THROW(manager->UpdateSources());
    EXPECT_FALSE(deep1->Playing() || deep2->Playing() || missing->Playing() || empty->Playing());
    EXPECT_TRUE(good->Playing());
    EXPECT_EQ(manager->Sources()->Count(), 1);
    EXPECT_EQ(FakeAL().voiceStates.size(), 1u); // the failed voices were deleted
    // Three lines: deep.wav once for its two sources, nothing.wav and empty.wav.
    EXPECT_EQ(log.Texts().size(), 3u);
    EXPECT_TRUE(log.Contains("Sound \"deep.wav\" stopped: 24-bit sound"));
    EXPECT_TRUE(log.Contains("Sound \"nothing.wav\" stopped"));

    // An OpenAL error in an update stops that source only.
    TGLBSoundEmitter* late = Play("music.wav");
    // Saved so the real entry point can be put back once the failing update has run.
    const LPALSOURCEPLAY play = OpenAL().alSourcePlay;
    // Playing now leaves AL_INVALID_OPERATION pending, which the manager's error check raises as
    // error 40964.
    OpenAL().alSourcePlay = [](ALuint) { FakeAL().pendingError = AL_INVALID_OPERATION; };
    EXPECT_NO_THROW(manager->UpdateSources());
    // Restored before the checks, so a failed expectation cannot leave the table broken for later
    // code.
    OpenAL().alSourcePlay = play;
    EXPECT_FALSE(late->Playing());
    EXPECT_TRUE(good->Playing());
    EXPECT_TRUE(log.Contains("Sound \"music.wav\" stopped: OpenAL Error #40964 (HEX: $A004)"));
}

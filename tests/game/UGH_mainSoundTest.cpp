// The game's sound on an unshown window: the sound and music lists loaded into the library, effects played by
// name, the music chosen from the game's state, and the settings that silence them. A manager without a device
// stands in for the window's OpenAL manager, so the emitters that play stay to be counted.
#include "UGH_main.h"

#include "GLFileMP3.h"
#include "GLFileWAV.h"
#include "GLObjects.h"
#include "GLSMOpenAL.h"
#include "GLSound.h"
#include "UGH_data.h"
#include "ZODLog.h"

#include "../sound/SoundFixtures.h"
#include "GameDataFolder.h"
#include "MainWindowLevel.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Sound and music on, as the demo has them; a manager without a device active in place of the window's. The
// settings are given back afterwards.
struct TSoundOn {
    // Member initialisers run before the constructor body, so this tuple holds the five settings
    // as they were before the test changed them; the destructor writes them back through std::tie
    // in the same order.
    std::tuple<bool, bool, bool, int32_t, int32_t> saved{fullmute, soundon, musicon, soundvol, musicvol};
    std::unique_ptr<TGLSoundManager, TFreeDeleter> manager{new TGLSoundManager(nullptr)};

    explicit TSoundOn(TForm1& form)
    {
        fullmute = false;
        soundon = musicon = true;
        soundvol = 80;
        musicvol = 60;
        // The window's OpenAL manager is switched off before the device-less one is switched on,
        // so the tests count sources on the manager they own rather than on the window's.
        form.GLSMOpenAL1->SetActive(false);
        manager->SetActive(true);
    }
    ~TSoundOn()
    {
        manager.reset();
        // Clears the state that LoadSounds and ControlMusic leave behind (counts, loaded flag,
        // track names), so the next SetUp starts from nothing.
        soundcount = musiccount = 0;
        soundsloaded = false;
        wantedtrack.clear();
        currenttrack.clear();
        std::tie(fullmute, soundon, musicon, soundvol, musicvol) = saved;
    }
};

// A short tone as the WAV file name below folder.
void ToneFile(const TempFolder& folder, const std::string& name)
{
    folder.Write(name, ToString(MakeWav(SineTone(440, 22050, 1, 0.1), 22050, 1)));
}

// The names of the samples the emitters of the sphere play.
std::vector<std::string> Playing(TGLBaseSceneObject* sphere)
{
    std::vector<std::string> names;
    // Every behaviour on the sphere is cast to a sound emitter, so the sphere must carry only
    // emitters. Emitters without a playing source are skipped, so the result lists only what still
    // sounds, in behaviour order.
    for (int i = 0; i < sphere->Behaviours()->Count(); ++i)
        if (const TGLSoundSource* source = static_cast<TGLBSoundEmitter*>(sphere->Behaviours()->Items(i))->PlayingSource())
            names.push_back(source->SoundName());
    return names;
}

class GameSound : public GameDataFolder {
protected:
    // The order matters: the data folder comes first, then the form, whose OpenAL manager TSoundOn
    // needs. Menu mode is then set on, so ControlMusic wants "menu" unless a test changes it.
    void SetUp() override
    {
        GameDataFolder::SetUp();
        form.reset(new TForm1(nullptr));
        sound = std::make_unique<TSoundOn>(*form);
        mmmode = true;
    }
    // The form goes first, taking the emitters on its spheres with it, while the manager they
    // registered sources with still exists; the manager and the settings go after.
    void TearDown() override
    {
        form.reset();
        sound.reset();
        GameDataFolder::TearDown();
    }

    // A short tone as the file name below "sounds/".
    void Sound(const std::string& name) const
    {
        // An ".mp3" name gets a 0.2 s MP3-encoded tone; any other name gets the short WAV tone.
        if (name.ends_with(".mp3"))
            folder.Write("sounds/" + name, ToString(EncodeMp3(SineTone(440, 22050, 1, 0.2), 22050, 1)));
        else
            ToneFile(folder, "sounds/" + name);
    }
    // The two lists, and a WAV file for each name.
    void Lists(const std::vector<std::string>& effects, const std::vector<std::string>& music) const
    {
        // Both lists are written even when empty, because a missing list makes LoadSounds throw.
        // Each listed name gets a ".wav" file in its own folder.
        WriteLines("sounds/audio/soundlist.txt", effects);
        WriteLines("sounds/music/musiclist.txt", music);
        for (const std::string& name : effects) Sound("audio/" + name + ".wav");
        for (const std::string& name : music) Sound("music/" + name + ".wav");
    }
    TGLSoundSample* Sample(const std::string& name) const
    {
        // Yields nullptr when the library has no sample of that name; the tests compare against
        // it.
        return form->GLSoundLibrary1->Samples()->GetByName(name);
    }
    // Counts every behaviour, playing or not, unlike Playing.
    int Emitters(TGLBaseSceneObject* sphere) const { return sphere->Behaviours()->Count(); }
    TGLBSoundEmitter* Emitter(TGLBaseSceneObject* sphere, int index) const
    {
        return static_cast<TGLBSoundEmitter*>(sphere->Behaviours()->Items(index));
    }

    // Dereferences the owned manager, so it must not be called after a test resets sound->manager.
    TGLSoundManager& Manager() const { return *sound->manager; }

    std::unique_ptr<TForm1, TFreeDeleter> form;
    std::unique_ptr<TSoundOn> sound;
};

TEST_F(GameSound, FullMuteSoundOnMusicOnAndAnActiveManagerDecideWhatLoadsAndPlays)
{
    Lists({"snd_footsteps"}, {"menu"});
    struct TCase {
        bool fullmute, soundon, musicon, active;
    };
    for (const TCase c : {TCase{false, true, true, true}, TCase{false, false, true, true},
                          TCase{false, true, false, true}, TCase{false, true, true, false},
                          TCase{true, true, true, true}}) {
        SCOPED_TRACE(testing::Message() << "fullmute " << c.fullmute << ", soundon " << c.soundon << ", musicon "
                                        << c.musicon << ", manager active " << c.active);
        // Each case rebuilds the form and the library from scratch. The fixture's own TearDown,
        // run after the loop, then frees the last case's objects.
        TearDown();
        SetUp();
        fullmute = c.fullmute;
        soundon = c.soundon;
        musicon = c.musicon;
        Manager().SetActive(c.active);
        form->LoadSounds();
        form->DoSound("snd_footsteps");
        form->ControlMusic();
        // Emitters appear only when the sound is not muted and the manager is active. Samples load
        // whenever the sound is not muted: two of them, one effect and one track. For example, the
        // case {false, true, true, false} expects 2 samples, no emitters and no sources.
        const bool heard = !c.fullmute && c.active;
        EXPECT_EQ(soundsloaded, !c.fullmute);
        EXPECT_EQ(form->GLSoundLibrary1->Samples()->Count(), c.fullmute ? 0 : 2);
        EXPECT_EQ(Emitters(form->GLSphere2), heard && c.soundon ? 1 : 0);
        EXPECT_EQ(Emitters(form->GLSphere1), heard && c.musicon ? 1 : 0);
        EXPECT_EQ(Manager().Sources()->Count(), c.active ? Emitters(form->GLSphere1) + Emitters(form->GLSphere2) : 0);
    }
}

TEST_F(GameSound, AnEffectPlaysOnceAtTheSoundVolumeByItsExactListedName)
{
    // Names match exactly: "SND_CHEST" and the unlisted "snd_trap" add no emitter. The second
    // listed effect carries index 1, and its source plays once at 0.8, from the soundvol of 80 set
    // by TSoundOn.
    Lists({"snd_door", "snd_chest"}, {});
    form->LoadSounds();
    EXPECT_EQ(soundcount, 2);
    EXPECT_EQ(soundlist[1], (soundinf{"snd_chest", 1}));
    form->DoSound("SND_CHEST");
    form->DoSound("snd_trap");
    EXPECT_EQ(Emitters(form->GLSphere2), 0);
    form->DoSound("snd_chest");
    ASSERT_EQ(Emitters(form->GLSphere2), 1);
    const TGLBSoundEmitter* emitter = Emitter(form->GLSphere2, 0);
    EXPECT_TRUE(emitter->Playing());
    const TGLBaseSoundSource* source = emitter->PlayingSource();
    EXPECT_EQ(source->SoundName(), "snd_chest.wav");
    EXPECT_FLOAT_EQ(source->Volume(), 0.8f);
    EXPECT_EQ(source->NbLoops(), 1);
    EXPECT_EQ(source->Origin(), form->GLSphere2);
}

TEST_F(GameSound, AnMp3FileIsPreferredAndEverySampleIsNamedWav)
{
    Lists({"snd_port"}, {"battle"});
    Sound("music/menu.mp3");
    Sound("music/menu.wav");
    // Rewriting the music list puts "menu" second, so musiclist[1] is menu. The MP3 file wins over
    // the WAV of the same name, yet the sample is still looked up as "menu.wav". The source then
    // plays at 0.6, from musicvol 60, with 100 loops.
    WriteLines("sounds/music/musiclist.txt", {"battle", "menu"});
    form->LoadSounds();
    ASSERT_NE(Sample("menu.wav"), nullptr);
    EXPECT_NE(dynamic_cast<TGLMP3File*>(Sample("menu.wav")->Data()), nullptr);
    EXPECT_NE(dynamic_cast<TGLWAVFile*>(Sample("battle.wav")->Data()), nullptr);
    EXPECT_NE(dynamic_cast<TGLWAVFile*>(Sample("snd_port.wav")->Data()), nullptr);
    EXPECT_EQ(Sample("menu.mp3"), nullptr);
    EXPECT_EQ(musiclist[1], (soundinf{"menu", 1}));

    form->ControlMusic();
    ASSERT_EQ(Emitters(form->GLSphere1), 1);
    const TGLBSoundEmitter* music = Emitter(form->GLSphere1, 0);
    EXPECT_EQ(music->Name(), "coalmusic");
    const TGLBaseSoundSource* source = music->PlayingSource();
    EXPECT_EQ(source->SoundName(), "menu.wav");
    EXPECT_EQ(const_cast<TGLBaseSoundSource*>(source)->Sample(), Sample("menu.wav"));
    EXPECT_FLOAT_EQ(source->Volume(), 0.6f);
    EXPECT_EQ(source->NbLoops(), 100);
}

TEST_F(GameSound, ASampleThatCannotBeReadStaysSilentAndTheOthersLoad)
{
    Lists({"snd_btn"}, {"menu"});
    // "snd_gone" has no file and "snd_broken" holds only four bytes. Both still get a sample with
    // no data and a log line, and "snd_btn" keeps index 2, so failing entries keep their places in
    // the list.
    WriteLines("sounds/audio/soundlist.txt", {"snd_gone", "snd_broken", "snd_btn"});
    folder.Write("sounds/audio/snd_broken.wav", "RIFF");
    TGLLogCapture log;
    ASSERT_NO_THROW(form->LoadSounds());
    EXPECT_TRUE(soundsloaded);
    EXPECT_EQ(soundlist[2], (soundinf{"snd_btn", 2}));
    ASSERT_NE(Sample("snd_btn.wav"), nullptr);
    EXPECT_NE(Sample("snd_btn.wav")->Data(), nullptr);
    for (const char* name : {"snd_gone", "snd_broken"}) {
        ASSERT_NE(Sample(std::string(name) + ".wav"), nullptr) << name;
        EXPECT_EQ(Sample(std::string(name) + ".wav")->Data(), nullptr) << name;
        EXPECT_TRUE(log.Contains(std::string("\"") + name + "\" stays silent")) << name;
    }
    EXPECT_NE(Sample("menu.wav")->Data(), nullptr);
}

TEST_F(GameSound, AMissingListStopsTheLoading)
{
    // Only the effects list exists, so loading stops with EGameDataError before soundsloaded is
    // set.
    WriteLines("sounds/audio/soundlist.txt", {});
    EXPECT_THROW(form->LoadSounds(), EGameDataError);
    EXPECT_FALSE(soundsloaded);
}

TEST_F(GameSound, TheMusicFollowsTheMenuTheBattleAndTheWallSet)
{
    Lists({}, {"menu", "battle", "peace1", "Warden"});
    form->LoadSounds();
    struct TCase {
        bool mmmode, btlmode;
        const char* oname;
        int32_t envindex;
        const char* wanted;
    };
    // Each case runs on the state the previous one left. The single emitter asserted after every
    // switch shows that a change of track replaces the music emitter instead of adding one.
    for (const TCase c : {TCase{true, true, "Warden", 1, "menu"}, TCase{false, true, "Warden", 1, "Warden"},
                          TCase{false, true, "Rat", 1, "battle"}, TCase{false, false, "Warden", 1, "peace1"},
                          TCase{false, false, "", 0, "menu"}}) {
        mmmode = c.mmmode;
        btlmode = c.btlmode;
        opponent.oname = c.oname;
        envindex = c.envindex;
        form->ControlMusic();
        EXPECT_EQ(wantedtrack, c.wanted) << c.oname << " " << c.envindex;
        EXPECT_EQ(currenttrack, c.wanted);
        ASSERT_EQ(Emitters(form->GLSphere1), 1);
        EXPECT_EQ(Emitter(form->GLSphere1, 0)->PlayingSource()->SoundName(), std::string(c.wanted) + ".wav");
    }
}

TEST_F(GameSound, AWantedTrackThatIsNotListedStartsNothingUntilItChanges)
{
    Lists({}, {"menu"});
    // The track is wanted and recorded as current even though it is not listed. The menu's emitter
    // stays, the same object, and no new one starts.
    Sound("music/peace0.wav"); // a file, but not in the list
    form->LoadSounds();
    form->ControlMusic();
    TGLBSoundEmitter* menu = Emitter(form->GLSphere1, 0);
    mmmode = false;
    form->ControlMusic();
    EXPECT_EQ(currenttrack, "peace0");
    ASSERT_EQ(Emitters(form->GLSphere1), 1);
    EXPECT_EQ(Emitter(form->GLSphere1, 0), menu);
}

TEST_F(GameSound, MusicSwitchedOffAndOnStartsItsTrackAgain)
{
    Lists({}, {"menu"});
    form->LoadSounds();
    form->ControlMusic();
    TGLBSoundEmitter* first = Emitter(form->GLSphere1, 0);
    // Asking again for the track already playing keeps the same emitter.
    form->ControlMusic();
    EXPECT_EQ(Emitter(form->GLSphere1, 0), first);

    // Music off; its emitter stays but falls silent, as when its track has ended. Back on, the track starts again.
    musicon = false;
    form->ControlMusic();
    EXPECT_EQ(currenttrack, "");
    // Makes the emitter stop as if its track had ended; without this the restart below would not
    // be observable.
    first->SetPlaying(false);
    musicon = true;
    form->ControlMusic();
    EXPECT_EQ(currenttrack, "menu");
    ASSERT_EQ(Emitters(form->GLSphere1), 1);
    EXPECT_TRUE(Emitter(form->GLSphere1, 0)->Playing());
    EXPECT_EQ(Playing(form->GLSphere1), std::vector<std::string>{"menu.wav"});
}

TEST_F(GameSound, AnEffectFindingMoreThan51EmittersRemovesThemAllFirst)
{
    Lists({"snd_btn"}, {});
    form->LoadSounds();
    // With 51 emitters, one more is simply appended, giving 52. With 52, all are removed first and
    // one is added, giving 1. The manager's source count follows the emitters in both cases.
    for (const int before : {51, 52}) {
        form->GLSphere2->Behaviours()->Clear();
        for (int i = 0; i < before; ++i) form->DoSound("snd_btn");
        ASSERT_EQ(Emitters(form->GLSphere2), before);
        form->DoSound("snd_btn");
        EXPECT_EQ(Emitters(form->GLSphere2), before == 51 ? 52 : 1) << before;
        EXPECT_EQ(Manager().Sources()->Count(), Emitters(form->GLSphere2)) << before;
    }
}

TEST_F(GameSound, LeavingTheGameStopsTheMusicAndSwitchesTheSoundOff)
{
    // Freeing the test's manager lets the window's OpenAL manager be the one in use, so ExitGame
    // is checked against it.
    sound->manager.reset();
    form->GLSMOpenAL1->SetActive(true);
    // When no device is available, Active() stays false and ControlMusic starts no emitter, so the
    // expected count depends on it.
    const bool device = form->GLSMOpenAL1->Active(); // the test's driver may offer none
    Lists({}, {"menu"});
    form->LoadSounds();
    form->ControlMusic();
    EXPECT_EQ(Emitters(form->GLSphere1), device ? 1 : 0);
    form->ExitGame();
    EXPECT_EQ(Emitters(form->GLSphere1), 0);
    EXPECT_FALSE(form->GLSMOpenAL1->Active());
    EXPECT_EQ(GetActiveSoundManager(), nullptr);
}

// Exploring a 10 x 10 level open inside its border, from (5, 5) facing +x: what a step, the doors and chests by
// their locks, and a teleport play.
class ExploringSounds : public MainWindowLevel {
protected:
    void SetUp() override
    {
        MainWindowLevel::SetUp();
        // TSoundOn is built after the level window exists, because it switches off that window's
        // manager.
        sound = std::make_unique<TSoundOn>(*form);
        const std::vector<std::string> effects = {"snd_footsteps", "snd_door", "snd_locked", "snd_chest", "snd_port"};
        WriteLines("sounds/audio/soundlist.txt", effects);
        // An empty music list is still needed, since a missing one stops LoadSounds.
        WriteLines("sounds/music/musiclist.txt", {});
        for (const std::string& name : effects) ToneFile(folder, "sounds/audio/" + name + ".wav");
        form->LoadSounds();
        OpenLevel(9, 9);
        levelbusy = false;
        // Exit coordinates of -1 lie outside the grid's index range, so no exit cell takes part in
        // the moves below.
        exitx = exity = -1;
        PlaceAt(5, 5);
    }
    void TearDown() override
    {
        form.reset();
        sound.reset();
        MainWindowLevel::TearDown();
    }

    std::unique_ptr<TSoundOn> sound;
};

TEST_F(ExploringSounds, AStepDoorsChestsAndATeleportPlayTheirSounds)
{
    // A closed door or chest of the lock power on (6, 5).
    const auto closed = [](bool chest, int32_t power) {
        // (6, 5) is the cell directly ahead of the player at (5, 5) facing +x, so ActivateCell and
        // a step of (1, 0) both reach it.
        lcell& cell = levelgrid[6][5];
        cell.passable = false;
        cell.door = !chest;
        cell.chest = chest;
        cell.power = power;
    };
    struct TCase {
        const char* what;
        std::function<void(TForm1&)> act;
        std::vector<std::string> played;
    };
    // The lock power sets the outcome: power 0 opens, power 1 with keys1 opens, power 2 without a
    // key plays the locked sound, as does a power-1 chest with no key.
    const TCase cases[] = {
        {"a step", [](TForm1& form) { form.MovePlayer(1, 0, 50); }, {"snd_footsteps.wav"}},
        {"an open door", [&](TForm1& form) { closed(false, 0); form.ActivateCell(6, 5); }, {"snd_door.wav"}},
        {"a silver door with its key",
         [&](TForm1& form) { closed(false, 1); keys1 = 1; form.ActivateCell(6, 5); }, {"snd_door.wav"}},
        {"a gold door without its key",
         [&](TForm1& form) { closed(false, 2); form.ActivateCell(6, 5); }, {"snd_locked.wav"}},
        {"a chest", [&](TForm1& form) { closed(true, 0); form.ActivateCell(6, 5); }, {"snd_chest.wav"}},
        {"a silver chest without its key",
         [&](TForm1& form) { closed(true, 1); form.ActivateCell(6, 5); }, {"snd_locked.wav"}},
        {"a teleport",
         [](TForm1& form) {
             lcell& cell = levelgrid[6][5];
             cell.trap = true;
             cell.traptype = 8;
             cell.doorno = 2;
             cell.chestno = 2;
             form.ActivateCell(6, 5);
         },
         {"snd_port.wav"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case reopens the level, re-places the player, clears the keys and removes the
        // effect emitters, so only the sound of this case's action is listed.
        OpenLevel(9, 9);
        PlaceAt(5, 5);
        keys1 = keys2 = 0;
        form->GLSphere2->Behaviours()->Clear();
        c.act(*form);
        EXPECT_EQ(Playing(form->GLSphere2), c.played);
    }
}

} // namespace

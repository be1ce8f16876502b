// Mode 2's sound manager on the real scene: the first copy lives for the whole run and keeps
// its volumes across reloads; the music and sound switches set the sources they name; the
// level plays and stops its sources at the points of its life.
#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "game/sd/game_manager_sd.h"
#include "game/sd/sound_manager_sd.h"
#include "tests/game/sd_scene_fixture.h"

namespace ink {
namespace {

using namespace sdtest;

class SdSound : public SdSceneTest {
 protected:
  SoundManagerSD* Sounds() { return SoundManagerSD::instance.get(); }
  float Volume(Ref<AudioSource> SoundManagerSD::*source) { return (Sounds()->*source)->volume; }
  void Reload() {
    const Id first = Manager()->componentId();
    Manager()->Restart();
    ASSERT_TRUE(StepUntil([&] { return Manager() && Manager()->componentId() != first; }, 2));
    runner->Step();
  }
};

TEST_F(SdSound, TheFirstCopySurvivesReloadsWithItsVolumes) {
  Start({{"currentLevelNumberSD", 1}});
  SoundManagerSD* first = Sounds();
  ASSERT_NE(first, nullptr);
  const float starVolume = Volume(&SoundManagerSD::starSound);
  first->MusicOff();
  EXPECT_EQ(Volume(&SoundManagerSD::gameplaySound), 0);
  EXPECT_EQ(Volume(&SoundManagerSD::mainMenuSound), 0);
  EXPECT_EQ(Volume(&SoundManagerSD::starSound), starVolume);  // effects are left alone

  Reload();
  Reload();
  EXPECT_EQ(Sounds(), first);
  EXPECT_EQ(rt().FindObjectsOfType<SoundManagerSD>().size(), 1u);
  EXPECT_EQ(Volume(&SoundManagerSD::gameplaySound), 0);
  EXPECT_EQ(Volume(&SoundManagerSD::mainMenuSound), 0);

  first->MusicOn();
  EXPECT_EQ(Volume(&SoundManagerSD::gameplaySound), 1);
}

TEST_F(SdSound, TheSoundSwitchesSetTheNineEffectsOnly) {
  Start({{"currentLevelNumberSD", 1}});
  const float music = Volume(&SoundManagerSD::gameplaySound);
  Sounds()->SoundOff();
  for (auto source :
       {&SoundManagerSD::starSound, &SoundManagerSD::beeSound, &SoundManagerSD::blastSound,
        &SoundManagerSD::beeHitSound, &SoundManagerSD::levelCompletedSound,
        &SoundManagerSD::clapSound, &SoundManagerSD::levelFailedSound, &SoundManagerSD::drawSound,
        &SoundManagerSD::coinSound})
    EXPECT_EQ(Volume(source), 0);
  EXPECT_EQ(Volume(&SoundManagerSD::gameplaySound), music);
  Sounds()->SoundOn();
  EXPECT_EQ(Volume(&SoundManagerSD::beeSound), 1);
}

// The music from the level's start, the buzz from the bees' release; a win stops both.
TEST_F(SdSound, TheLevelStartsAndStopsItsSources) {
  Start({{"currentLevelNumberSD", 1}}, SolutionOf(1));
  EXPECT_TRUE(Sounds()->gameplaySound->isPlaying());
  EXPECT_FALSE(Sounds()->beeSound->isPlaying());
  ASSERT_TRUE(StepUntil([&] { return StrokeCount() == 1; }, 1));
  EXPECT_TRUE(Sounds()->drawSound->isPlaying());  // the press
  ASSERT_TRUE(UntilStrokeFinished());
  StepSeconds(0.5);
  EXPECT_TRUE(Sounds()->beeSound->isPlaying());
  ASSERT_TRUE(StepUntil([&] { return Manager()->hasCompleted; }, 6));
  runner->Step();
  EXPECT_FALSE(Sounds()->gameplaySound->isPlaying());
  EXPECT_TRUE(Sounds()->levelCompletedSound->isPlaying());
  StepSeconds(1.05);
  EXPECT_FALSE(Sounds()->beeSound->isPlaying());
  EXPECT_TRUE(Sounds()->clapSound->isPlaying());
}

// Leaving the mode mid-level takes its music and buzz along; the menu plays its own.
TEST_F(SdSound, LeavingTheModeStopsItsMusicAndBuzz) {
  Start({{"currentLevelNumberSD", 1}}, SolutionOf(1));
  ASSERT_TRUE(StepUntil([&] { return Sounds()->beeSound->isPlaying(); }, 3));
  EXPECT_TRUE(Sounds()->gameplaySound->isPlaying());
  Manager()->GoToMainMenu();
  ASSERT_TRUE(StepUntil([&] { return rt().SceneName(rt().activeScene()) == "MainMenu"; }, 2));
  runner->Step();
  EXPECT_FALSE(Sounds()->gameplaySound->isPlaying());
  EXPECT_FALSE(Sounds()->beeSound->isPlaying());
}

}  // namespace
}  // namespace ink

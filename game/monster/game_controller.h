#pragma once
// Mode 3's level builder, one per load of "GamePlay_TM": it reads the saved level number when
// it wakes, places the level template that number plays when it starts (a drawn one past the
// last template), and creates the creature there when the screen manager asks. It also holds
// the level's shared pieces: the hazard effect, the two sounds and the joystick.
//
// Its Start must run before UiManager's, because the creature is placed at the level's start
// position: the scene lists the controller first. Game thread only.
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "game/shell/progress_keys.h"

namespace ink {

class AudioSource;
class Joystick;
class LevelScript;

class GameController : public Component {
 public:
  static inline Ref<GameController> Instance;

  std::vector<LazyTemplateRef> Levels;  // entry i is level i + 1; more than 10 of them
  TemplateRef particle;                 // the effect a hazard leaves
  TemplateRef PlayerData;               // the creature with its two trails
  ObjectRef player;                     // the creature made for this level
  Ref<AudioSource> Complete_sound;      // a target reached
  Ref<AudioSource> Fail_sound;          // a hazard struck
  Ref<LevelScript> currentLvl;          // the level placed by this load
  Ref<Joystick> joystick;               // the on-screen joystick, handed to the creature
  static constexpr std::string_view lvlKey = keys::kLvlNo.name;

  void Reflect(FieldVisitor& v) override;
  void Awake() override;
  void Start() override;

  void playerInstantiate();
  void DestroyPlayer();
  Joystick* GetJoystick() const;

 private:
  void LoadLevelNumber();
  void SetLevelData();
  // The placed copy of Levels[gameIndex], or nullptr (logged) when it cannot be had.
  Object* ActivateNewLvl();
  // A level that cannot be played: one line, then back to the menu.
  void GiveUp(const std::string& why);
};

}  // namespace ink

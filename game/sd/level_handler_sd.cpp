/*
 * Gathers the hives and characters of the running scene once, then passes each level-wide order on
 * to them. Start has to run before the orders, because they walk the lists it fills; a hive or
 * character that appears later is not reached. References that no longer resolve are skipped, so
 * an order can be given after some objects are gone. The handler also picks targets among the
 * characters and counts down the vibration allowance.
 */
#include "game/sd/level_handler_sd.h"

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "game/sd/hive_script_sd.h"
#include "game/sd/player_script_sd.h"
#include "game/sd/sound_manager_sd.h"
#include "game/shell/play_sound.h"
#include "game/shell/show_hide.h"

namespace ink {

INK_COMPONENT(LevelHandlerSD) {
  t.Method("ShowHint", &LevelHandlerSD::ShowHint)
      .Method("HideHint", &LevelHandlerSD::HideHint)
      .Method("ActivateBees", &LevelHandlerSD::ActivateBees)
      .Method("MakePlayersNonKinematic", &LevelHandlerSD::MakePlayersNonKinematic)
      .Method("StopPlayers", &LevelHandlerSD::StopPlayers)
      .Method("StopLevelBees", &LevelHandlerSD::StopLevelBees)
      .Method("TurnOffHiveColliders", &LevelHandlerSD::TurnOffHiveColliders);
}

void LevelHandlerSD::Reflect(FieldVisitor& v) {
  v("levelLineLength", levelLineLength);
  v("hiveScripts", hiveScripts);
  v("playerScripts", playerScripts);
  v("hint", hint);
  v("numberOfVibrations", numberOfVibrations);
  v("countdownTime", countdownTime);
}

void LevelHandlerSD::Awake() {
  instance = this;
}

void LevelHandlerSD::Start() {
  // Both lists are reflected fields and may arrive filled; without the clearing, a hive listed
  // twice would release its bees twice.
  hiveScripts.clear();
  for (HiveScriptSD* hive : Runtime::Get().FindObjectsOfType<HiveScriptSD>())
    hiveScripts.emplace_back(hive);
  playerScripts.clear();
  for (PlayerScriptSD* player : Runtime::Get().FindObjectsOfType<PlayerScriptSD>())
    playerScripts.emplace_back(player);
  // Bees would have nobody to chase; they hover instead (see BeeControllerSD).
  if (playerScripts.empty())
    LogWarning(
        Format("LevelHandlerSD on {0}: the level has no character to protect", object().Path()));
}

ObjectRef LevelHandlerSD::GetRandomPlayerTarget() {
  if (playerScripts.empty()) return {};
  // The upper bound is exclusive: three characters give 0, 1 or 2. An empty list returns before
  // the draw and so leaves the random sequence untouched.
  const int i = Random::Range(0, int(playerScripts.size()));
  PlayerScriptSD* player = playerScripts[size_t(i)].get();
  // A character that is gone gives an empty reference with no second draw, so callers must expect
  // one even when the list has entries.
  return player ? player->objectRef() : ObjectRef();
}

bool LevelHandlerSD::IsVibrationAvaialble() {
  // Spending comes before the test: from 10, the ninth call leaves 1 and returns true, the tenth
  // leaves 0 and returns false. Further calls go below zero and stay false.
  --numberOfVibrations;
  return numberOfVibrations > 0;
}

void LevelHandlerSD::ShowHint() {
  SetShown(hint, true);
}

void LevelHandlerSD::HideHint() {
  SetShown(hint, false);
}

void LevelHandlerSD::ActivateBees() {
  // The sound is requested once per order, not once per hive.
  PlaySound(&SoundManagerSD::beeSound);
  for (const Ref<HiveScriptSD>& hive : hiveScripts)
    if (HiveScriptSD* h = hive.get()) h->InstantiateBees();
}

void LevelHandlerSD::MakePlayersNonKinematic() {
  for (const Ref<PlayerScriptSD>& player : playerScripts)
    if (PlayerScriptSD* p = player.get()) p->MakePlayerNonKinematic();
}

void LevelHandlerSD::StopPlayers() {
  for (const Ref<PlayerScriptSD>& player : playerScripts)
    if (PlayerScriptSD* p = player.get()) p->StopPlayer();
}

void LevelHandlerSD::StopLevelBees() {
  // Bees are reached through the hive that made them, so one placed directly in the level gets no
  // stop order here.
  for (const Ref<HiveScriptSD>& hive : hiveScripts)
    if (HiveScriptSD* h = hive.get()) h->StopBees();
}

void LevelHandlerSD::TurnOffHiveColliders() {
  for (const Ref<HiveScriptSD>& hive : hiveScripts)
    if (HiveScriptSD* h = hive.get()) h->TurnOffCollider();
}

}  // namespace ink

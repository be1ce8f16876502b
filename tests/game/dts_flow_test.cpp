// Mode 1's level life cycle on a small scene built in code: which level the controller places,
// how the handler counts deaths and drives the characters, the win and fail sequences with
// their waits, the scene changes with the saved level and pool position, and the reports the
// two analytics files receive.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/core/type_registry.h"
#include "engine/data/data_set.h"
#include "engine/platform/analytics_sink.h"
#include "engine/platform/event_sdk.h"
#include "engine/store/prefs.h"
#include "engine/ui/text.h"
#include "game/dts/enemy_script_dts.h"
#include "game/dts/game_manager_dts.h"
#include "game/dts/level_controller_dts.h"
#include "game/dts/level_handler_dts.h"
#include "game/dts/sound_manager_dts.h"
#include "game/services/analytics_connection.h"
#include "game/services/analytics_mediator.h"
#include "game/services/analytics_switch.h"
#include "game/services/memory_advisor.h"
#include "game/shell/progress_keys.h"
#include "tests/support/files.h"

namespace ink {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Plays mode-1 levels frame by frame and checks which level is placed, how deaths lead to a win or
// a fail, and what is saved and reported. Level templates are made once per test in the prototype
// scene; Play saves a level number and loads the scene, whose loader builds a new manager and
// controller around those templates. Deaths reach the level handler, which asks the manager for
// the win, while fails are requested from the manager directly. The waits are checked by stepping
// to the frame before an event and then one more, at 60 frames to the second. The last fixture
// does the same with scene and level files and the game's own characters.
constexpr double kFrame = 1.0 / 60.0;

// A character as the level handler reaches it, without a character's own life: no idle calls,
// no stall timer, and a death that only reports itself (as often as it is killed). What the
// handler asks of it shows on its models, faces and animator.
class CharacterStandIn : public EnemyScriptDTS {
 public:
  void Start() override {}
  void Update() override {}
  void KillEnemy() { LevelHandlerDTS::instance->DecrementEnemies(objectRef()); }
};

// One JSON object per line, in the order written. A file that doesn't exist gives an empty list,
// while a line that isn't valid JSON throws and fails the test.
std::vector<nlohmann::json> ReadRecords(const fs::path& path) {
  std::vector<nlohmann::json> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(nlohmann::json::parse(line));
  return out;
}

// The mode-1 scene: a manager with its screens, a controller with 65 fixed levels and a pool
// of 40, each level three enemies and (except level 2) one friend. The services that outlive
// scenes sit on one kept object; the sound manager joins them when its type is in the build.
class DtsFlowTest : public ::testing::Test {
 protected:
  // Statics and services are reset before any object exists, so nothing left by an earlier test is
  // picked up. The templates are made after the kept services and before the loader is set, and
  // last through all of the test's scene loads.
  void SetUp() override {
    SetLogToStderr(false);
    Prefs::Use(store.get());
    SetAnalyticsUserDir(dir.string());
    SetAnalyticsEnabled(true);
    GameManagerDTS::instance.Reset();
    LevelHandlerDTS::instance.Reset();
    LevelControllerDTS::instance.Reset();

    Object& services = rt.CreateObject("Services");
    rt.DontDestroyOnLoad(services);
    services.AddComponent<AnalyticsConnection>();
    services.AddComponent<AnalyticsMediator>();
    services.AddComponent<MemoryAdvisor>();
    AddSoundManager();

    // Counts from 0, so that the index in the list is the level number: entry 0 is only a filler
    // and levels 1 to 65 are the ones played. The pool is laid out the same way, with entries 1 to
    // 40.
    for (int n = 0; n <= 65; ++n) levels.push_back(MakeLevel("Level " + std::to_string(n), n != 2));
    for (int n = 0; n <= 40; ++n) pool.push_back(MakeLevel("Pool " + std::to_string(n), true));

    rt.SetSceneLoader([this](std::string_view name, Id scene) -> std::string {
      // Each load is recorded, those made by Play too, so tests clear the list before they check
      // which scene a button leads to. A scene name that isn't known returns an error text, while
      // the menu and the other mode load as empty scenes.
      loads.emplace_back(name);
      if (name == "GameplayDTS") {
        BuildGameplay(scene);
      } else if (name != "MainMenu" && name != "GameplaySD") {
        return "no scene " + std::string(name);
      }
      return {};
    });
  }

  void TearDown() override {
    EventSdk::Instance().Reset();  // while the runtime lives: its check is joined
    ProgressionSink::Instance().Reset();
    SetAnalyticsUserDir("");
    SetAnalyticsEnabled(true);
    Time::SetTimeScale(1);
    Prefs::Use(nullptr);
    SetLogToStderr(true);
  }

  void AddSoundManager() {
    // Looked up by name, so the tests also run in a build without the type. Then soundManager
    // stays null and the tests that listen for sounds skip themselves.
    const TypeInfo* type = TypeRegistry::Get().Find("SoundManagerDTS");
    if (!type || !type->create) return;
    Object& o = rt.CreateObject("Sounds");
    rt.DontDestroyOnLoad(o);
    auto* sounds = static_cast<SoundManagerDTS*>(o.AddComponent(type->create()));
    auto source = [&](const char* clip) {
      Object& s = rt.CreateObject(clip);
      // Children of the kept object outlast scene loads with it, so the references in the sound
      // manager stay valid from one Play to the next.
      s.transform().SetParent(&o.transform());
      auto* a = s.AddComponent<AudioSource>();
      a->clip = clip;
      return Ref<AudioSource>(a);
    };
    // Each sound gets a source of its own, so isPlaying tells exactly which one was started.
    sounds->lineDrawSound = source("line_draw");
    sounds->enemyLaughSound = source("enemy_laugh");
    sounds->wowSound = source("wow");
    sounds->scaredSound = source("scared");
    sounds->emojiSound = source("emoji");
    sounds->whooshSound = source("whoosh");
    sounds->buzzerSound = source("buzzer");
    sounds->levelFailSound = source("level_fail");
    sounds->goodCharacterSound = source("good_character");
    sounds->coinSound = source("coin");
    soundManager = sounds;
  }

  // A level template: the handler on the root, a hidden hint, three enemies, maybe a friend.
  ObjectRef MakeLevel(const std::string& name, bool withFriend) {
    // Templates live in the prototype scene, apart from the scene being played. The handler sits
    // on the root, and each character is a direct child tagged "Enemy" or "Friend", which is how
    // Characters finds it later.
    Object& root = rt.CreateObject(name, rt.prototypeScene());
    root.transform().SetPosition({5, 3, 0});  // wherever it was made, it is placed at the origin
    root.transform().SetRotation(30);
    auto* handler = root.AddComponent<LevelHandlerDTS>();
    Object& hint = rt.CreateObject("Hint", rt.prototypeScene());
    hint.transform().SetParent(&root.transform());
    hint.SetActive(false);
    handler->hint = hint.ref();
    auto character = [&](const std::string& charName, const char* tag) {
      Object& c = rt.CreateObject(charName, rt.prototypeScene());
      c.SetTag(tag);
      c.transform().SetParent(&root.transform());
      auto part = [&](const std::string& partName, bool shown) {
        Object& o = rt.CreateObject(partName, rt.prototypeScene());
        o.transform().SetParent(&c.transform());
        o.SetActive(shown);
        return o.ref();
      };
      auto* stand = c.AddComponent<CharacterStandIn>();
      // Only the first of the four skins starts shown, so SkinShown gives 0 until ChangeSkin is
      // called.
      for (int skin = 0; skin < 4; ++skin)
        stand->skins.push_back(part("Skin" + std::to_string(skin), skin == 0));
      stand->happyFace = part("Happy", true);
      stand->worriedFace = part("Worried", false);
      // Switched off, so the triggers it is given stay set for the test to read.
      Object& model = *part("Model", true);
      auto* animator = model.AddComponent<Animator>();
      animator->controller = "character_dts";
      animator->SetEnabled(false);
      stand->animator = animator;
    };
    for (int i = 0; i < 3; ++i) character("Enemy" + std::to_string(i), "Enemy");
    if (withFriend) character("Friend", "Friend");
    return root.ref();
  }

  // Made hidden, so a panel or effect found shown later was turned on by the manager.
  ObjectRef Screen(Id scene, const std::string& name, Transform* parent) {
    Object& o = rt.CreateObject(name, scene);
    o.transform().SetParent(parent);
    o.SetActive(false);
    return o.ref();
  }

  void BuildGameplay(Id scene) {
    Object& m = rt.CreateObject("Manager", scene);
    auto* gm = m.AddComponent<GameManagerDTS>();
    Transform* ui = &m.transform();
    gm->WinPanel = Screen(scene, "WinPanel", ui);
    gm->LosePanel = Screen(scene, "LosePanel", ui);
    for (int i = 0; i < 2; ++i) {
      gm->winParticles.push_back(Screen(scene, "WinFx" + std::to_string(i), ui));
      gm->loseParticles.push_back(Screen(scene, "LoseFx" + std::to_string(i), ui));
    }
    gm->loadingScreen = Screen(scene, "Loading", ui);
    Object& label = rt.CreateObject("LevelLabel", scene);
    gm->levelNumberTxt = label.AddComponent<Text>();
    gm->levelNumberImg = Screen(scene, "LevelBanner", ui);
    gm->bg1 = Screen(scene, "Bg1", ui);
    gm->bg2 = Screen(scene, "Bg2", ui);
    gm->confettis = Screen(scene, "Confetti", ui);
    for (int i = 0; i < 3; ++i)
      gm->randomWinningTexts.push_back(Screen(scene, "WinText" + std::to_string(i), ui));
    for (int i = 0; i < 2; ++i)
      gm->randomLoseTexts.push_back(Screen(scene, "LoseText" + std::to_string(i), ui));
    gm->animatedCoins = Screen(scene, "Coins", ui);
    Object& purse = rt.CreateObject("Purse", scene);
    gm->coinsText.push_back(purse.AddComponent<Text>());
    // Empty unless a test sets effect before Play; a value set afterwards reaches only the next
    // scene built.
    if (effect) gm->enemyParticles.push_back(TemplateRef{"puff", effect});

    Object& c = rt.CreateObject("LevelController", scene);
    auto* controller = c.AddComponent<LevelControllerDTS>();
    // The lists are copied into the controller at each load, so a test can swap an entry of levels
    // before Play and have the change take effect.
    for (const ObjectRef& l : levels) controller->Levels.push_back({{"level", l}});
    for (const ObjectRef& p : pool) controller->randomLevels.push_back({{"pool", p}});
  }

  // Sixty calls make one second at a time scale of 1. Waiting for the main-thread queue before
  // each frame keeps work from other threads from shifting the frame counts the tests rely on.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(rt.mainThread().WaitSettled(2000ms));
      rt.Frame(kFrame);
    }
  }
  // Loads the scene with the given saved level and plays its first frame.
  void Play(int level) {
    // Saved first, because the new scene reads its level from the preferences. One frame has
    // already run when this returns, so the tests count their waits from there.
    Prefs::SetInt("currentLevelNumberDTS", level);
    ASSERT_EQ(rt.LoadSceneNow("GameplayDTS"), "");
    Frames(1);
  }

  GameManagerDTS& gm() { return *GameManagerDTS::instance; }
  LevelHandlerDTS& level() { return *LevelHandlerDTS::instance; }
  std::string PlacedLevel() { return LevelControllerDTS::instance->levelInstance->name(); }
  static bool Shown(const ObjectRef& o) { return o->activeSelf(); }
  int ShownCount(const std::vector<ObjectRef>& list) {
    int n = 0;
    for (const ObjectRef& o : list) n += Shown(o) ? 1 : 0;
    return n;
  }
  std::vector<CharacterStandIn*> Characters(const char* tag) {
    std::vector<CharacterStandIn*> out;
    for (Object* o : rt.FindObjectsWithTag(tag)) out.push_back(o->GetComponent<CharacterStandIn>());
    return out;
  }
  // The triggers its animator holds, in the state machine's order (Idle, Die, Laugh, Afraid).
  static std::vector<std::string> Triggers(CharacterStandIn* c) {
    std::vector<std::string> set;
    // Reading doesn't use a trigger up, and the animator is off, so triggers add up: an enemy that
    // laughed and was then scared gives Laugh and Afraid.
    for (const char* t : {"Idle", "Die", "Laugh", "Afraid"})
      if (c->animator->GetTrigger(t)) set.push_back(t);
    return set;
  }
  static int SkinShown(CharacterStandIn* c) {
    for (size_t i = 0; i < c->skins.size(); ++i)
      if (Shown(c->skins[i])) return int(i);
    return -1;
  }
  void KillAllEnemies() {
    // The list is complete before the first kill, so the last death, which wins the level, doesn't
    // disturb the loop.
    for (CharacterStandIn* e : Characters("Enemy")) e->KillEnemy();
  }
  // Asks the manager for the fail directly, with the flag for a killed friend. The friend in the
  // scene isn't touched.
  void KillFriend() { gm().FailLevelNew(true); }

  // Mode-1 level events as "name parameter=value", memory and other events left out.
  std::vector<std::string> LevelEvents() {
    std::vector<std::string> out;
    for (const auto& r : ReadRecords(dir / "analytics" / "events.jsonl")) {
      const std::string name = r["name"];
      // Keeps names that begin with one of the two looks' prefixes. An event with one parameter
      // becomes, for example, "DTS_LevelStart_V1 DTS_Current_Level=7".
      if (name.rfind("DTS_", 0) != 0 && name.rfind("Egg_", 0) != 0) continue;
      std::string line = name;
      for (auto& [key, value] : r["parameters"].items())
        line += " " + key + "=" + value.get<std::string>();
      out.push_back(line);
    }
    return out;
  }
  // Progression records as "status label".
  std::vector<std::string> Progress() {
    std::vector<std::string> out;
    for (const auto& r : ReadRecords(dir / "analytics" / "progression.jsonl"))
      out.push_back(r["status"].get<std::string>() + " " + r["label"].get<std::string>());
    return out;
  }

  // Destroyed in reverse order: the runtime and its objects go before the store, and the folder
  // with the analytics files goes last.
  ScratchDir dir{"dts-flow"};
  std::unique_ptr<Store> store = Store::Open(":memory:");
  Runtime rt;
  std::vector<ObjectRef> levels, pool;
  ObjectRef effect;
  std::vector<std::string> loads;
  Ref<SoundManagerDTS> soundManager;
};

using Strings = std::vector<std::string>;

// ---------------------------------------------------------------- which level is placed

TEST_F(DtsFlowTest, PlacesTheFixedLevelThenThePoolEntryOfTheStoredPosition) {
  struct Case {
    int level;
    int poolPosition;  // 0: never written
    const char* placed;
    int poolEntry;
  };
  // The store isn't renewed between cases, so those without a pool position must come before the
  // first that writes one. Beyond the 40 entries the count starts over: 41 and 42 both give entry
  // 1, and 43 gives entry 2.
  const Case cases[] = {
      {1, 0, "Level 1", 0},    {65, 0, "Level 65", 0},  // the last fixed level
      {66, 0, "Pool 1", 1},                             // a pool never entered starts at 1
      {66, 40, "Pool 40", 40}, {80, 41, "Pool 1", 1},   // the turn of the pool plays entry 1
      {80, 42, "Pool 1", 1},   {80, 43, "Pool 2", 2},   // ... twice
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Format("level {0}, pool position {1}", c.level, c.poolPosition));
    if (c.poolPosition) Prefs::SetInt("randomLevelNumberDTS", c.poolPosition);
    Play(c.level);
    EXPECT_EQ(PlacedLevel(), c.placed);
    EXPECT_EQ(LevelControllerDTS::instance->randomLevelNumber, c.poolEntry);
    // The template stands at (5, 3) and is turned by 30, so zeros here show that placing resets
    // both position and rotation.
    const Transform& placed = LevelControllerDTS::instance->levelInstance->transform();
    EXPECT_EQ(placed.position().x, 0);
    EXPECT_EQ(placed.position().y, 0);
    EXPECT_EQ(placed.rotation(), 0);
    EXPECT_TRUE(gm().levelStarted);
    EXPECT_EQ(level().currentLevelNumber, c.level);
    EXPECT_EQ(level().enemiesCounter, 3);
  }
}

TEST_F(DtsFlowTest, EveryLevelStartIsReportedToBothServicesWithTheLook) {
  Play(7);
  Prefs::SetInt("changeQuorlin", 1);
  // The capture starts after the first Play, so one memory check stands for the second level start
  // alone. The look changes the event's prefix but not the progression label.
  LogCapture log;
  Play(8);
  EXPECT_EQ(LevelEvents(), (Strings{"DTS_LevelStart_V1 DTS_Current_Level=7",
                                    "Egg_LevelStart_V1 Egg_Current_Level=8"}));
  EXPECT_EQ(Progress(), (Strings{"Start ZEP_LevelDTS_7", "Start ZEP_LevelDTS_8"}));
  EXPECT_TRUE(LevelControllerDTS::instance->quorlinChange);
  EXPECT_EQ(log.Count("MemeoryCheck"), 1) << "the memory is checked at every level start";
}

TEST_F(DtsFlowTest, LevelDataErrorsAreLoggedAndNeverCrash) {
  // Ten entries are levels 0 to 9, so level 12 has no template. It is still below the pool's
  // range, which is why the message names pool entry 0.
  levels.resize(10);  // the data stops at level 9
  levels[3] = rt.CreateObject("Empty level", rt.prototypeScene()).ref();
  levels[3]->AddComponent<LevelHandlerDTS>();
  LogCapture log;
  Play(12);
  EXPECT_FALSE(LevelControllerDTS::instance->levelInstance.alive());
  EXPECT_TRUE(
      log.ContainsSubstring("no level template for level 12 (pool entry 0); back to the menu"));
  EXPECT_FALSE(gm().levelStarted) << "nothing to play: no start is reported";
  EXPECT_TRUE(Shown(gm().loadingScreen)) << "on the way to the menu";
  Play(3);
  EXPECT_TRUE(log.ContainsSubstring("Empty level: the level has no enemy and cannot be won"));
  // A killed friend asks for caption 1, and with one text left that index is past the end. The
  // sequence must go on without it, so the lose panel is still expected.
  gm().randomLoseTexts.resize(1);
  gm().winParticles.clear();
  gm().FailLevelNew(true);
  gm().ShowWinParticles();
  // The whole fail sequence takes 126 frames, so 130 see it to its end.
  Frames(130);
  EXPECT_TRUE(Shown(gm().LosePanel)) << "the lose screen comes without its caption";
  EXPECT_TRUE(log.ContainsSubstring("randomLoseTexts has no entry 1"));
  EXPECT_TRUE(log.ContainsSubstring("winParticles is empty"));
}

// ---------------------------------------------------------------- start screen

TEST_F(DtsFlowTest, BannerAndBackgroundFollowTheLevelNumber) {
  struct Case {
    int level;
    bool laterBackground;
  };
  // Level 10 is the last with the first background and 11 the first with the second. Level 70
  // comes from the pool, yet the banner shows the saved level number and not the pool entry.
  for (const Case& c : {Case{1, false}, Case{10, false}, Case{11, true}, Case{70, true}}) {
    SCOPED_TRACE(c.level);
    Play(c.level);
    EXPECT_EQ(gm().levelNumberTxt->text, "LEVEL " + std::to_string(c.level));
    EXPECT_TRUE(Shown(gm().levelNumberImg));
    EXPECT_EQ(Shown(gm().bg1), !c.laterBackground);
    EXPECT_EQ(Shown(gm().bg2), c.laterBackground);
  }
}

TEST_F(DtsFlowTest, StartingALevelUnfreezesTheGame) {
  // A failed level ends with the time scale at 0, so the next start has to set it back or the new
  // level would stand still.
  Time::SetTimeScale(0);
  Play(3);
  EXPECT_EQ(Time::timeScale(), 1);
}

// ---------------------------------------------------------------- counting deaths

TEST_F(DtsFlowTest, TheLastOfThreeDeathsWinsAndEachEnemyCountsOnce) {
  Play(4);
  auto enemies = Characters("Enemy");
  ASSERT_EQ(enemies.size(), 3u);
  // The counter goes from 3 to 2, stays at 2 for the repeated report, then goes to 1. If repeats
  // counted, the third call would bring it to 0 and win the level with an enemy still alive.
  enemies[0]->KillEnemy();
  enemies[0]->KillEnemy();  // hit again while it breaks: still one death
  enemies[1]->KillEnemy();
  EXPECT_EQ(level().enemiesCounter, 1);
  EXPECT_FALSE(gm().hasCompleted) << "a level is not won while one enemy lives";
  enemies[2]->KillEnemy();
  EXPECT_EQ(level().enemiesCounter, 0);
  EXPECT_EQ(level().enemiesKilled, 3);
  EXPECT_TRUE(gm().hasCompleted);
}

TEST_F(DtsFlowTest, TheFirstDeathIsQuietAndEveryLaterOneCheers) {
  if (!soundManager) GTEST_SKIP() << "the sound manager is not in this build";
  Play(4);
  AudioSource& wow = *soundManager->wowSound;
  auto enemies = Characters("Enemy");
  const bool expected[] = {false, true, true};
  for (int i = 0; i < 3; ++i) {
    // Stopped before each death, so that a cheer still playing from the one before can't pass for
    // a new one.
    wow.Stop();
    enemies[size_t(i)]->KillEnemy();
    EXPECT_EQ(wow.isPlaying(), expected[i]) << "death " << i + 1;
  }
}

// The same rule with the game's own characters.
TEST_F(DtsFlowTest, AGameCharacterHitByTwoThingsDiesOnce) {
  Object& root = rt.CreateObject("Two enemies", rt.prototypeScene());
  root.AddComponent<LevelHandlerDTS>();
  for (int i = 0; i < 2; ++i) {
    Object& c = rt.CreateObject("Enemy" + std::to_string(i), rt.prototypeScene());
    c.SetTag("Enemy");
    c.transform().SetParent(&root.transform());
    auto part = [&](const char* name, bool shown) {
      Object& o = rt.CreateObject(name, rt.prototypeScene());
      o.transform().SetParent(&c.transform());
      o.SetActive(shown);
      return o.ref();
    };
    auto* character = c.AddComponent<EnemyScriptDTS>();
    character->skins = {part("Skin0", true)};
    character->brokenPrefabs = {part("Broken0", false)};
    character->enemyMesh = part("Mesh", true);
  }
  // Replaces the template before Play, since the controller copies the list when the scene is
  // built.
  levels[4] = root.ref();
  Play(4);
  std::vector<EnemyScriptDTS*> enemies;
  for (Object* o : rt.FindObjectsWithTag("Enemy"))
    enemies.push_back(o->GetComponent<EnemyScriptDTS>());
  ASSERT_EQ(enemies.size(), 2u);
  enemies[0]->KillEnemy();
  enemies[0]->KillEnemy();  // a second body lands on it
  EXPECT_EQ(level().enemiesCounter, 1);
  EXPECT_FALSE(gm().hasCompleted);
  enemies[1]->KillEnemy();
  EXPECT_EQ(level().enemiesCounter, 0);
  EXPECT_TRUE(gm().hasCompleted);
}

// ---------------------------------------------------------------- the characters' reactions

TEST_F(DtsFlowTest, GroupReactionsReachTheRightCharacters) {
  Play(4);
  auto enemies = Characters("Enemy");
  auto friends = Characters("Friend");
  ASSERT_EQ(friends.size(), 1u);
  // One enemy is dead before the group calls, to show that the laugh goes to the dead and the
  // living alike.
  enemies[0]->KillEnemy();

  level().ShowEnemyLaugh();
  for (CharacterStandIn* e : enemies) EXPECT_EQ(Triggers(e), Strings{"Laugh"}) << "dead or alive";
  EXPECT_TRUE(Triggers(friends[0]).empty());

  level().ShowFriendsLaugh();
  EXPECT_EQ(Triggers(friends[0]), Strings{"Laugh"});

  // In the normal look fear is only a trigger, so the worried face stays hidden. Laugh is still
  // set from the earlier call.
  level().MakeEnemiesScared();
  EXPECT_EQ(Triggers(enemies[1]), (Strings{"Laugh", "Afraid"}));
  EXPECT_FALSE(Shown(enemies[1]->worriedFace));
  EXPECT_EQ(Triggers(friends[0]), Strings{"Laugh"});

  level().ChangeSkin(2);
  for (CharacterStandIn* e : enemies) EXPECT_EQ(SkinShown(e), 2);
  EXPECT_EQ(SkinShown(friends[0]), 0) << "friends keep their look";
}

TEST_F(DtsFlowTest, TheAlternateLookSwapsFacesInsteadOfTheScaredTrigger) {
  // Written before Play, so that the level is loaded with the alternate look. Fear then swaps the
  // happy face for the worried one and sets no trigger.
  Prefs::SetInt("changeQuorlin", 1);
  Play(4);
  level().MakeEnemiesScared();
  for (CharacterStandIn* e : Characters("Enemy")) {
    EXPECT_TRUE(Shown(e->worriedFace));
    EXPECT_FALSE(Shown(e->happyFace));
    EXPECT_TRUE(Triggers(e).empty());
  }
}

TEST_F(DtsFlowTest, ALevelWithoutFriendsStaysSilentWhenFriendsAreAskedToLaugh) {
  if (!soundManager) GTEST_SKIP() << "the sound manager is not in this build";
  // Level 2 is the one template made without a friend. Level 3 is the counter-check: the same call
  // does play the sound there, so the silence comes from the missing friend.
  Play(2);
  ASSERT_TRUE(Characters("Friend").empty());
  level().ShowFriendsLaugh();
  EXPECT_FALSE(soundManager->goodCharacterSound->isPlaying());
  Play(3);
  level().ShowFriendsLaugh();
  EXPECT_TRUE(soundManager->goodCharacterSound->isPlaying());
}

TEST_F(DtsFlowTest, TutorialLevelsShowTheirHintAtOnce) {
  // Changes the template itself, so the level placed from it carries the flag. Level 6 has an
  // untouched template and keeps its hint hidden.
  Object& tutorial = *levels[5];
  tutorial.GetComponent<LevelHandlerDTS>()->showTutorial = true;
  Play(5);
  EXPECT_TRUE(Shown(level().hint));
  Play(6);
  EXPECT_FALSE(Shown(level().hint));
}

TEST_F(DtsFlowTest, AnEnemyDeathPlacesTheEffectBesideTheCharacter) {
  Object& puff = rt.CreateObject("Puff", rt.prototypeScene());
  // Set before Play, because BuildGameplay hands it to the manager only while the scene is being
  // built.
  effect = puff.ref();
  Play(4);
  gm().ShowEnemyParticles({2, 3, 0});
  Object* placed = rt.Find("Puff");
  ASSERT_NE(placed, nullptr);
  // The effect is moved 0.4 to the right of the given point, 2 + 0.4 = 2.4, and its height stays
  // the same.
  EXPECT_FLOAT_EQ(placed->transform().position().x, 2.4f);
  EXPECT_FLOAT_EQ(placed->transform().position().y, 3);
}

// ---------------------------------------------------------------- win sequence

TEST_F(DtsFlowTest, TheWinScreenComesThreeSecondsAfterTheLastDeath) {
  Play(4);
  auto friends = Characters("Friend");
  // The win effect comes on frame 90, the friends laugh on frame 120 and the win screen opens on
  // frame 180. Each event is checked one frame early and then on its frame, so a wait that is a
  // frame too short or too long fails.
  KillAllEnemies();
  Frames(89);  // 1.5 s of game time, less a frame
  EXPECT_EQ(ShownCount(gm().winParticles), 0);
  Frames(1);
  EXPECT_EQ(ShownCount(gm().winParticles), 1);
  Frames(29);  // and 0.5 s of real time
  EXPECT_TRUE(Triggers(friends[0]).empty());
  Frames(1);
  EXPECT_EQ(Triggers(friends[0]), Strings{"Laugh"});
  Frames(59);
  EXPECT_FALSE(Shown(gm().WinPanel));
  EXPECT_FALSE(Shown(gm().confettis));
  Frames(1);
  EXPECT_TRUE(Shown(gm().WinPanel));
  EXPECT_TRUE(Shown(gm().confettis));
  EXPECT_EQ(ShownCount(gm().randomWinningTexts), 1);
  EXPECT_EQ(Prefs::GetInt("currentLevelNumberDTS", 0), 4) << "nothing is saved before the claim";
  EXPECT_EQ(LevelEvents().size(), 1u) << "only the start was reported";
}

TEST_F(DtsFlowTest, WinEffectsWaitForTheFirstHalfInGameTime) {
  Play(4);
  KillAllEnemies();
  Time::SetTimeScale(0);  // a full-screen panel opened
  // More than twice the 90 frames of the first wait go by with game time stopped, and none of them
  // count. After the restart the full 90 are still needed.
  Frames(200);
  EXPECT_EQ(ShownCount(gm().winParticles), 0);
  Time::SetTimeScale(1);
  Frames(90);
  EXPECT_EQ(ShownCount(gm().winParticles), 1);
}

TEST_F(DtsFlowTest, AFriendKilledDuringTheFirstWaitCancelsTheWin) {
  Play(4);
  KillAllEnemies();
  // Frame 60 is inside the first wait of 90, before the win effect. The 400 frames that follow
  // would have been enough for the win screen, so its absence shows that the win was dropped and
  // not just delayed.
  Frames(60);
  KillFriend();
  Frames(400);
  EXPECT_TRUE(gm().hasFailed);
  EXPECT_EQ(ShownCount(gm().winParticles), 0);
  EXPECT_FALSE(Shown(gm().WinPanel));
  EXPECT_TRUE(Shown(gm().LosePanel));
  EXPECT_TRUE(Shown(gm().randomLoseTexts[1]));
}

// ---------------------------------------------------------------- fail sequence

TEST_F(DtsFlowTest, TheFailFreezesTheLevelTwoPointOneSecondsAfterTheRequest) {
  struct Case {
    bool friendKilled;
    int caption;
  };
  for (const Case& c : {Case{false, 0}, Case{true, 1}}) {
    SCOPED_TRACE(c.friendKilled ? "a killed friend" : "a stall");
    Play(9);
    auto enemies = Characters("Enemy");
    gm().FailLevelNew(c.friendKilled);
    // The steps fall on frame 6 for the effect, 36 for the laugh, 66 for the lose panel and 126
    // for the freeze, which is 0.1 + 0.5 + 0.5 + 1.0 = 2.1 seconds. A stall shows caption 0 and a
    // killed friend caption 1, never both.
    Frames(5);
    EXPECT_EQ(ShownCount(gm().loseParticles), 0);
    Frames(1);
    EXPECT_EQ(ShownCount(gm().loseParticles), 1);
    Frames(30);
    EXPECT_EQ(Triggers(enemies[0]), Strings{"Laugh"});
    Frames(30);
    EXPECT_TRUE(Shown(gm().LosePanel));
    EXPECT_TRUE(Shown(gm().randomLoseTexts[size_t(c.caption)]));
    EXPECT_FALSE(Shown(gm().randomLoseTexts[size_t(1 - c.caption)]));
    Frames(59);
    EXPECT_EQ(Time::timeScale(), 1);
    Frames(1);
    EXPECT_EQ(Time::timeScale(), 0);
  }
  EXPECT_EQ(
      LevelEvents(),
      (Strings{"DTS_LevelStart_V1 DTS_Current_Level=9", "DTS_LevelFailed_V1 DTS_Current_Level=9",
               "DTS_LevelStart_V1 DTS_Current_Level=9", "DTS_LevelFailed_V1 DTS_Current_Level=9"}));
  EXPECT_EQ(Progress(), (Strings{"Start ZEP_LevelDTS_9", "Fail ZEP_LevelDTS_9",
                                 "Start ZEP_LevelDTS_9", "Fail ZEP_LevelDTS_9"}));
}

TEST_F(DtsFlowTest, WithAnalyticsOffNoFailIsReported) {
  Play(9);
  // Switched off after the level start, so the start is on record and the fail is not. The freeze
  // still comes, which shows that the sequence itself doesn't depend on the switch.
  SetAnalyticsEnabled(false);
  gm().FailLevelNew(false);
  Frames(200);
  EXPECT_EQ(Time::timeScale(), 0);
  EXPECT_EQ(Progress(), Strings{"Start ZEP_LevelDTS_9"});
}

TEST_F(DtsFlowTest, RepeatedWinAndFailRequestsAreRefused) {
  struct Case {
    const char* name;
    bool win;
    std::vector<bool> fails;  // friendKilled of each later fail request
    bool failed;
  };
  // A stall can't undo a win, but a killed friend can, even when the win effect has already been
  // shown. After a fail, further fails are ignored whatever their cause.
  const Case cases[] = {
      {"a stall after the win", true, {false}, false},
      {"a friend killed after the win", true, {true}, true},
      {"two fails", false, {false, true, false}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Play(9);
    if (c.win) {
      KillAllEnemies();
      gm().CompleteLevelNew();
      // Past frame 90, so the win effect is out before the fail requests come in. Its count must
      // still be 1 after the second win request.
      Frames(100);
    }
    for (bool friendKilled : c.fails) gm().FailLevelNew(friendKilled);
    Frames(400);
    EXPECT_EQ(gm().hasFailed, c.failed);
    EXPECT_EQ(ShownCount(gm().loseParticles), c.failed ? 1 : 0);
    if (c.win) {
      EXPECT_EQ(ShownCount(gm().winParticles), 1);
    }
    Time::SetTimeScale(1);
  }
  int fails = 0;
  for (const std::string& p : Progress()) fails += p.rfind("Fail", 0) == 0 ? 1 : 0;
  // Only the second and third cases fail, and the third asks three times, so two records show that
  // repeats add none.
  EXPECT_EQ(fails, 2) << "one report per failed level";
}

TEST_F(DtsFlowTest, EachStepPlaysItsSoundAtItsMoment) {
  if (!soundManager) GTEST_SKIP() << "the sound manager is not in this build";
  using Sound = Ref<AudioSource> SoundManagerDTS::*;
  struct Case {
    const char* name;
    std::function<void()> act;
    int frame;  // on which it starts; 0: at once
    Sound sound;
  };
  auto win = [this] { KillAllEnemies(); };
  auto fail = [this] { gm().FailLevelNew(false); };
  // The frames are counted from the action and follow the win and fail waits. The lose screen's
  // sound comes on frame 96, 30 frames after the panel itself opens on 66.
  const Case cases[] = {
      {"the win effect", win, 90, &SoundManagerDTS::emojiSound},
      {"the win screen", win, 180, &SoundManagerDTS::whooshSound},
      {"the lose effect", fail, 6, &SoundManagerDTS::buzzerSound},
      {"the enemies laugh", fail, 36, &SoundManagerDTS::enemyLaughSound},
      {"the lose screen", fail, 96, &SoundManagerDTS::levelFailSound},
      {"the claim", [this] { gm().NextLevel(); }, 0, &SoundManagerDTS::coinSound},
      {"the loading screen", [this] { gm().NextLevel(); }, 120, &SoundManagerDTS::lineDrawSound},
      {"a scene button", [this] { gm().MainMenu(); }, 0, &SoundManagerDTS::lineDrawSound},
      {"the first point of a line", [this] { level().MakeEnemiesScared(); }, 0,
       &SoundManagerDTS::scaredSound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Play(4);
    // Silences whatever the level start set off, so that a sound heard at once must come from the
    // action.
    for (AudioSource* a : rt.FindObjectsOfType<AudioSource>()) a->Stop();
    AudioSource& sound = *((*soundManager).*c.sound);
    c.act();
    if (c.frame > 0) {
      Frames(c.frame - 1);
      sound.Stop();  // so only a play in the very frame counts
      Frames(1);
    }
    EXPECT_TRUE(sound.isPlaying());
  }
}

// ---------------------------------------------------------------- next level and skip

TEST_F(DtsFlowTest, NextLevelPaysReportsAndMovesTheLevelAndThePool) {
  struct Case {
    int level;
    int poolBefore;  // 0: never written
    int levelAfter;
    int poolAfter;  // 0: still not written
    const char* placedNext;
  };
  // The pool position is first written on leaving level 65, with 1. Up to level 64 the key must
  // not exist at all, and inside the pool each claim adds one, as from 5 to 6.
  const Case cases[] = {
      {3, 0, 4, 0, "Level 4"},
      {64, 0, 65, 0, "Level 65"},
      {65, 0, 66, 1, "Pool 1"},
      {70, 5, 71, 6, "Pool 6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    store = Store::Open(":memory:");
    Prefs::Use(store.get());
    if (c.poolBefore) Prefs::SetInt("randomLevelNumberDTS", c.poolBefore);
    Play(c.level);
    KillAllEnemies();
    Frames(200);
    gm().NextLevel();
    EXPECT_TRUE(Shown(gm().animatedCoins));
    // After the button, the coins are paid by frame 60, the new level is saved by frame 120 and
    // the scene is loaded on frame 240. One more frame places the level.
    Frames(60);
    EXPECT_FALSE(Shown(gm().animatedCoins));
    EXPECT_EQ(Prefs::GetInt("totalCoinsDTS", 0), 50);
    EXPECT_EQ(gm().coinsText[0]->text, "50");
    Frames(60);
    EXPECT_EQ(Prefs::GetInt("currentLevelNumberDTS", 0), c.levelAfter);
    EXPECT_EQ(Prefs::HasKey("randomLevelNumberDTS"), c.poolAfter != 0);
    if (c.poolAfter) {
      EXPECT_EQ(Prefs::GetInt("randomLevelNumberDTS", 0), c.poolAfter);
    }
    EXPECT_TRUE(Shown(gm().loadingScreen));
    // Drops the load made by Play, so the list holds only what the button causes.
    loads.clear();
    Frames(119);
    EXPECT_TRUE(loads.empty()) << "the loading screen stays its two seconds";
    Frames(1);
    EXPECT_EQ(loads, Strings{"GameplayDTS"});
    Frames(1);
    EXPECT_EQ(PlacedLevel(), c.placedNext);
    const Strings progress = Progress();
    // Searched for and not compared as a whole, because the report file goes on growing through
    // the cases; only the store is renewed.
    EXPECT_NE(std::find(progress.begin(), progress.end(),
                        "Complete ZEP_LevelDTS_" + std::to_string(c.level)),
              progress.end());
  }
}

TEST_F(DtsFlowTest, TheNextButtonPaysOnceHoweverOftenItIsPressed) {
  Play(3);
  KillAllEnemies();
  Frames(200);
  gm().NextLevel();
  // The coins were paid on frame 60 and the level is saved on 120, so the further presses fall
  // between the two. If they counted, the purse would show more than 50 or the level would pass 4.
  Frames(90);
  gm().NextLevel();
  gm().CloseUnlockScreen();
  Frames(30);
  EXPECT_EQ(Prefs::GetInt("totalCoinsDTS", 0), 50);
  EXPECT_EQ(Prefs::GetInt("currentLevelNumberDTS", 0), 4);
  int completes = 0;
  for (const std::string& e : LevelEvents()) completes += e.find("LevelCleared") != e.npos;
  EXPECT_EQ(completes, 1);
}

TEST_F(DtsFlowTest, TheUnlockScreenMovesOnOnlyFromAWonLevel) {
  Play(3);
  // With enemies still alive the level isn't won, so the call must not claim it. The same call
  // after the last death does.
  gm().CloseUnlockScreen();
  EXPECT_FALSE(gm().hasClaimed);
  KillAllEnemies();
  gm().CloseUnlockScreen();
  EXPECT_TRUE(gm().hasClaimed);
}

TEST_F(DtsFlowTest, ASkipInThePoolPlacesTheSameEntryAgain) {
  Prefs::SetInt("randomLevelNumberDTS", 5);
  Play(70);
  EXPECT_EQ(PlacedLevel(), "Pool 5");
  gm().SkipLevel();
  // The level number is saved at once, but the pool position stays at 5, so level 71 gets the same
  // entry as 70. There is no Complete record either.
  EXPECT_EQ(Prefs::GetInt("currentLevelNumberDTS", 0), 71);
  Frames(121);
  EXPECT_EQ(gm().currentLevelNumber, 71);
  EXPECT_EQ(PlacedLevel(), "Pool 5");
  EXPECT_EQ(Prefs::GetInt("totalCoinsDTS", 0), 0) << "a skip pays nothing";
  EXPECT_EQ(Progress(), (Strings{"Start ZEP_LevelDTS_70", "Start ZEP_LevelDTS_71"}));
}

TEST_F(DtsFlowTest, SceneButtonsLeaveAFrozenLevelAfterTheLoadingScreen) {
  struct Case {
    // A pointer to the button's method, so the same steps can be run for each way out of the
    // level.
    void (GameManagerDTS::*press)();
    const char* scene;
    int levelAfter;
  };
  const Case cases[] = {
      {&GameManagerDTS::RestartGame, "GameplayDTS", 8},
      {&GameManagerDTS::MainMenu, "MainMenu", 8},
      {&GameManagerDTS::ChangeGame, "GameplaySD", 8},
      {&GameManagerDTS::SkipLevel, "GameplayDTS", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    Play(8);
    gm().FailLevelNew(false);
    // The freeze comes on frame 126. The loading screen must still last its 120 frames with the
    // time scale at 0, so its wait can't run on game time.
    Frames(130);
    ASSERT_EQ(Time::timeScale(), 0);
    loads.clear();
    (gm().*c.press)();
    EXPECT_TRUE(Shown(gm().loadingScreen));
    Frames(119);
    EXPECT_TRUE(loads.empty());
    Frames(1);
    EXPECT_EQ(loads, Strings{c.scene});
    EXPECT_EQ(Prefs::GetInt("currentLevelNumberDTS", 0), c.levelAfter);
  }
}

TEST_F(DtsFlowTest, QuittingReportsTheLevelWhateverTheSwitchSays) {
  Play(12);
  // Switched off after the start has been reported. The quit is written all the same, as the last
  // record in both files.
  SetAnalyticsEnabled(false);
  LogCapture log;
  rt.Quit();
  EXPECT_EQ(LevelEvents().back(), "DTS_Level_Quit_V1 DTS_Level_Quit=12");
  EXPECT_EQ(Progress().back(), "Quit ZEP_LevelDTS_12");
  EXPECT_TRUE(log.Contains("user quitting level dts 12"));
}

// ---------------------------------------------------------------- the scene from data

// The game's own characters in level files, a scene file naming the screens by path: two
// levels played through, the way the shipped scene will be.
class DtsSceneFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogToStderr(false);
    // The scratch folder gets real templates and scenes folders, because the test writes its own
    // files there. Only the subfolders below are links to the shipped data, so nothing is written
    // into the shipped tree.
    fs::create_directories(root / "templates" / "levels");
    fs::create_directories(root / "scenes");
    const fs::path shipped = INKFALL_DEFAULT_DATA_DIR;
    fs::copy_file(shipped / "project.json", root / "project.json");
    // Linked only if they exist, so a data set without one of these folders doesn't stop the test.
    for (const char* folder : {"sprites", "animators", "animations", "sounds"})
      if (fs::exists(shipped / folder))
        fs::create_directory_symlink(shipped / folder, root / folder);
    for (const char* folder : {"dts", "effects"})
      fs::create_directory_symlink(shipped / "templates" / folder, root / "templates" / folder);
    Prefs::Use(store.get());
    GameManagerDTS::instance.Reset();
    LevelHandlerDTS::instance.Reset();
    LevelControllerDTS::instance.Reset();
  }
  void TearDown() override {
    Time::SetTimeScale(1);
    Prefs::Use(nullptr);
    SetLogToStderr(true);
  }
  void Write(const fs::path& file, const std::string& text) { WriteText(root / file, text); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt.Frame(kFrame);
  }
  // Finds the component by its type name, so the game's own character is reached through the
  // registry. An object without it gives a null entry, which the test checks for before using the
  // enemies.
  std::vector<Component*> Characters(const char* tag) {
    std::vector<Component*> out;
    for (Object* o : rt.FindObjectsWithTag(tag))
      out.push_back(o->GetComponentByTypeName("EnemyScriptDTS"));
    return out;
  }

  ScratchDir root{"dts-scene"};
  std::unique_ptr<Store> store = Store::Open(":memory:");
  Runtime rt;
};

TEST_F(DtsSceneFileTest, TwoLevelsFromFilesArePlayedThroughAndTheNextOneIsPlaced) {
  if (!TypeRegistry::Get().Find("EnemyScriptDTS"))
    GTEST_SKIP() << "the character component is not in this build";
  Write("templates/levels/pair.json", R"({
    "name": "Pair",
    "components": [{"type": "LevelHandlerDTS", "hint": "Pair/Hint", "lt": "Simple",
                    "waitTime": 2}],
    "children": [
      {"name": "Hint", "active": false},
      {"template": "dts/enemy", "name": "Left", "position": [-2, 0]},
      {"template": "dts/enemy", "name": "Right", "position": [2, 0]}
    ]})");
  Write("templates/levels/guarded.json", R"({
    "name": "Guarded",
    "components": [{"type": "LevelHandlerDTS", "hint": "Guarded/Hint", "lt": "Box"}],
    "children": [
      {"name": "Hint", "active": false},
      {"template": "dts/enemy", "name": "Enemy", "position": [-2, 0]},
      {"template": "dts/friend", "name": "Friend", "position": [2, 0]}
    ]})");
  // The first entry of Levels only fills index 0, so level 1 is the pair and level 2 the guarded
  // one. The components name their screens by path, as a scene file does, and these are looked up
  // when the scene is loaded.
  Write("scenes/GameplayDTS.json", R"({"objects": [
    {"name": "Manager", "components": [{"type": "GameManagerDTS",
      "WinPanel": "Screens/Win", "LosePanel": "Screens/Lose", "winParticles": ["Screens/WinFx"],
      "loseParticles": ["Screens/LoseFx"], "loadingScreen": "Screens/Loading",
      "levelNumberImg": "Screens/Banner", "bg1": "Bg1", "bg2": "Bg2",
      "confettis": "Screens/Confetti", "randomWinningTexts": ["Screens/Great"],
      "randomLoseTexts": ["Screens/Stalled", "Screens/FriendLost"],
      "animatedCoins": "Screens/Coins", "prices": [0, 100, 200, 300], "loadingTime": 2}]},
    {"name": "LevelController", "components": [{"type": "LevelControllerDTS",
      "Levels": ["levels/pair", "levels/pair", "levels/guarded"]}]},
    {"name": "Bg1", "active": false}, {"name": "Bg2", "active": false},
    {"name": "Screens", "children": [
      {"name": "Win", "active": false}, {"name": "Lose", "active": false},
      {"name": "WinFx", "active": false}, {"name": "LoseFx", "active": false},
      {"name": "Loading", "active": false}, {"name": "Banner", "active": false},
      {"name": "Confetti", "active": false}, {"name": "Great", "active": false},
      {"name": "Stalled", "active": false}, {"name": "FriendLost", "active": false},
      {"name": "Coins", "active": false}]}
  ]})");
  // Opened before the project is read, so that the check at the end also covers errors from
  // loading.
  LogCapture log;
  DataSet data(root.string());
  ASSERT_EQ(data.LoadProject(rt), "");
  data.Attach(rt);
  SetCurrentDataSet(&data);  // levels are read when placed
  // No level has been saved in this store, so the scene starts with level 1, the pair. The data
  // set has to be attached and made current before this load, because the level files are read
  // when a level is placed.
  ASSERT_EQ(rt.LoadSceneNow("GameplayDTS"), "");
  Frames(1);
  EXPECT_EQ(LevelControllerDTS::instance->levelInstance->name(), "Pair");
  auto enemies = Characters("Enemy");
  ASSERT_EQ(enemies.size(), 2u);
  for (Component* e : enemies) ASSERT_NE(e, nullptr);
  // The same enemy is killed twice and the level must not be won yet; only the other one's death
  // completes it.
  CallMethod(*enemies[0], "KillEnemy", {});
  CallMethod(*enemies[0], "KillEnemy", {});
  EXPECT_FALSE(GameManagerDTS::instance->hasCompleted);
  CallMethod(*enemies[1], "KillEnemy", {});
  Frames(180);
  EXPECT_TRUE(GameManagerDTS::instance->WinPanel->activeSelf());
  GameManagerDTS::instance->NextLevel();
  // The claim takes 120 frames and the loading screen 120 more, and one last frame places the
  // second level.
  Frames(241);
  EXPECT_EQ(Prefs::GetInt("totalCoinsDTS", 0), 50);
  ASSERT_TRUE(LevelHandlerDTS::instance);
  EXPECT_EQ(LevelControllerDTS::instance->levelInstance->name(), "Guarded");
  EXPECT_EQ(LevelHandlerDTS::instance->lt, LevelType::Box);
  EXPECT_EQ(LevelHandlerDTS::instance->enemiesCounter, 1);
  EXPECT_EQ(LevelHandlerDTS::instance->friends.size(), 1u);
  CallMethod(*Characters("Friend")[0], "KillFriend", {});
  // A killed friend fails the level with caption 1, and frame 126 is the one on which time stops.
  Frames(126);
  EXPECT_TRUE(GameManagerDTS::instance->LosePanel->activeSelf());
  EXPECT_TRUE(GameManagerDTS::instance->randomLoseTexts[1]->activeSelf());
  EXPECT_EQ(Time::timeScale(), 0);
  for (const LogEntry& e : log.Entries()) EXPECT_NE(e.level, LogLevel::Error) << e.text;
  EXPECT_FALSE(log.ContainsSubstring("LevelHandlerDTS:")) << "every character reacted";
}

}  // namespace
}  // namespace ink

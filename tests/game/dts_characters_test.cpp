// Mode-1 characters on the shipped templates: what kills them and how often a death counts,
// friends failing the level, non-killable and hanging enemies, skins, the alternate look's
// freeze, idle calls, the stall rules of the four level types, and the small behaviours
// around them (floor, poses, the broken model's burst).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/animation_player.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/data/data_set.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/render/model_renderer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/store/prefs.h"
#include "engine/tween/tween_runner.h"
#include "game/dts/bottom_collider_script_dts.h"
#include "game/dts/box_mover_dts.h"
#include "game/dts/broken_model_fade_dts.h"
#include "game/dts/camera_shake_dts.h"
#include "game/dts/color_changer_dts.h"
#include "game/dts/enemy_script_dts.h"
#include "game/dts/game_manager_dts.h"
#include "game/dts/level_handler_dts.h"
#include "game/dts/line_new_dts.h"
#include "game/dts/poses.h"
#include "game/dts/simple_wheel_script_dts.h"
#include "game/dts/sound_manager_dts.h"
#include "game/dts/wheel_script_dts.h"
#include "game/shell/progress_keys.h"

namespace ink {
namespace {

constexpr double kFrame = 1.0 / 60.0;

// A mode-1 scene reduced to what characters talk to: the game manager with its lose captions,
// the level handler, the sound manager, the death flash and a shaking camera, over the real
// data folder so the characters are the shipped templates.
class CharacterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Prefs::Use(store.get());
    ASSERT_EQ(data.LoadProject(*rt), "");
    SetCurrentDataSet(&data);
  }
  void TearDown() override {
    SetCurrentDataSet(nullptr);
    Prefs::Use(nullptr);
  }

  // Builds the scene; characters are added after this and before the first frame.
  void Scene(LevelType type = LevelType::Simple, float waitTime = 0) {
    rt->AddSystem(std::make_unique<TweenRunner>(*rt));  // up front, as the game's runner does
    Object& gmObject = rt->CreateObject("GameManager");
    for (const char* name : {"StallText", "FriendText"}) {
      Object& text = rt->CreateObject(name);
      text.transform().SetParent(&gmObject.transform());
      text.SetActive(false);
      loseTexts.push_back(text.ref());
    }
    gm = gmObject.AddComponent<GameManagerDTS>();
    gm->randomLoseTexts = loseTexts;

    handler = rt->CreateObject("Level").AddComponent<LevelHandlerDTS>();
    handler->lt = type;
    handler->waitTime = waitTime;

    sounds = Template("dts/sound_manager", {0, 0}).GetComponent<SoundManagerDTS>();
    flash = Template("dts/color_flash", {0, 0}).GetComponent<ColorChangerDTS>();
    Object& camera = rt->CreateObject("Main Camera");
    camera.transform().SetPosition({0, 0, -10});
    shake = camera.AddComponent<CameraShakeDTS>();

    Object& ground = rt->CreateObject("Ground");
    ground.transform().SetPosition({0, -1.5f, 0});
    ground.AddComponent<BoxCollider2D>()->size = {40, 1};
  }

  Object& Template(const char* name, Vec2 at) {
    std::string error;
    Object* proto = data.Template(name, &error);
    EXPECT_NE(proto, nullptr) << error;
    return rt->Instantiate(*proto, Vec3{at, 0}, 0);
  }
  EnemyScriptDTS& Character(const char* name, Vec2 at) {
    return *Template(name, at).GetComponent<EnemyScriptDTS>();
  }
  EnemyScriptDTS& Enemy(Vec2 at) { return Character("dts/enemy", at); }
  EnemyScriptDTS& Friend(Vec2 at) { return Character("dts/friend", at); }

  // A falling body with the given tag: the drawn line, a wheel, a saw.
  Object& Dropped(const char* tag, Vec2 at) {
    Object& ball = rt->CreateObject(std::string("Falling ") + tag);
    ball.SetTag(tag);
    ball.transform().SetPosition({at, 0});
    ball.AddComponent<Rigidbody2D>();
    ball.AddComponent<CircleCollider2D>()->radius = 0.3f;
    return ball;
  }

  void Frames(int n, double dt = kFrame) {
    for (int i = 0; i < n; ++i) rt->Frame(dt);
  }
  // Runs frames until `done` holds; false when it never does within `limit` frames.
  bool RunUntil(const std::function<bool()>& done, int limit = 240) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      rt->Frame(kFrame);
    }
    return done();
  }
  bool Shown(const ObjectRef& o) { return o.get() && o->activeInHierarchy(); }
  bool ShownIn(const std::vector<ObjectRef>& list, size_t i) { return Shown(list.at(i)); }
  // The fail sequence has shown the caption of the given kind (and not the other).
  void ExpectLoseCaption(bool friendKilled) {
    EXPECT_EQ(Shown(loseTexts[1]), friendKilled);
    EXPECT_EQ(Shown(loseTexts[0]), !friendKilled);
  }

  // A new runtime and scene for the next case of a table.
  bool Fresh(RuntimeDef def = {}) {
    data.ForgetTemplates();
    rt.reset();
    rt = std::make_unique<Runtime>(def);
    loseTexts.clear();
    return data.LoadProject(*rt).empty();
  }

  std::unique_ptr<Store> store = Store::Open(":memory:");
  std::unique_ptr<Runtime> rt = std::make_unique<Runtime>();
  DataSet data{INKFALL_TEST_DATA_DIR};
  GameManagerDTS* gm = nullptr;
  LevelHandlerDTS* handler = nullptr;
  SoundManagerDTS* sounds = nullptr;
  ColorChangerDTS* flash = nullptr;
  CameraShakeDTS* shake = nullptr;
  std::vector<ObjectRef> loseTexts;
};

TEST_F(CharacterTest, EnemyAndFriendTemplatesAreWholeAndLookApart) {
  Scene();
  EnemyScriptDTS& enemy = Enemy({-2, 0});
  EnemyScriptDTS& buddy = Friend({2, 0});
  Frames(1);
  ASSERT_EQ(enemy.skins.size(), 4u) << "simple, gold, police, camera";
  EXPECT_EQ(enemy.brokenPrefabs.size(), enemy.skins.size());
  EXPECT_FALSE(enemy.isFriend);
  EXPECT_TRUE(buddy.isFriend);
  EXPECT_EQ(enemy.object().tag(), "Enemy");
  EXPECT_EQ(buddy.object().tag(), "Friend");

  std::set<std::string> bodies;
  for (size_t i = 0; i < enemy.skins.size(); ++i) {
    ASSERT_TRUE(enemy.skins[i] && enemy.brokenPrefabs[i]) << "skin " << i;
    auto* body = enemy.skins[i]->GetComponentInChildren<ModelRenderer>(true);
    ASSERT_NE(body, nullptr);
    bodies.insert(body->sprite);
    auto* pieces = enemy.brokenPrefabs[i]->GetComponent<ModelRenderer>();
    ASSERT_NE(pieces, nullptr);
    EXPECT_TRUE(pieces->pieces);
    EXPECT_EQ(pieces->sprite, body->sprite) << "a skin breaks into its own picture";
  }
  EXPECT_EQ(bodies.size(), 4u) << "every skin has its own body";
  auto* friendBody = buddy.skins.at(0)->GetComponentInChildren<ModelRenderer>(true);
  ASSERT_NE(friendBody, nullptr);
  EXPECT_EQ(bodies.count(friendBody->sprite), 0u) << "a friend is drawn apart, not recoloured";

  for (EnemyScriptDTS* c : {&enemy, &buddy}) {
    ASSERT_NE(c->animator.get(), nullptr);
    EXPECT_TRUE(c->animator->loaded()) << c->animator->controller;
    for (const ObjectRef* r :
         {&c->enemyMesh, &c->brokenSprite, &c->animatedEyes, &c->happyFace, &c->worriedFace})
      EXPECT_TRUE(r->alive());
    EXPECT_EQ(c->skins2D.size(), 1u);
    EXPECT_EQ(c->brokenPrefabs2D.size(), 1u);
  }
}

TEST_F(CharacterTest, AFallingBodyKillsAnEnemyAndItsDeathCountsOnce) {
  Scene();
  keys::Write(keys::kSelectedSkin, 1);
  EnemyScriptDTS& hit = Enemy({-3, 0});
  Enemy({0, 0});
  Enemy({3, 0});
  Dropped("Player", {-3, 3});
  ASSERT_TRUE(RunUntil([&] { return hit.isKilled; }));

  EXPECT_TRUE(hit.once);
  EXPECT_EQ(handler->enemiesCounter, 2);
  EXPECT_TRUE(sounds->enemyKillSound->isPlaying());
  EXPECT_TRUE(shake->isShaking);
  EXPECT_TRUE(flash->anim->IsPlaying("ColorChange2"));
  EXPECT_FALSE(Shown(hit.enemyMesh));
  EXPECT_FALSE(hit.GetComponent<CapsuleCollider2D>()->enabled());
  Object* broken = hit.brokenPrefabs[1].get();
  ASSERT_NE(broken, nullptr);
  EXPECT_TRUE(broken->activeInHierarchy()) << "the selected skin's pieces";
  EXPECT_EQ(broken->transform().parent(), &gm->transform()) << "kept whatever the character does";
  EXPECT_FALSE(hit.meshRenderer->object().activeInHierarchy());

  // The body keeps touching it, and other characters may report the same death again.
  Frames(60);
  hit.KillEnemy();
  hit.KillEnemy();
  EXPECT_EQ(handler->enemiesCounter, 2);
  EXPECT_EQ(handler->enemiesKilled, 1);
  EXPECT_FALSE(gm->hasCompleted) << "two enemies are still alive";
}

// Whatever a dead character leaves behind that the line can rest on must be in sight.
TEST_F(CharacterTest, ADeadCharacterLeavesNothingSolidThatCannotBeSeen) {
  struct Case {
    const char* name;
    std::optional<bool> onCollider;  // none: as the template says
    bool solidRemains;
  };
  const Case cases[] = {
      {"the shipped templates", std::nullopt, false},
      {"a level asks for the dead model to stay", true, true},
      {"a level asks for it to go", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Fresh());
    Scene();
    EnemyScriptDTS& hit = Enemy({0, 0});
    Enemy({5, 0});
    if (c.onCollider) hit.onCollider = *c.onCollider;
    Frames(1);
    Object& model = hit.animator->object();
    hit.KillEnemy();
    Frames(2);
    // Every collider left in the character: the dead model's box, if any.
    std::vector<Collider2D*> solid;
    for (Collider2D* collider : hit.object().GetComponentsInChildren<Collider2D>())
      if (collider->enabled() && !collider->isTrigger) solid.push_back(collider);
    if (c.solidRemains) {
      ASSERT_EQ(solid.size(), 1u);
      EXPECT_EQ(&solid[0]->object(), &model);
      EXPECT_TRUE(hit.meshRenderer->object().activeInHierarchy()) << "the dead model is seen";
      EXPECT_EQ(hit.animator->currentState(), "Die");
    } else {
      EXPECT_TRUE(solid.empty()) << solid.size() << " colliders, first on "
                                 << solid.front()->object().Path();
      EXPECT_FALSE(model.activeInHierarchy());
    }
  }
}

TEST_F(CharacterTest, AnEnemyFallingOnAnotherKillsBothOnce) {
  Scene();
  EnemyScriptDTS& falling = Enemy({0, 2});
  EnemyScriptDTS& below = Enemy({0, 0});
  EnemyScriptDTS& away = Enemy({5, 0});
  Frames(1);
  falling.GetComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Dynamic);
  ASSERT_TRUE(RunUntil([&] { return falling.isKilled && below.isKilled; }));
  Frames(30);
  EXPECT_EQ(handler->enemiesCounter, 1) << "both contact handlers ran, each death counted once";
  EXPECT_FALSE(away.isKilled);
  EXPECT_FALSE(gm->hasCompleted) << "never won while an enemy lives";
  EXPECT_FALSE(sounds->enemyKillSound->isPlaying()) << "no sound between characters";
}

TEST_F(CharacterTest, AKilledFriendFailsTheLevelEvenJustAfterTheWin) {
  for (bool wonFirst : {false, true}) {
    SCOPED_TRACE(wonFirst ? "every enemy died a moment earlier" : "enemies alive");
    ASSERT_TRUE(Fresh());
    Scene();
    keys::Write(keys::kSelectedSkin, 2);  // friends break into their own one model anyway
    EnemyScriptDTS& enemy = Enemy({-4, 0});
    EnemyScriptDTS& buddy = Friend({2, 0});
    Frames(1);
    if (wonFirst) {
      enemy.KillEnemy();
      ASSERT_TRUE(gm->hasCompleted);
    }
    Dropped("Player", {2, 3});
    ASSERT_TRUE(RunUntil([&] { return buddy.friendKilled; }));
    EXPECT_TRUE(gm->hasFailed);
    EXPECT_FALSE(buddy.isKilled);
    EXPECT_TRUE(sounds->enemyKillSound->isPlaying());
    EXPECT_TRUE(flash->anim->IsPlaying("ColorChange"));
    EXPECT_FALSE(Shown(buddy.enemyMesh));
    EXPECT_TRUE(Shown(buddy.brokenPrefabs[0]));
    EXPECT_EQ(buddy.brokenPrefabs[0]->transform().parent(), &gm->transform());
    EXPECT_FALSE(buddy.GetComponent<CapsuleCollider2D>()->enabled());
    EXPECT_EQ(handler->enemiesCounter, wonFirst ? 0 : 1) << "a friend is never an enemy death";
    Frames(90);
    ExpectLoseCaption(true);
  }
}

TEST_F(CharacterTest, CharacterContactsWithAFriend) {
  struct Case {
    const char* name;
    bool completed;
    bool friendDies;
  };
  for (const Case& c : {Case{"before the win", false, true}, Case{"after the win", true, false}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Fresh());
    Scene();
    EnemyScriptDTS& enemy = Enemy({-4, 0});
    Enemy({4, 0});
    EnemyScriptDTS& buddy = Friend({0, 0});
    Frames(1);
    gm->hasCompleted = c.completed;

    Collision2D touch;
    touch.other = enemy.objectRef();
    buddy.OnCollisionEnter2D(touch);
    EXPECT_TRUE(buddy.once);
    EXPECT_EQ(buddy.friendKilled, c.friendDies);
    EXPECT_EQ(enemy.isKilled, c.friendDies) << "the friend takes the other one with it";
    EXPECT_EQ(gm->hasFailed, c.friendDies);
    buddy.OnCollisionEnter2D(touch);  // once set: nothing more
    EXPECT_EQ(handler->enemiesCounter, c.friendDies ? 1 : 2);

    // The enemy's side of the same contact: it dies, and breaks the friend, which is no
    // enemy death.
    Collision2D back;
    back.other = buddy.objectRef();
    enemy.OnCollisionEnter2D(back);
    EXPECT_TRUE(enemy.isKilled);
    EXPECT_EQ(handler->enemiesCounter, 1);
    EXPECT_FALSE(gm->hasCompleted && !c.completed) << "one enemy is still alive";
  }
}

TEST_F(CharacterTest, WhatKillsAnEnemy) {
  struct Case {
    const char* tag;
    bool kills;
  };
  for (const Case& c : {Case{"Player", true}, Case{"Wheel", true}, Case{"EnemyKiller", true},
                        Case{"Untagged", false}}) {
    SCOPED_TRACE(c.tag);
    ASSERT_TRUE(Fresh());
    Scene();
    EnemyScriptDTS& enemy = Enemy({0, 0});
    Enemy({6, 0});
    Dropped(c.tag, {0, 3});
    Frames(90);
    EXPECT_EQ(enemy.isKilled, c.kills);
    EXPECT_EQ(enemy.once, c.kills);
    EXPECT_EQ(handler->enemiesCounter, c.kills ? 1 : 2);
  }
}

TEST_F(CharacterTest, ANonKillableEnemyFallsInsteadAndIsNotCounted) {
  Scene();
  EnemyScriptDTS& sturdy = Enemy({0, 0});
  sturdy.isKillable = false;
  Dropped("Player", {0, 3});
  ASSERT_TRUE(RunUntil([&] { return sturdy.once; }));
  EXPECT_TRUE(sounds->enemyKillSound->isPlaying());
  EXPECT_EQ(sturdy.GetComponent<Rigidbody2D>()->bodyType, RigidbodyType2D::Dynamic);
  const float before = sturdy.transform().position().y;
  Frames(60);
  EXPECT_LT(sturdy.transform().position().y, before - 0.1f) << "it falls onto the ground";
  EXPECT_FALSE(sturdy.isKilled);
  EXPECT_EQ(handler->enemiesCounter, 1);
  EXPECT_TRUE(Shown(sturdy.enemyMesh));
}

TEST_F(CharacterTest, AHangingEnemyDropsWhenItsOwnNeckGoes) {
  Scene();
  Object& left = Template("dts/enemy_hanging", {-3, 0});
  Object& right = Template("dts/enemy_hanging", {3, 0});
  Frames(1);
  auto* leftEnemy = left.transform().Find("Enemy")->object().GetComponent<EnemyScriptDTS>();
  auto* rightEnemy = right.transform().Find("Enemy")->object().GetComponent<EnemyScriptDTS>();
  Object* leftNeck = &left.transform().Find("Neck")->object();
  Object* rightNeck = &right.transform().Find("Neck")->object();
  ASSERT_EQ(leftEnemy->enemyNeck.get(), leftNeck) << "each hangs by its own rope";
  ASSERT_EQ(rightEnemy->enemyNeck.get(), rightNeck);

  Frames(60);
  const float rightY = rightEnemy->transform().position().y;
  EXPECT_NEAR(leftEnemy->transform().position().y, rightY, 1e-4f) << "held while the rope is there";

  // A body touching the rope takes it away; the enemy drops.
  Object& line = Dropped("Player", {-3, 4});
  line.GetComponent<Rigidbody2D>()->gravityScale = 0.3f;
  ASSERT_TRUE(RunUntil([&] { return !leftNeck->activeSelf(); }));
  Frames(30);
  EXPECT_LT(leftEnemy->transform().position().y, rightY - 0.2f);
  EXPECT_TRUE(rightNeck->activeSelf());
  EXPECT_NEAR(rightEnemy->transform().position().y, rightY, 1e-4f);

  // An enemy killed where it hangs takes its own rope down with it, no other.
  rt->Destroy(line.ref());
  Frames(1);
  leftNeck->SetActive(true);
  rightEnemy->KillEnemy();
  EXPECT_FALSE(rightNeck->activeSelf());
  EXPECT_TRUE(leftNeck->activeSelf());
}

TEST_F(CharacterTest, PickingASkinChangesTheEnemiesAtOnce) {
  Scene();
  EnemyScriptDTS& enemy = Enemy({-3, 0});
  EnemyScriptDTS& other = Enemy({0, 0});
  EnemyScriptDTS& buddy = Friend({3, 0});
  Frames(1);
  ASSERT_TRUE(ShownIn(enemy.skins, 0));
  ASSERT_EQ(handler->enemies.size(), 2u);

  keys::Write(keys::kSelectedSkin, 2);
  other.KillEnemy();
  const std::vector<bool> deadLook = {ShownIn(other.skins, 0), ShownIn(other.skins, 2)};
  handler->ChangeSkin(2);
  for (size_t i = 0; i < enemy.skins.size(); ++i)
    EXPECT_EQ(ShownIn(enemy.skins, i), i == 2) << "skin " << i;
  EXPECT_EQ(&enemy.animator->object(), enemy.skins[2].get());
  EXPECT_TRUE(enemy.meshRenderer->object().transform().IsChildOf(enemy.skins[2]->transform()));
  EXPECT_EQ(enemy.selectedSkin, 2);
  EXPECT_TRUE(ShownIn(buddy.skins, 0)) << "friends keep their look";
  EXPECT_EQ((std::vector<bool>{ShownIn(other.skins, 0), ShownIn(other.skins, 2)}), deadLook)
      << "a broken enemy does not come back in a new skin";
}

TEST_F(CharacterTest, TheAlternateLookFreezesTheGameForATenthOfASecondOfRealTime) {
  keys::Write(keys::kChangeQuorlin, 1);
  Scene();
  EnemyScriptDTS& enemy = Enemy({-3, 0});
  Enemy({3, 0});
  Frames(1);
  ASSERT_TRUE(enemy.changeQuorlin);
  EXPECT_TRUE(ShownIn(enemy.skins2D, 0));
  for (size_t i = 0; i < enemy.skins.size(); ++i) EXPECT_FALSE(ShownIn(enemy.skins, i));

  enemy.ScareEnemy2D();
  EXPECT_FALSE(Shown(enemy.happyFace));
  EXPECT_TRUE(Shown(enemy.worriedFace));

  enemy.KillEnemy();
  EXPECT_TRUE(Shown(enemy.brokenSprite));
  EXPECT_EQ(Time::timeScale(), 0.0f);
  EXPECT_EQ(handler->enemiesCounter, 1);
  const double gameTime = Time::time();
  Frames(5, 0.016);  // 0.08 s
  EXPECT_EQ(Time::timeScale(), 0.0f);
  EXPECT_EQ(Time::time(), gameTime) << "the game stands still";
  EXPECT_TRUE(ShownIn(enemy.skins2D, 0));
  Frames(2, 0.016);  // past 0.1 s
  EXPECT_EQ(Time::timeScale(), 1.0f);
  EXPECT_FALSE(ShownIn(enemy.skins2D, 0));
  ASSERT_TRUE(ShownIn(enemy.brokenPrefabs2D, 0));
  EXPECT_EQ(enemy.brokenPrefabs2D[0]->transform().parent(), &gm->transform());
}

TEST_F(CharacterTest, AlternateLookIdleCallsShowTheEyesForOneSecondOfRealTime) {
  keys::Write(keys::kChangeQuorlin, 1);
  Scene();
  EnemyScriptDTS& enemy = Enemy({0, 0});
  ASSERT_TRUE(RunUntil([&] { return Shown(enemy.animatedEyes); }, 70));
  EXPECT_TRUE(sounds->roosterSound->isPlaying());
  Time::SetTimeScale(0);
  Frames(55);
  EXPECT_TRUE(Shown(enemy.animatedEyes));
  Frames(8);
  EXPECT_FALSE(Shown(enemy.animatedEyes)) << "real time, whatever the time scale";
}

TEST_F(CharacterTest, IdleCallsPlayTheSkinsSoundUntilDrawingStarts) {
  Scene();
  keys::Write(keys::kSelectedSkin, 3);
  EnemyScriptDTS& enemy = Enemy({0, 0});
  enemy.idleSoundTimer = 2;
  AudioSource& idle = *sounds->enemyIdleSounds.at(3);
  Frames(50);
  EXPECT_FALSE(idle.isPlaying()) << "the first call comes after 1 s";
  ASSERT_TRUE(RunUntil([&] { return idle.isPlaying(); }, 20));
  for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(sounds->enemyIdleSounds[i]->isPlaying());
  idle.Stop();
  Frames(90);
  EXPECT_FALSE(idle.isPlaying()) << "every 2 s";
  ASSERT_TRUE(RunUntil([&] { return idle.isPlaying(); }, 40));

  idle.Stop();
  gm->drawStarted = true;  // the line has its second point
  Frames(300);
  EXPECT_FALSE(idle.isPlaying());
}

// ---- the stall timer ----

class StallTest : public CharacterTest {
 protected:
  enum class Mechanism {
    None,
    RestingSimpleWheel,
    MovingSimpleWheel,
    TouchedWheel,
    UntouchedWheel,
    MovedBox,
    UnmovedBox
  };
  Rigidbody2D& StillBody(const char* name, Vec2 at) {
    Object& o = rt->CreateObject(name);
    o.transform().SetPosition({at, 0});
    auto* body = o.AddComponent<Rigidbody2D>();
    body->bodyType = RigidbodyType2D::Kinematic;
    o.AddComponent<CircleCollider2D>()->radius = 0.2f;
    return *body;
  }
  void Add(Mechanism m) {
    switch (m) {
      case Mechanism::None:
        break;
      case Mechanism::RestingSimpleWheel:
      case Mechanism::MovingSimpleWheel: {
        Rigidbody2D& body = StillBody("SimpleWheel", {-8, 6});
        body.object().AddComponent<SimpleWheelScriptDTS>();
        if (m == Mechanism::MovingSimpleWheel) turningWheel = &body;
        break;
      }
      case Mechanism::TouchedWheel:
      case Mechanism::UntouchedWheel: {
        Rigidbody2D& body = StillBody("Wheel", {-8, 6});
        body.object().AddComponent<WheelScriptDTS>()->isWheelClicked = m == Mechanism::TouchedWheel;
        break;
      }
      case Mechanism::MovedBox:
      case Mechanism::UnmovedBox:
        rt->CreateObject("Box").AddComponent<BoxMoverDTS>()->hasMoved = m == Mechanism::MovedBox;
        break;
    }
  }
  Rigidbody2D* turningWheel = nullptr;  // kept turning while the case runs
};

TEST_F(StallTest, EachLevelTypeFailsAfterItsOwnWait) {
  constexpr double kStep = 0.25;  // s, exact in binary so thresholds fall on frames
  constexpr int kNever = 0;
  struct Case {
    const char* name;
    LevelType type;
    float waitTime;
    Mechanism mechanism;
    bool onlyAFriendAlive;
    int lineMovesFrom, lineMovesTo;  // frames in which the line is moving
    int failsOnFrame;                // counted from the line being drawn; kNever: no fail
  };
  const Case cases[] = {
      {"simple: the line's wait", LevelType::Simple, 2, Mechanism::None, false, 0, 0, 8},
      {"simple: rests add up", LevelType::Simple, 2, Mechanism::None, false, 4, 8, 12},
      {"simple: a moving line", LevelType::Simple, 0.5f, Mechanism::None, false, 0, 99, kNever},
      {"simple: friends never stall it", LevelType::Simple, 1, Mechanism::None, true, 0, 0, kNever},
      {"simple with a resting wheel: 1 s whatever the wait", LevelType::Simple, 9,
       Mechanism::RestingSimpleWheel, false, 0, 0, 4},
      {"simple with a turning wheel", LevelType::Simple, 0.5f, Mechanism::MovingSimpleWheel, false,
       0, 0, kNever},
      {"wheel: past 3 s, not at 3 s", LevelType::Wheel, 0, Mechanism::TouchedWheel, false, 0, 0,
       13},
      {"wheel: a friend stalls it too", LevelType::Wheel, 0, Mechanism::TouchedWheel, true, 0, 0,
       13},
      {"wheel: not touched yet", LevelType::Wheel, 0, Mechanism::UntouchedWheel, false, 0, 0,
       kNever},
      {"box: 4 s after it moved", LevelType::Box, 0, Mechanism::MovedBox, false, 0, 0, 16},
      {"box: a friend stalls it too", LevelType::Box, 0, Mechanism::MovedBox, true, 0, 0, 16},
      {"box: not moved", LevelType::Box, 0, Mechanism::UnmovedBox, false, 0, 0, kNever},
      {"simple wheel: 3 s of both resting", LevelType::SimpleWheel, 0,
       Mechanism::RestingSimpleWheel, false, 0, 0, 12},
      {"simple wheel: the wheel turns", LevelType::SimpleWheel, 0, Mechanism::MovingSimpleWheel,
       false, 0, 0, kNever},
      {"simple wheel: friends never", LevelType::SimpleWheel, 0, Mechanism::RestingSimpleWheel,
       true, 0, 0, kNever},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Frames of a quarter second take 15 steps each.
    ASSERT_TRUE(Fresh(RuntimeDef{.maxFixedStepsPerFrame = 15}));
    Scene(c.type, c.waitTime);
    turningWheel = nullptr;
    Add(c.mechanism);
    EnemyScriptDTS& enemy = Enemy({3, 0});
    EnemyScriptDTS& buddy = Friend({-3, 0});
    Object& lineObject = rt->CreateObject("Line");
    lineObject.SetTag("Player");
    lineObject.transform().SetPosition({0, 6, 0});
    lineObject.AddComponent<Rigidbody2D>()->bodyType = RigidbodyType2D::Kinematic;
    auto* line = lineObject.AddComponent<LineNewDTS>();
    Frames(1);
    ASSERT_EQ(LineNewDTS::instance.get(), line);
    if (c.onlyAFriendAlive) enemy.isKilled = true;  // dead without the win: the state read
    gm->levelStarted = true;
    gm->hasDrawn = true;

    int failedOn = kNever;
    for (int frame = 1; frame <= 24 && failedOn == kNever; ++frame) {
      const bool moving = frame > c.lineMovesFrom && frame <= c.lineMovesTo;
      line->rb->SetVelocity(moving ? Vec2{0.3f, 0} : Vec2{0, 0});
      if (turningWheel) turningWheel->SetVelocity({0, 0.5f});
      rt->Frame(kStep);
      if (gm->hasFailed) failedOn = frame;
    }
    EXPECT_EQ(failedOn, c.failsOnFrame)
        << "enemy timer " << enemy.timeAfterDraw << ", friend timer " << buddy.timeAfterDraw;
    if (failedOn != kNever) {
      Frames(8, kStep);
      ExpectLoseCaption(false);
    }
  }
}

// ---- small behaviours ----

TEST_F(CharacterTest, AFloorStopsTheLineWhereItLands) {
  for (bool withScript : {false, true}) {
    SCOPED_TRACE(withScript ? "bottom collider" : "plain floor");
    ASSERT_TRUE(Fresh());
    Object& floor = rt->CreateObject("Floor");
    floor.AddComponent<BoxCollider2D>()->size = {40, 1};
    floor.GetComponent<BoxCollider2D>()->friction = 0;
    if (withScript) floor.AddComponent<BottomColliderScriptDTS>();
    Object& line = rt->CreateObject("Line");
    line.SetTag("Player");
    line.transform().SetPosition({0, 1, 0});
    auto* body = line.AddComponent<Rigidbody2D>();
    line.AddComponent<CircleCollider2D>()->radius = 0.3f;
    line.GetComponent<CircleCollider2D>()->friction = 0;
    Frames(1);
    body->SetVelocity({4, 0});
    Frames(60);
    const float x = line.transform().position().x;
    if (withScript)
      EXPECT_LT(x, 1.5f) << "stopped on landing";
    else
      EXPECT_GT(x, 3.0f) << "slides on";
  }
}

TEST_F(CharacterTest, PosesKeepAGivenPoseAndPickTheRestAtRandom) {
  struct Case {
    int given;
    bool kept;
  };
  for (const Case& c : {Case{1, true}, Case{5, true}, Case{12, true}, Case{0, false},
                        Case{-3, false}, Case{13, false}}) {
    SCOPED_TRACE(c.given);
    std::set<int> picked;
    for (int i = 0; i < 60; ++i) {
      Object& model = rt->CreateObject("Model");
      auto* animator = model.AddComponent<Animator>();
      animator->controller = "dts_character";
      auto* p = model.AddComponent<poses>();
      p->pose = c.given;
      Frames(1);
      EXPECT_EQ(animator->GetInteger("pose"), p->pose);
      picked.insert(p->pose);
      rt->Destroy(model.ref());
    }
    if (c.kept) {
      EXPECT_EQ(picked, std::set<int>{c.given});
    } else {
      EXPECT_GE(*picked.begin(), 1);
      EXPECT_LE(*picked.rbegin(), 11) << "a random pick never yields 12";
      EXPECT_GT(picked.size(), 3u);
    }
  }
}

TEST_F(CharacterTest, ABrokenModelBurstsApartWhenShownThenFadesAway) {
  Scene();
  EnemyScriptDTS& enemy = Enemy({0, 3});
  Enemy({6, 0});
  Frames(1);
  enemy.KillEnemy();
  Object& broken = *enemy.brokenPrefabs[0];
  const float centre = broken.transform().position().x;
  std::vector<float> startOffsets;
  for (const ObjectRef& piece : broken.transform().children())
    startOffsets.push_back(piece->transform().position().x - centre);
  Frames(10);
  size_t i = 0;
  for (const ObjectRef& piece : broken.transform().children()) {
    const float offset = piece->transform().position().x - centre;
    EXPECT_GT(std::abs(offset), std::abs(startOffsets[i]) + 0.05f) << "piece " << i;
    EXPECT_EQ(offset > 0, startOffsets[i] > 0) << "outward, from the model's centre";
    ++i;
  }

  // Then the debris fades and goes, so it never rests over the HUD or the screen's edge.
  auto* fade = broken.GetComponent<BrokenModelFadeDTS>();
  ASSERT_NE(fade, nullptr);
  auto* picture = broken.GetComponent<ModelRenderer>();
  Frames(int((fade->lingerSeconds + fade->fadeSeconds / 2) * 60) - 10);
  EXPECT_TRUE(broken.activeSelf());
  EXPECT_GT(picture->color.a, 0.3f);
  EXPECT_LT(picture->color.a, 0.7f) << "half way through the fade";
  Frames(int(fade->fadeSeconds * 60));
  EXPECT_FALSE(broken.activeSelf()) << "gone with its pieces";
}

}  // namespace
}  // namespace ink

// Clips and animators: track sampling, strict files, the animation player on a character's
// children, and state machines driven by triggers, integers and clip ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/anim/animation_clip.h"
#include "engine/anim/animation_library.h"
#include "engine/anim/animation_player.h"
#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/data/data_set.h"
#include "engine/render/sprite_renderer.h"
#include "tests/support/files.h"

namespace ink {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
// Checks animation from the bottom up: first sampling and parsing as plain function calls, then
// players and animators on live objects, then the shipped files. The object tests write JSON into
// a scratch folder, name it on a component by file name, step the runtime and look at transforms,
// active flags, colours and the log. Time moves in fixed steps of a sixtieth of a second, so frame
// counts stand for exact moments: 15 frames are 0.25 s, 30 are 0.5 s. The current data set and the
// animation library's cache are shared between tests, so both fixtures set them up at the start
// and clear them at the end.
constexpr double kFrame = 1.0 / 60.0;

// ---- sampling ----

ClipTrack Track(ClipProperty property, std::initializer_list<std::pair<float, float>> keys) {
  // Fills just the first channel of each key and keeps the keys in the order given, without
  // sorting, so callers must list them by time. Two keys at the same time are allowed and make a
  // jump.
  ClipTrack t;
  t.property = property;
  for (auto [time, v] : keys) {
    ClipKey k;
    k.time = time;
    k.value[0] = v;
    t.keys.push_back(k);
  }
  return t;
}

TEST(ClipSampling, KeysHoldAtTheEndsAndBlendLinearlyBetween) {
  // The two keys at 2 s are told apart by sampling on both sides: at 1.999 the value is 10 + 0.999
  // * 20 = 29.98, still heading for 30, and at 2 it is already 50.
  const ClipTrack ramp = Track(ClipProperty::Rotation, {{1, 10}, {2, 30}, {2, 50}, {4, 10}});
  // Sampled at 0.99 a blended track would give 0.99. The expected 0 shows that an active track
  // holds its last key until the next one is reached.
  const ClipTrack flag = Track(ClipProperty::Active, {{0, 0}, {1, 1}, {3, 0}});
  struct Case {
    const ClipTrack* track;
    float time;
    float expected;
  };
  const Case cases[] = {
      {&ramp, 0, 10},      // before the first key: its value
      {&ramp, 1, 10},      // on a key
      {&ramp, 1.25f, 15},  // a quarter of the way from 10 to 30
      {&ramp, 1.999f, 29.98f},
      {&ramp, 2, 50},     // two keys at one time: a jump, the later one wins
                          // from then on
      {&ramp, 3, 30},     // halfway from 50 down to 10
      {&ramp, 9, 10},     // after the last key: its value
      {&flag, 0.99f, 0},  // a flag never blends
      {&flag, 1, 1},
      {&flag, 2.5f, 1},
      {&flag, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ClipPropertyName(c.track->property)) + " at " +
                 std::to_string(c.time));
    // Room for four channels, as many as a colour needs. The tracks here set the first one alone,
    // so that is the one compared.
    float out[4];
    SampleTrack(*c.track, c.time, out);
    EXPECT_NEAR(out[0], c.expected, 1e-3);
  }
}

TEST(ClipSampling, LoopingClipsWrapAndOthersHoldTheirEnd) {
  AnimationClip clip;
  clip.length = 2;
  struct Case {
    bool loop;
    double elapsed;
    float expected;
  };
  // With a length of 2, 2.5 s wraps to 0.5, and 4 s, exactly two rounds, lands on 0 rather than on
  // 2. Without the loop, 7 s is held at 2.
  for (Case c : {Case{true, 0.5, 0.5f}, Case{true, 2.5, 0.5f}, Case{true, 4, 0},
                 Case{false, 0.5, 0.5f}, Case{false, 7, 2}}) {
    SCOPED_TRACE(std::to_string(c.elapsed) + (c.loop ? " looping" : " once"));
    clip.loop = c.loop;
    EXPECT_NEAR(ClipTime(clip, c.elapsed), c.expected, 1e-6);
  }
}

TEST(ClipFile, ReadsEveryPropertyAndItsDefaults) {
  AnimationClip clip;
  // An empty string means success here; anything else is the error text. The JSON gives neither a
  // name nor a length, and the second and fourth tracks have no path, so the parser has to supply
  // defaults.
  ASSERT_EQ(ParseAnimationClip(json::parse(R"({"loop": true, "tracks": [
      {"path": "Body", "property": "position", "keys": [{"time": 0, "value": [1, 2]},
                                                         {"time": 0.5, "value": [3, 4]}]},
      {"property": "scale", "keys": [{"time": 0, "value": 2}, {"time": 1, "value": [1, 3]}]},
      {"property": "color", "keys": [{"time": 0, "value": "#ff000080"}]},
      {"property": "active", "keys": [{"time": 0.25, "value": false}]}]})"),
                               "animations/wave.json", "wave", &clip),
            "");
  EXPECT_EQ(clip.name, "wave");     // from the file name
  // The latest key over all tracks counts, not that of the first or last track: position ends at
  // 0.5, active at 0.25, and scale at 1.
  EXPECT_FLOAT_EQ(clip.length, 1);  // the last key
  EXPECT_TRUE(clip.loop);
  ASSERT_EQ(clip.tracks.size(), 4u);
  // Both position keys are [x, y], so the track is marked to leave the object's own z alone when
  // it is applied.
  EXPECT_TRUE(clip.tracks[0].keepZ);
  EXPECT_EQ(clip.tracks[1].keys[0].value[2], 2);  // a number scales all three axes
  EXPECT_EQ(clip.tracks[1].keys[1].value[2], 1);  // [x, y] leaves z alone
  // The last two hex digits are the alpha: 80 is 128 of 255, about 0.502.
  EXPECT_NEAR(clip.tracks[2].keys[0].value[3], 128 / 255.0, 1e-6);
}

// Each case holds one mistake, and the expected text is looked for anywhere in the error, so most
// cases can leave out the file name and give the JSON path onward. Indexes in those paths count
// from 0.
TEST(ClipFile, MistakesNameTheFileAndThePath) {
  struct Case {
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {R"({"tracks": [], "speed": 2})", "animations/bad.json: /speed: unknown field"},
      {R"({"loop": true})", "animations/bad.json: /tracks: missing"},
      {R"({"tracks": [{"property": "wobble", "keys": []}]})",
       "/tracks/0/property: unknown property \"wobble\""},
      {R"({"tracks": [{"property": "alpha", "keys": []}]})",
       "/tracks/0/keys: a track needs at least one key"},
      {R"({"tracks": [{"property": "rotation", "keys": [{"time": 1, "value": 0},
                                                         {"time": 0.5, "value": 0}]}]})",
       "/tracks/0/keys/1/time: keys must be in time order"},
      {R"({"tracks": [{"property": "position", "keys": [{"time": 0, "value": [0, 0]},
                                                         {"time": 1, "value": [0, 0, 1]}]}]})",
       "/tracks/0/keys/1/value: mixes [x, y] and [x, y, z] keys"},
      {R"({"tracks": [{"property": "color", "keys": [{"time": 0, "value": [2, 0, 0]}]}]})",
       "/tracks/0/keys/0/value/0: expected a number from 0 to 1"},
      {R"({"tracks": [{"property": "active", "keys": [{"time": 0, "value": 1}]}]})",
       "/tracks/0/keys/0/value: expected true or false"},
      {R"({"tracks": [{"property": "active", "keys": [{"value": true}]}]})",
       "/tracks/0/keys/0/time: missing"},
      {R"({"length": 0.5, "tracks": [{"property": "alpha", "keys": [{"time": 1, "value": 1}]}]})",
       "/length: shorter than the clip's last key (1 s)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    AnimationClip clip;
    // A marker to show that a failed parse leaves the caller's clip as it was. Had the parser
    // written its defaults before finding the mistake, the name would have become "bad".
    clip.name = "untouched";
    std::string error =
        ParseAnimationClip(json::parse(c.json), "animations/bad.json", "bad", &clip);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(clip.name, "untouched");
  }
}

// ---- players and animators on objects ----

// A runtime with a data folder of its own, and a character to animate:
//   Hero / Body (sprite), Head, Face / {Happy, Laugh (hidden), Worried (hidden)}
class AnimTest : public ::testing::Test {
 protected:
  // Builds a small project on disk and makes it the current data set. The library's cache is
  // static and would outlast a test, so it is emptied before new files of the same names are
  // written.
  void SetUp() override {
    for (const char* sub : {"scenes", "animations", "animators"}) fs::create_directories(dir / sub);
    std::ofstream(dir / "project.json") << "{}";
    data = std::make_unique<DataSet>(dir.string());
    ASSERT_EQ(data->LoadProject(rt), "");
    data->Attach(rt);
    SetCurrentDataSet(data.get());
    AnimationLibrary::Forget();

    // The keys are offsets, since the clip is relative: the body rises 0.1 by 0.5 s and is back at
    // its rest height at 1 s, where the loop starts over.
    Write("animations/idle.json", R"({"name": "Idle", "loop": true, "relative": true,
      "tracks": [{"path": "Body", "property": "position", "keys": [
        {"time": 0, "value": [0, 0]}, {"time": 0.5, "value": [0, 0.1]}, {"time": 1, "value": [0, 0]}]}]})");
    // All keys sit at time 0, so the length is spelled out; taken from the last key it would be 0,
    // and the state that plays this clip could not last its half second.
    Write("animations/laugh.json", R"({"name": "Laugh", "length": 0.5, "tracks": [
      {"path": "Face/Laugh", "property": "active", "keys": [{"time": 0, "value": true}]},
      {"path": "Face/Happy", "property": "active", "keys": [{"time": 0, "value": false}]}]})");
    // States refer to clips by file name ("idle"), not by the name inside the clip ("Idle"). Sulk
    // has no clip at all, which is allowed, and Die is a declared trigger that no transition uses;
    // the tests below rely on both.
    Write("animators/hero.json", R"({"triggers": ["Laugh", "Die"], "integers": {"mood": 0},
      "defaultState": "Idle",
      "states": [{"name": "Idle", "clip": "idle"}, {"name": "Laugh", "clip": "laugh"},
                 {"name": "Sulk"}],
      "transitions": [{"from": "Idle", "to": "Laugh", "trigger": "Laugh"},
                      {"from": "Laugh", "to": "Idle", "atEnd": true},
                      {"from": "Idle", "to": "Sulk",
                       "conditions": [{"integer": "mood", "op": "<", "value": 0}]}]})");
  }
  // The pointer to the current data set is cleared before the data set is destroyed, so that it
  // never points at a dead object.
  void TearDown() override {
    SetCurrentDataSet(nullptr);
    AnimationLibrary::Forget();
    data.reset();
  }
  void Write(const std::string& name, const std::string& text) { WriteText(dir / name, text); }
  void Frames(int n) {
    // Runs n whole frames of the runtime, so n / 60 seconds of animation pass.
    for (int i = 0; i < n; ++i) rt.Frame(kFrame);
  }
  Object& Child(Object& parent, const char* name, bool active = true) {
    Object& o = rt.CreateObject(name);
    o.transform().SetParent(&parent.transform(), false);
    o.SetActive(active);
    return o;
  }
  // Builds the character and points body, happy and laugh at its parts. The hero stands away from
  // the origin and the body has a y and z of its own, so a clip that wrote world positions,
  // replaced the rest position or cleared z would show up in the checks.
  Object& Hero() {
    Object& hero = rt.CreateObject("Hero");
    hero.transform().SetPosition({5, 1, 0});
    body = &Child(hero, "Body");
    body->transform().SetLocalPosition({0, 0.5f, 2});
    body->AddComponent<SpriteRenderer>();
    Child(hero, "Head");
    Object& face = Child(hero, "Face");
    happy = &Child(face, "Happy");
    laugh = &Child(face, "Laugh", false);
    Child(face, "Worried", false);
    return hero;
  }

  // Declared first and so destroyed last: the folder object outlives the runtime and the data set
  // that read from it.
  ScratchDir dir{"anim"};
  Runtime rt;
  std::unique_ptr<DataSet> data;
  // These three are null until Hero() is called, and point to objects that the runtime created.
  Object* body = nullptr;
  Object* happy = nullptr;
  Object* laugh = nullptr;
};

TEST_F(AnimTest, PlayerShowsAndHidesChildrenAndColoursThemOverTime) {
  // Swaps the two faces at 0.25 s while colour and position run on to 0.5 s. The first colour key
  // has no alpha and the second sets it to 0, so the fade also tests the default alpha of 1. Tail
  // names a child that the hero does not have.
  Write("animations/blink.json", R"({"name": "Blink", "relative": true, "tracks": [
    {"path": "Face/Laugh", "property": "active", "keys": [{"time": 0, "value": true},
                                                         {"time": 0.25, "value": false}]},
    {"path": "Face/Happy", "property": "active", "keys": [{"time": 0, "value": false},
                                                         {"time": 0.25, "value": true}]},
    {"path": "Body", "property": "color", "keys": [{"time": 0, "value": [1, 1, 1]},
                                                   {"time": 0.5, "value": [0, 0, 0, 0]}]},
    {"path": "Body", "property": "position", "keys": [{"time": 0, "value": [0, 0]},
                                                      {"time": 0.5, "value": [1, 0]}]},
    {"path": "Tail", "property": "rotation", "keys": [{"time": 0, "value": 10}]}]})");
  Object& hero = Hero();
  auto* player = hero.AddComponent<AnimationPlayer>();
  // The list takes file names, while Play and IsPlaying take the name written inside the clip,
  // hence "blink" here and "Blink" below.
  player->clips = {"blink"};
  Frames(1);
  LogCapture log;
  player->Play("Blink");
  EXPECT_TRUE(laugh->activeSelf());  // the first pose shows at once
  EXPECT_FALSE(happy->activeSelf());
  EXPECT_TRUE(player->IsPlaying("Blink"));
  Frames(14);  // 0.233 s
  EXPECT_TRUE(laugh->activeSelf());
  Frames(1);  // 0.25 s
  EXPECT_FALSE(laugh->activeSelf());
  EXPECT_TRUE(happy->activeSelf());
  // At 0.25 s the clip is halfway to its 0.5 s keys: red and alpha have gone from 1 to 0.5, and x
  // from 0 to 0.5.
  const Color c = body->GetComponent<SpriteRenderer>()->color;
  EXPECT_NEAR(c.r, 0.5f, 1e-4);
  EXPECT_NEAR(c.a, 0.5f, 1e-4);
  // Relative: added to where the body sat, its z untouched.
  EXPECT_NEAR(body->transform().localPosition().x, 0.5f, 1e-4);
  // Compared exactly: the y offset is 0 throughout, so the rest height of 0.5 must come back
  // without rounding error.
  EXPECT_EQ(body->transform().localPosition().y, 0.5f);
  EXPECT_EQ(body->transform().localPosition().z, 2);
  // Frame 30, or 0.5 s, the end of a clip that does not loop: the player stops by itself, but the
  // last pose stays, with alpha at 0.
  Frames(15);
  EXPECT_FALSE(player->IsPlaying());
  EXPECT_NEAR(body->GetComponent<SpriteRenderer>()->color.a, 0, 1e-6);
  // The missing child is reported once, however often the clip plays.
  player->Play("Blink");
  Frames(3);
  EXPECT_EQ(
      log.Count("AnimationPlayer on Hero: clip \"Blink\" drives \"Tail\", which is not there"), 1);

  player->Play("Dance");  // not one of its clips: noted, and Blink plays on
  player->Play("Dance");
  EXPECT_TRUE(player->IsPlaying("Blink"));
  EXPECT_EQ(log.Count("AnimationPlayer on Hero: no clip \"Dance\""), 1);
}

TEST_F(AnimTest, PlayerFromSceneDataPlaysItsDefaultWhenEnabledAndFreezesWhenDisabled) {
  // A full turn each second without "relative", so the angle read back is the clip's own value.
  Write("animations/spin.json", R"({"name": "Spin", "loop": true, "tracks": [
    {"property": "rotation", "keys": [{"time": 0, "value": 0}, {"time": 1, "value": 360}]}]})");
  Write("scenes/Test.json", R"({"objects": [{"name": "Saw", "components": [
    {"type": "AnimationPlayer", "clips": ["spin"], "playAutomatically": true}]}]})");
  // Loading builds the component from its JSON fields, so nobody calls Play here;
  // "playAutomatically" has to start the clip.
  ASSERT_EQ(rt.LoadSceneNow("Test"), "");
  Object* saw = rt.FindByPath("Saw", rt.activeScene());
  ASSERT_NE(saw, nullptr);
  auto* player = saw->GetComponent<AnimationPlayer>();
  Frames(15);  // it started while the scene loaded: a quarter turn a quarter second later
  EXPECT_NEAR(saw->transform().localRotation(), 90, 1e-3);
  player->SetEnabled(false);
  Frames(10);
  // Had time gone on while the player was disabled, 25 frames would have turned the saw to 150
  // degrees.
  EXPECT_NEAR(saw->transform().localRotation(), 90, 1e-3);
}

TEST_F(AnimTest, AnimatorGoesToLaughOnItsTriggerAndBackToIdleWhenTheClipEnds) {
  Object& hero = Hero();
  auto* animator = hero.AddComponent<Animator>();
  animator->controller = "hero";
  Frames(1);  // set after Awake, the controller loads on the next frame and shows its first pose
  EXPECT_EQ(animator->currentState(), "Idle");
  Frames(30);  // half a bob: the body is up
  // The rest height 0.5 plus the full offset of 0.1. One frame more or less would miss by about
  // 0.003, well beyond the tolerance, so this also shows that the loading frame displayed time 0
  // and did not advance the clip.
  EXPECT_NEAR(body->transform().localPosition().y, 0.6f, 1e-4);

  animator->SetTrigger("Laugh");
  // The transition is taken during the frame, not inside SetTrigger, so the state is checked one
  // frame later.
  Frames(1);
  EXPECT_EQ(animator->currentState(), "Laugh");
  EXPECT_FALSE(animator->GetTrigger("Laugh"));  // used up by the transition
  EXPECT_TRUE(laugh->activeSelf());
  EXPECT_FALSE(happy->activeSelf());
  EXPECT_NEAR(body->transform().localPosition().y, 0.5f, 1e-4);  // Laugh does not bob: rest

  // The frame that entered Laugh showed its start, so 29 more make 0.483 s, just short of the 0.5
  // s length, and the next one reaches it.
  Frames(29);
  EXPECT_EQ(animator->currentState(), "Laugh");
  Frames(1);  // 0.5 s of Laugh
  EXPECT_EQ(animator->currentState(), "Idle");
  EXPECT_FALSE(laugh->activeSelf());  // what Laugh changed is back as it was
  EXPECT_TRUE(happy->activeSelf());

  // The condition is mood < 0, which the initial 0 did not meet. Unlike a trigger, an integer is
  // not used up by the transition: it still reads -1 afterwards.
  animator->SetInteger("mood", -1);
  Frames(1);
  EXPECT_EQ(animator->currentState(), "Sulk");
  EXPECT_EQ(animator->GetInteger("mood"), -1);
}

TEST_F(AnimTest, UnknownTriggersAndIntegersChangeNothing) {
  Object& hero = Hero();
  auto* animator = hero.AddComponent<Animator>();
  animator->controller = "hero";
  LogCapture log;
  animator->SetTrigger("Dance");
  animator->SetTrigger("Dance");
  animator->SetInteger("speed", 3);
  animator->SetTrigger("Die");  // known, but no transition from Idle uses it
  Frames(10);
  EXPECT_EQ(animator->currentState(), "Idle");
  // Setting an undeclared integer does not create it, so reading it gives 0 and not the 3 passed
  // in.
  EXPECT_EQ(animator->GetInteger("speed"), 0);
  EXPECT_EQ(log.Count("Animator on Hero: no trigger \"Dance\" (ignored)"), 1);
  // An unknown name is only worth a note: a warning or an error anywhere in the log fails the
  // test.
  for (const LogEntry& e : log.Entries()) EXPECT_EQ(e.level, LogLevel::Info) << e.text;
}

TEST_F(AnimTest, StateMachineMistakesNameTheFileAndThePath) {
  // A clip with a mistake of its own, for the case below whose error has to lead from the state
  // machine's path into the clip file's path.
  Write("animations/broken.json", R"({"tracks": [{"property": "wobble", "keys": []}]})");
  struct Case {
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {R"({"defaultState": "Idle", "states": [{"name": "Idle"}], "mood": 1})",
       "animators/bad.json: /mood: unknown field \"mood\""},
      {R"({"defaultState": "Run", "states": [{"name": "Idle"}]})",
       "animators/bad.json: /defaultState: no state \"Run\""},
      {R"({"defaultState": "Idle", "states": [{"name": "Idle"}, {"name": "Idle"}]})",
       "/states/1/name: state \"Idle\" twice"},
      {R"({"defaultState": "Idle", "states": []})",
       "/states: a state machine needs at least one state"},
      {R"({"defaultState": "Idle", "states": [{"name": "Idle", "clip": "nowhere"}]})",
       "animators/bad.json: /states/0/clip: animations/nowhere.json: cannot read the file"},
      {R"({"defaultState": "Idle", "states": [{"name": "Idle", "clip": "broken"}]})",
       "/states/0/clip: animations/broken.json: /tracks/0/property: unknown property"},
      {R"({"defaultState": "Idle", "states": [{"name": "Idle"}],
           "transitions": [{"from": "Idle", "to": "Jump", "atEnd": true}]})",
       "/transitions/0/to: no state \"Jump\""},
      {R"({"defaultState": "Idle", "states": [{"name": "Idle"}],
           "transitions": [{"to": "Idle", "trigger": "Jump"}]})",
       "/transitions/0/trigger: no trigger \"Jump\""},
      {R"({"defaultState": "Idle", "states": [{"name": "Idle"}], "transitions": [{"to": "Idle",
           "conditions": [{"integer": "pose", "value": 1}]}]})",
       "/transitions/0/conditions/0/integer: no integer \"pose\""},
      {R"({"integers": {"pose": 0}, "defaultState": "Idle", "states": [{"name": "Idle"}],
           "transitions": [{"to": "Idle", "conditions": [{"integer": "pose", "op": "=",
           "value": 1}]}]})",
       "/transitions/0/conditions/0/op: unknown comparison \"=\""},
      {R"({"defaultState": "Idle", "states": [{"name": "Idle"}],
           "transitions": [{"from": "Idle", "to": "Idle"}]})",
       "/transitions/0: a transition needs a trigger, a condition or \"atEnd\""},
      {R"({"triggers": ["pose"], "integers": {"pose": 0}, "defaultState": "Idle",
           "states": [{"name": "Idle"}]})",
       "/integers/pose: \"pose\" is already a trigger"},
      {R"({"defaultState": "Idle", "states": [{"name": "Idle", "speed": -1}]})",
       "/states/0/speed: must not be negative"},
      {"{ not json", "animators/bad.json: not valid JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // The same file name is reused for each case, so the library also has to notice each rewrite
    // and not answer with the previous case's result.
    Write("animators/bad.json", c.json);
    std::string error;
    // Failure is a null machine together with a filled error text; a partly built machine is never
    // returned for these cases.
    EXPECT_EQ(AnimationLibrary::Machine("bad", &error), nullptr);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }

  // An animator given a bad file says so once and then stands still.
  Object& hero = Hero();
  // Capturing starts after the table, so errors from the loop cannot add to the count below.
  LogCapture log;
  auto* animator = hero.AddComponent<Animator>();
  // The file still holds the last case of the table, the text that is not valid JSON.
  animator->controller = "bad";
  animator->SetTrigger("Laugh");
  Frames(5);
  // With no machine loaded there is no current state, and its name reads as empty.
  EXPECT_EQ(animator->currentState(), "");
  int errors = 0;
  for (const LogEntry& e : log.Entries())
    errors += e.level == LogLevel::Error && e.text.find("animators/bad.json") != std::string::npos;
  // Five frames and a SetTrigger all met the bad file, yet it may be reported just once, not on
  // each frame.
  EXPECT_EQ(errors, 1);
}

TEST_F(AnimTest, AnEditedFileIsReadAgain) {
  std::string error;
  auto first = AnimationLibrary::Machine("hero", &error);
  ASSERT_NE(first, nullptr) << error;
  EXPECT_EQ(AnimationLibrary::Machine("hero", &error), first);  // kept while unchanged
  // The state machine's own file stays as it is; one of the clips it uses is rewritten, with a
  // length of 2 s instead of 0.5 s.
  Write("animations/laugh.json", R"({"name": "Laugh", "length": 2, "tracks": []})");
  auto second = AnimationLibrary::Machine("hero", &error);
  ASSERT_NE(second, nullptr) << error;
  EXPECT_NE(second, first);  // one of its clips changed
  // The new machine must also hold the new clip: a reload that reused the cached clip would still
  // give 0.5.
  EXPECT_FLOAT_EQ(second->states[size_t(second->FindState("Laugh"))].clip->length, 2);
}

// ---- the shipped data ----

class ShippedAnimationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The library reads from the current data set, so this comes before any lookup. Forgetting the
    // cache drops clips loaded from another test's folder.
    SetCurrentDataSet(&data);
    AnimationLibrary::Forget();
  }
  void TearDown() override {
    SetCurrentDataSet(nullptr);
    AnimationLibrary::Forget();
  }
  // A character model with the parts the shipped clips name.
  Object& Model() {
    // The looks hang below Face because clips address them by path, as in "Face/Dead". Just Happy
    // starts out visible, so a look that a clip turns on can be told from the resting face.
    Object& root = rt.CreateObject("Model");
    for (const char* part : {"Body", "Head", "ArmLeft", "ArmRight", "Face"}) {
      Object& o = rt.CreateObject(part);
      o.transform().SetParent(&root.transform(), false);
      o.AddComponent<SpriteRenderer>();
    }
    Transform& face = *root.transform().Find("Face");
    for (const char* look : {"Happy", "Laugh", "Worried", "Dead"}) {
      Object& o = rt.CreateObject(look);
      o.transform().SetParent(&face, false);
      o.SetActive(std::string(look) == "Happy");
    }
    return root;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt.Frame(kFrame);
  }
  Runtime rt;
  // Destroyed along with the fixture, after TearDown has cleared the shared pointer to it.
  DataSet data{INKFALL_TEST_DATA_DIR};
};

TEST_F(ShippedAnimationTest, EveryFileLoads) {
  // CheckAll returns the problems as text, so an empty string means that none was found, and a
  // failure prints them.
  EXPECT_EQ(AnimationLibrary::CheckAll(INKFALL_TEST_DATA_DIR), "");
}

TEST_F(ShippedAnimationTest, CharacterPicksThePoseItsIntegerNamesAndReactsFromIt) {
  // The two values without a pose, 0 and 13, run first, followed by the twelve that have one. Each
  // round builds a model of its own, so nothing carries over from the pose before.
  for (int pose : {0, 13, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}) {
    SCOPED_TRACE(pose);
    // 0 and anything past 12 name no pose: the character stays in Idle.
    const std::string standing = pose >= 1 && pose <= 12 ? "Pose" + std::to_string(pose) : "Idle";
    LogCapture log;
    Object& model = Model();
    auto* animator = model.AddComponent<Animator>();
    animator->controller = "character_dts";
    // Set before the first frame, so a single frame must both load the controller and carry the
    // character from its default state into the pose.
    animator->SetInteger("pose", pose);
    Frames(1);
    EXPECT_EQ(animator->currentState(), standing);
    animator->SetTrigger("Laugh");
    Frames(1);
    EXPECT_EQ(animator->currentState(), "Laugh");
    // Two seconds, more than the laugh needs. The pose integer was never reset, so passing through
    // Idle leads back to the same pose.
    Frames(120);  // the laugh ends in Idle, and Idle takes the pose again
    EXPECT_EQ(animator->currentState(), standing);
    animator->SetTrigger("Die");
    Frames(1);
    EXPECT_EQ(animator->currentState(), "Die");
    EXPECT_TRUE(model.transform().Find("Face/Dead")->object().activeSelf());
    // One second is enough for the fall to finish, and the model then stays at its final 90
    // degrees.
    Frames(60);
    EXPECT_NEAR(model.transform().localRotation(), 90, 1e-3);  // fallen over
    animator->SetTrigger("Die");  // a second death must not replay the fall
    Frames(1);
    EXPECT_NEAR(model.transform().localRotation(), 90, 1e-3);
    // The text after << is built only when the check fails, and then the log has at least one
    // line, so front() is never called on an empty list.
    EXPECT_TRUE(log.Entries().empty()) << log.Lines().front();
    // Removed at once rather than at the end of a frame, so the next round starts without this
    // model in the runtime.
    rt.DestroyImmediate(model);
  }
}

}  // namespace
}  // namespace ink

// Particle effects under the graphics quality: how many particles a burst and a rate give at
// each preset, the cap on live particles across the runtime, and decorative emitters at Low.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/data/data_set.h"
#include "engine/render/particle_system.h"
#include "engine/render/quality.h"

namespace ink {
namespace {

class ParticleQualityTest : public ::testing::Test {
 protected:
  void SetUp() override { QualitySettings::Reset(); }
  void TearDown() override { QualitySettings::Reset(); }

  // Settings go in before the object wakes (and plays), as a template's do.
  ParticleSystem& Effect(const std::function<void(ParticleEmitterDef&)>& setup) {
    rt.BeginConstruction();
    auto* ps = rt.CreateObject("Effect").AddComponent<ParticleSystem>();
    ps->emitter.ratePerSecond = 0;
    ps->emitter.lifetime = {10, 10};
    setup(ps->emitter);
    rt.EndConstruction();
    return *ps;
  }
  void Seconds(float s) {
    for (float t = 0; t < s - 1e-4f; t += 0.05f) rt.Frame(0.05);
  }

  Runtime rt;
};

TEST_F(ParticleQualityTest, EachPresetScalesBurstsAndRates) {
  struct Case {
    int level;  // -1: none set, as in tests and tools
    int burstOf25, singleBurst, burstPlusRate;
  };
  // Low 0.4, Medium 0.7, High 1: a burst rounds (17.5 to 18) but never below one.
  const Case cases[] = {
      {0, 10, 1, 10 + 8},
      {1, 18, 1, 18 + 14},
      {2, 25, 1, 25 + 20},
      {-1, 25, 1, 25 + 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    QualitySettings::Reset();
    if (c.level >= 0) QualitySettings::SetQualityLevel(c.level);
    ParticleSystem& burst = Effect([](ParticleEmitterDef& d) { d.burstCount = 25; });
    ParticleSystem& single = Effect([](ParticleEmitterDef& d) { d.burstCount = 1; });
    ParticleSystem& both = Effect([](ParticleEmitterDef& d) {
      d.burstCount = 25;
      d.ratePerSecond = 20;
      d.duration = 1;
    });
    rt.Frame(0.05);
    EXPECT_EQ(burst.particleCount(), c.burstOf25);
    EXPECT_EQ(single.particleCount(), c.singleBurst);
    Seconds(1.5f);
    EXPECT_EQ(both.particleCount(), c.burstPlusRate);
    EXPECT_EQ(ParticleSystem::LiveParticles(), c.burstOf25 + c.singleBurst + c.burstPlusRate);
    for (ParticleSystem* ps : {&burst, &single, &both}) rt.DestroyImmediate(ps->object());
    EXPECT_EQ(ParticleSystem::LiveParticles(), 0) << "destroyed effects give their share back";
  }
}

TEST_F(ParticleQualityTest, ALevelChangeTakesEffectWhenAnEffectNextStarts) {
  ParticleSystem& ps = Effect([](ParticleEmitterDef& d) {
    d.burstCount = 20;
    d.ratePerSecond = 10;
    d.duration = 2;
  });
  rt.Frame(0.05);
  ASSERT_EQ(ps.particleCount(), 20);
  QualitySettings::SetQualityLevel(0);
  Seconds(1);
  EXPECT_EQ(ps.particleCount(), 30) << "the running effect keeps the preset it started with";
  ps.Clear();
  ps.Play();
  Seconds(1);
  EXPECT_EQ(ps.particleCount(), 8 + 4);
}

TEST_F(ParticleQualityTest, NoParticleStartsWhileTheRuntimeHoldsTheCap) {
  QualityPreset tight;
  tight.maxParticles = 30;
  QualitySettings::SetPresets({tight});
  QualitySettings::SetQualityLevel(0);

  ParticleSystem& first = Effect([](ParticleEmitterDef& d) { d.burstCount = 20; });
  ParticleSystem& second = Effect([](ParticleEmitterDef& d) { d.burstCount = 20; });
  rt.Frame(0.05);
  EXPECT_EQ(first.particleCount(), 20);
  EXPECT_EQ(second.particleCount(), 10) << "only the room under the cap";
  second.Emit(5);
  EXPECT_EQ(second.particleCount(), 10);

  // A rate and a loop are held at the cap too, and start again once there is room.
  ParticleSystem& stream = Effect([](ParticleEmitterDef& d) {
    d.burstCount = 3;
    d.ratePerSecond = 40;
    d.duration = 0.5f;
    d.looping = true;
  });
  Seconds(1);
  EXPECT_EQ(stream.particleCount(), 0);
  EXPECT_EQ(ParticleSystem::LiveParticles(), 30);
  first.Clear();
  Seconds(1);
  EXPECT_EQ(stream.particleCount(), 20);
  EXPECT_EQ(ParticleSystem::LiveParticles(), 30);

  // Particles that die free their room as well.
  rt.DestroyImmediate(stream.object());
  ParticleSystem& shortLived = Effect([](ParticleEmitterDef& d) {
    d.burstCount = 20;
    d.lifetime = {0.2f, 0.2f};
  });
  rt.Frame(0.05);
  EXPECT_EQ(shortLived.particleCount(), 20);
  Seconds(0.5f);
  EXPECT_EQ(shortLived.particleCount(), 0);
  second.Emit(15);
  EXPECT_EQ(second.particleCount(), 25);
}

TEST_F(ParticleQualityTest, DecorativeEmittersStayOffWhileEffectsAreOff) {
  struct Case {
    int level;
    bool decorative;
    int alive;
  };
  const Case cases[] = {
      {0, true, 0},
      {0, false, 4},  // still there, only scaled
      {1, true, 7},
      {2, true, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + (c.decorative ? " decorative" : ""));
    QualitySettings::SetQualityLevel(c.level);
    ParticleSystem& ps = Effect([&](ParticleEmitterDef& d) {
      d.burstCount = 10;
      d.duration = 0.5f;
      d.decorative = c.decorative;
    });
    rt.Frame(0.05);
    EXPECT_EQ(ps.particleCount(), c.alive);
    EXPECT_EQ(ps.isEmitting(), c.alive > 0);
    ps.Emit(10);
    EXPECT_EQ(ps.particleCount(), 2 * c.alive) << "a direct emit follows the same rule";
    rt.DestroyImmediate(ps.object());
  }

  // One that would destroy itself when played out still goes, so nothing lingers.
  QualitySettings::SetQualityLevel(0);
  ParticleSystem& gone = Effect([](ParticleEmitterDef& d) {
    d.burstCount = 10;
    d.decorative = true;
  });
  gone.destroyOnFinish = true;
  ObjectRef effect = gone.objectRef();
  rt.Frame(0.05);
  rt.Frame(0.05);
  EXPECT_FALSE(effect.alive());
}

// The shipped smoke, sparks and confetti are marked decorative; the win cheer is not.
TEST_F(ParticleQualityTest, ShippedEffectsAtLowShowOnlyTheCheer) {
  DataSet data(INKFALL_TEST_DATA_DIR);
  SetCurrentDataSet(&data);
  QualitySettings::SetQualityLevel(0);
  struct Case {
    const char* name;
    bool shows;
  };
  for (const Case& c : {Case{"effects/confetti", false}, Case{"effects/explosion", false},
                        Case{"effects/dust_puff", false}, Case{"effects/emoji_burst", true}}) {
    SCOPED_TRACE(c.name);
    std::string error;
    Object* proto = data.Template(c.name, &error);
    ASSERT_NE(proto, nullptr) << error;
    ObjectRef effect = rt.Instantiate(*proto, {0, 0, 0}, 0).ref();
    rt.Frame(0.05);
    // The explosion's sparks are a child with an emitter of their own.
    EXPECT_EQ(ParticleSystem::LiveParticles() > 0, c.shows);
    if (Object* o = effect.get()) rt.DestroyImmediate(*o);
  }
  SetCurrentDataSet(nullptr);
}

}  // namespace
}  // namespace ink

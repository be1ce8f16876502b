#pragma once
// A particle effect: confetti, explosions, emoji bursts, dust. The emitter (from data) says
// how many particles start and how they move; they live in game time, so they stand still
// while the time scale is 0, and draw their randomness from the runtime's one source, so a
// seed replays them exactly.
//
// The graphics quality (QualitySettings::Current(), read each time an effect starts) scales
// bursts and rates, caps the live particles of the whole runtime, and can switch decorative
// emitters off altogether. Without a level set the highest preset applies.
#include <span>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/transient.h"
#include "engine/render/backend/draw_geometry.h"
#include "engine/render/particle_emitter_def.h"
#include "engine/render/renderer.h"

namespace ink {

struct Particle {
  Vec2 position;                // world units; the object's local units when not in world space
  Vec2 velocity;                // units per second
  float age = 0;                // seconds
  float lifetime = 1;           // seconds
  float size = 0.1f;            // units across at birth
  float rotation = 0;           // degrees, counter-clockwise
  float rotationSpeed = 0;      // degrees per second
  Color tint = Color::White();  // its palette colour
  int sprite = -1;              // index into the emitter's sprites; -1 is a round dot
};

class ParticleSystem : public Renderer {
 public:
  ParticleEmitterDef emitter;
  bool playOnAwake = true;       // play each time the object becomes active
  bool destroyOnFinish = false;  // destroy the object once played out (not while looping)

  void Reflect(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void Draw(RenderBackend& backend, const Camera& camera) override;

  // Starts emitting from the beginning (a burst first); live particles stay.
  void Play();
  // Stops emitting; live particles finish their lives.
  void Stop();
  // Removes every live particle.
  void Clear();
  // Emits `count` particles now, playing or not: scaled by the current quality as a burst
  // is, and up to the emitter's maxParticles and the quality's cap on live particles.
  void Emit(int count);

  bool isEmitting() const { return state_->emitting; }
  // Emitting, or particles still alive.
  bool isPlaying() const { return state_->emitting || !state_->particles.empty(); }
  int particleCount() const { return int(state_->particles.size()); }
  std::span<const Particle> particles() const { return state_->particles; }

  // Live particles of every system in the current runtime: what the quality's cap counts.
  static int LiveParticles();
  // A burst of `count` at a share of `scale`: rounded, and a burst of one or more never
  // rounds away to nothing.
  static int ScaledBurst(int count, float scale);

 private:
  // What the quality says for one playing of the effect.
  struct Budget {
    float countScale = 1;  // share of the burst and rate
    int liveCap = 2000;    // live particles across the runtime
    bool muted = false;    // a decorative emitter while effects are off
  };
  // This system's particles as counted in its runtime's total; a copy starts with none.
  class LiveShare {
   public:
    LiveShare() = default;
    LiveShare(const LiveShare&) {}
    LiveShare& operator=(const LiveShare&);
    ~LiveShare();
    void Set(int count);  // this system now holds `count` particles
    int Total() const;    // the runtime's total

   private:
    int* total_ = nullptr;  // the runtime's counter, bound on first use
    int count_ = 0;
  };

  Budget CurrentBudget() const;
  void Spawn(int count, const Budget& budget);
  void Advance(float dt);
  void EmitOver(float dt);
  Vec2 WorldPosition(const Particle& p) const;

  struct State {
    std::vector<Particle> particles;
    bool emitting = false;
    bool played = false;
    float elapsed = 0;  // seconds into the current loop
    float pending = 0;  // fraction of a particle owed by the rate
    Budget budget;      // read when playing starts
    LiveShare share;
    std::vector<Mesh> meshes;  // scratch, one per sprite and one for dots
  };
  Transient<State> state_;
};

}  // namespace ink

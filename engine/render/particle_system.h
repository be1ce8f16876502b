#pragma once
// A particle effect: confetti, explosions, emoji bursts, dust. The emitter (from data) says
// how many particles start and how they move; they live in game time, so they stand still
// while the time scale is 0, and draw their randomness from the runtime's one source, so a
// seed replays them exactly.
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
  // Emits `count` particles now, playing or not (up to maxParticles).
  void Emit(int count);

  bool isEmitting() const { return state_->emitting; }
  // Emitting, or particles still alive.
  bool isPlaying() const { return state_->emitting || !state_->particles.empty(); }
  int particleCount() const { return int(state_->particles.size()); }
  std::span<const Particle> particles() const { return state_->particles; }

 private:
  void Advance(float dt);
  void EmitOver(float dt);
  Vec2 WorldPosition(const Particle& p) const;

  struct State {
    std::vector<Particle> particles;
    bool emitting = false;
    bool played = false;
    float elapsed = 0;         // seconds into the current loop
    float pending = 0;         // fraction of a particle owed by the rate
    std::vector<Mesh> meshes;  // scratch, one per sprite and one for dots
  };
  Transient<State> state_;
};

}  // namespace ink

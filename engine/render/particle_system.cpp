#include "engine/render/particle_system.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/core/check.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/render/quality.h"
#include "engine/render/sprite_library.h"
#include "engine/render/world_view.h"

namespace ink {
namespace {

// Live particles per runtime. Neither the map nor its entries ever go, so a system's pointer
// to its counter stays good past its runtime and through exit; every system gives its share
// back when it goes, so a runtime that ends leaves its counter at 0 for the next one at the
// same address.
int& LiveCounter(const Runtime* rt) {
  static auto* counters = new std::unordered_map<const Runtime*, int>;
  return (*counters)[rt];
}

}  // namespace

ParticleSystem::LiveShare& ParticleSystem::LiveShare::operator=(const LiveShare&) {
  Set(0);
  return *this;
}

ParticleSystem::LiveShare::~LiveShare() {
  Set(0);
}

void ParticleSystem::LiveShare::Set(int count) {
  if (count == count_) return;
  if (!total_) total_ = &LiveCounter(Runtime::Current());
  *total_ += count - count_;
  INK_CHECK(*total_ >= 0);
  count_ = count;
}

int ParticleSystem::LiveShare::Total() const {
  return total_ ? *total_ : LiveCounter(Runtime::Current());
}

int ParticleSystem::LiveParticles() {
  return LiveCounter(Runtime::Current());
}

int ParticleSystem::ScaledBurst(int count, float scale) {
  if (count <= 0) return 0;
  return std::max(1, int(std::lround(float(count) * std::max(0.0f, scale))));
}

INK_COMPONENT(ParticleSystem) {
  t.Method("Play", &ParticleSystem::Play);
  t.Method("Stop", &ParticleSystem::Stop);
  t.Method("Clear", &ParticleSystem::Clear);
  t.Method("Emit", &ParticleSystem::Emit);
}

void ParticleSystem::Reflect(FieldVisitor& v) {
  Renderer::Reflect(v);
  v("emitter", emitter);
  v("playOnAwake", playOnAwake);
  v("destroyOnFinish", destroyOnFinish);
}

void ParticleSystem::OnEnable() {
  Renderer::OnEnable();
  if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
  Renderer::OnDisable();
  state_->emitting = false;
  Clear();
}

ParticleSystem::Budget ParticleSystem::CurrentBudget() const {
  const QualityPreset& q = QualitySettings::Current();
  return {q.particleCountScale, q.maxParticles, emitter.decorative && !q.effects};
}

void ParticleSystem::Play() {
  State& s = *state_;
  s.budget = CurrentBudget();
  s.played = true;
  s.elapsed = 0;
  s.pending = 0;
  // A muted effect counts as played, so one that destroys itself when done still goes.
  s.emitting = !s.budget.muted;
  if (s.emitting) Spawn(ScaledBurst(emitter.burstCount, s.budget.countScale), s.budget);
}

void ParticleSystem::Stop() {
  state_->emitting = false;
}

void ParticleSystem::Clear() {
  state_->particles.clear();
  state_->share.Set(0);
}

void ParticleSystem::Emit(int count) {
  Budget b = CurrentBudget();
  if (!b.muted) Spawn(ScaledBurst(count, b.countScale), b);
}

void ParticleSystem::Spawn(int count, const Budget& budget) {
  if (count <= 0) return;
  RandomSource& rnd = Runtime::Get().random();
  const ParticleEmitterDef& d = emitter;
  std::vector<Particle>& ps = state_->particles;
  LiveShare& share = state_->share;
  // The room left under the runtime's cap, read once rather than per particle.
  count = std::min(count, std::max(0, budget.liveCap - share.Total()));
  const Transform& t = transform();
  float turn = d.worldSpace ? t.rotation() : 0;
  for (int i = 0; i < count && int(ps.size()) < d.maxParticles; ++i) {
    // Always the same draws in the same order, so a seed gives the same effect.
    Particle p;
    float angle = d.direction + turn + rnd.Range(-0.5f, 0.5f) * d.coneAngle;
    float speed = rnd.Range(d.startSpeed.x, d.startSpeed.y);
    Vec2 offset = rnd.InsideUnitCircle() * d.shapeRadius;
    p.lifetime = std::max(1e-3f, rnd.Range(d.lifetime.x, d.lifetime.y));
    p.size = rnd.Range(d.startSize.x, d.startSize.y);
    p.rotation = rnd.Range(d.startRotation.x, d.startRotation.y);
    p.rotationSpeed = rnd.Range(d.rotationSpeed.x, d.rotationSpeed.y);
    int colour = rnd.Range(0, int(d.palette.size()));
    int picture = rnd.Range(0, int(d.sprites.size()));
    if (!d.palette.empty()) p.tint = d.palette[size_t(colour)];
    if (!d.sprites.empty()) p.sprite = picture;
    p.velocity = Vec2{std::cos(angle * kDeg2Rad), std::sin(angle * kDeg2Rad)} * speed;
    p.position = (d.worldSpace ? t.position().xy() : Vec2{}) + offset;
    ps.push_back(p);
  }
  share.Set(int(ps.size()));
}

void ParticleSystem::Update() {
  float dt = Time::deltaTime();
  if (dt <= 0) return;  // time scale 0: everything holds still
  Advance(dt);
  if (state_->emitting) EmitOver(dt);
  if (destroyOnFinish && state_->played && !isPlaying()) Destroy(objectRef());
}

void ParticleSystem::Advance(float dt) {
  std::vector<Particle>& ps = state_->particles;
  float keep = std::max(0.0f, 1 - emitter.drag * dt);
  for (Particle& p : ps) {
    p.age += dt;
    p.velocity.y -= emitter.gravity * dt;
    p.velocity *= keep;
    p.position += p.velocity * dt;
    p.rotation += p.rotationSpeed * dt;
  }
  std::erase_if(ps, [](const Particle& p) { return p.age >= p.lifetime; });
  state_->share.Set(int(ps.size()));
}

void ParticleSystem::EmitOver(float dt) {
  State& s = *state_;
  const ParticleEmitterDef& d = emitter;
  float remaining = dt;
  while (s.emitting && remaining > 0) {
    float window = std::min(remaining, std::max(0.0f, d.duration - s.elapsed));
    s.pending += d.ratePerSecond * s.budget.countScale * window;
    // A hair of slack so a rate times a sum of frame lengths lands on whole particles.
    int n = int(std::floor(s.pending + 1e-4f));
    s.pending -= float(n);
    Spawn(n, s.budget);
    s.elapsed += window;
    remaining -= window;
    if (s.elapsed >= d.duration) {
      if (d.looping && d.duration > 0) {
        s.elapsed = 0;
        Spawn(ScaledBurst(d.burstCount, s.budget.countScale), s.budget);
      } else {
        s.emitting = false;
      }
    }
  }
}

Vec2 ParticleSystem::WorldPosition(const Particle& p) const {
  return emitter.worldSpace ? p.position : transform().TransformPoint({p.position, 0}).xy();
}

void ParticleSystem::Draw(RenderBackend& backend, const Camera& camera) {
  State& s = *state_;
  if (s.particles.empty()) return;
  WorldView view = WorldView::Of(camera, backend.Size());
  const ParticleEmitterDef& d = emitter;
  SpriteLibrary* lib = SpriteLibrary::Current();
  // Mesh 0 holds the dots, mesh i + 1 the particles of sprite i: one draw call each.
  s.meshes.resize(d.sprites.size() + 1);
  for (Mesh& m : s.meshes) m.Clear();
  std::vector<Vec2> shapes(d.sprites.size(), Vec2{1, 1});
  for (size_t i = 0; i < d.sprites.size() && lib; ++i) {
    Vec2 n = lib->NaturalSize(d.sprites[i]);
    float longest = std::max(n.x, n.y);
    if (longest > 0) shapes[i] = n / longest;
  }
  float largest = 0;
  for (const Particle& p : s.particles) {
    float life = p.age / p.lifetime;
    float px = p.size * Lerp(d.sizeOverLife.x, d.sizeOverLife.y, life) * view.pixelsPerUnit;
    if (px <= 0) continue;
    Color c = Lerp(d.startColor, d.endColor, life);
    c = {c.r * p.tint.r, c.g * p.tint.g, c.b * p.tint.b, c.a * p.tint.a};
    if (c.a <= 0) continue;
    Vec2 at = view.ToPixels(WorldPosition(p));
    if (view.OffScreen(at - Vec2{px, px}, at + Vec2{px, px})) continue;
    if (p.sprite < 0 || !lib) {
      float r = px * 0.5f;
      AppendQuad(s.meshes[0], QuadCorners({at.x - r, at.y - r, px, px}), c, {0, 0, 1, 1}, false,
                 false);
      continue;
    }
    Vec2 shape = shapes[size_t(p.sprite)] * px;
    PixelRect rect{at.x - shape.x * 0.5f, at.y - shape.y * 0.5f, shape.x, shape.y};
    // Counter-clockwise in the world is clockwise on a y-down screen.
    AppendQuad(s.meshes[size_t(p.sprite) + 1], QuadCorners(rect, -p.rotation), c, {0, 0, 1, 1},
               false, false);
    largest = std::max(largest, px);
  }
  if (!s.meshes[0].indices.empty())
    backend.DrawMesh(s.meshes[0], lib ? lib->RoundDot() : TextureId{});
  for (size_t i = 0; i < d.sprites.size(); ++i) {
    if (s.meshes[i + 1].indices.empty()) continue;
    backend.DrawMesh(s.meshes[i + 1], lib->Texture(d.sprites[i], largest));
  }
}

}  // namespace ink

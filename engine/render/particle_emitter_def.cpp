/*
 * Names every emitter setting to a field visitor, one call per field, so a field added to the
 * struct stays unknown to visitors until it gets a line here.
 */
#include "engine/render/particle_emitter_def.h"

namespace ink {

void ParticleEmitterDef::Reflect(FieldVisitor& v) {
  // Nothing is range-checked here; ParticleSystem::Spawn itself raises lifetimes to at least 0.001
  // seconds.
  v("burstCount", burstCount);
  v("ratePerSecond", ratePerSecond);
  v("duration", duration);
  v("looping", looping);
  v("lifetime", lifetime);
  v("startSpeed", startSpeed);
  v("direction", direction);
  v("coneAngle", coneAngle);
  v("shapeRadius", shapeRadius);
  v("gravity", gravity);
  v("drag", drag);
  v("startSize", startSize);
  v("sizeOverLife", sizeOverLife);
  v("startColor", startColor);
  v("endColor", endColor);
  v("palette", palette);
  v("sprites", sprites);
  v("startRotation", startRotation);
  v("rotationSpeed", rotationSpeed);
  v("worldSpace", worldSpace);
  v("maxParticles", maxParticles);
  v("decorative", decorative);
}

}  // namespace ink

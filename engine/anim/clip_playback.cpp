/*
 * Applies a clip's tracks to an object tree and can undo them. Start puts the previous clip's
 * objects back to rest, resolves each track's path to a target, records rest poses and writes the
 * first pose; after that the owner calls Advance and Apply. Apply works from the rest pose and the
 * clock, not from the object's present values, so calling it again at the same time gives the same
 * pose and relative clips do not pile up. The owner keeps the RestPoses and must pass the same one
 * each time.
 */
#include "engine/anim/clip_playback.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/graphic.h"

namespace ink {
namespace {

// The colour a clip drives: the object's sprite, else its UI image or text.
Color* ColorOf(Object& o) {
  if (auto* s = o.GetComponent<SpriteRenderer>()) return &s->color;
  if (auto* g = o.GetComponent<Graphic>()) return &g->color;
  return nullptr;
}

}  // namespace

const RestPoses::Pose& RestPoses::Of(Object& o) {
  // Captured once per object id: a later move by other code does not change the rest pose, and
  // Restore goes back to the first one seen.
  auto [it, made] = poses_.try_emplace(o.id());
  if (made) {
    Pose& p = it->second;
    const Transform& t = o.transform();
    p.position = t.localPosition();
    p.rotation = t.localRotation();
    p.scale = t.localScale();
    if (Color* c = ColorOf(o)) p.color = *c;
    p.active = o.activeSelf();
  }
  return it->second;
}

void RestPoses::Restore(Object& o, ClipProperty property) {
  const Pose& p = Of(o);
  Transform& t = o.transform();
  switch (property) {
    case ClipProperty::Position:
      t.SetLocalPosition(p.position);
      break;
    case ClipProperty::Rotation:
      t.SetLocalRotation(p.rotation);
      break;
    case ClipProperty::Scale:
      t.SetLocalScale(p.scale);
      break;
    case ClipProperty::Color:
      if (Color* c = ColorOf(o)) *c = p.color;
      break;
    case ClipProperty::Alpha:
      // Only alpha goes back, so red, green and blue set by other code survive an alpha clip.
      if (Color* c = ColorOf(o)) c->a = p.color.a;
      break;
    case ClipProperty::Active:
      if (o.activeSelf() != p.active) o.SetActive(p.active);
      break;
  }
}

void RestPoses::LogOnce(const std::string& text, bool warning) {
  // The whole text is the key, so messages that differ in owner, clip or path are each logged
  // once.
  if (!warned_.insert(text).second) return;
  if (warning)
    LogWarning(text);
  else
    Log(text);
}

void ClipPlayback::Clear(RestPoses& rest) {
  for (const Target& t : targets_)
    if (Object* o = t.object.get()) rest.Restore(*o, t.property);
  targets_.clear();
  clip_.reset();
  elapsed_ = 0;
}

void ClipPlayback::Start(std::shared_ptr<const AnimationClip> clip, Object& root, RestPoses& rest,
                         const std::string& owner) {
  // Must come before the targets are rebuilt, because it needs the old list to know what to
  // restore.
  Clear(rest);
  clip_ = std::move(clip);
  if (!clip_) return;
  for (const ClipTrack& track : clip_->tracks) {
    Object* o = track.path.empty() ? &root : nullptr;
    if (!o) {
      if (Transform* t = root.transform().Find(track.path)) o = &t->object();
    }
    if (!o) {
      rest.LogOnce(owner + ": clip \"" + clip_->name + "\" drives \"" + track.path +
                   "\", which is not there");
    } else {
      rest.Of(*o);  // before this clip changes anything
      bool colour = track.property == ClipProperty::Color || track.property == ClipProperty::Alpha;
      if (colour && !ColorOf(*o))
        rest.LogOnce(owner + ": clip \"" + clip_->name + "\" colours \"" + o->Path() +
                     "\", which has no sprite renderer or UI graphic");
    }
    // Added even when the object is missing, because Apply pairs targets_[i] with tracks[i]. With
    // three tracks and the second path missing, the list still has three entries and the second is
    // skipped.
    targets_.push_back({o ? o->ref() : ObjectRef(), track.property});
  }
  Apply(rest);
}

void ClipPlayback::Apply(RestPoses& rest) {
  if (!clip_) return;
  const float time = ClipTime(*clip_, elapsed_);
  for (size_t i = 0; i < targets_.size(); ++i) {
    Object* o = targets_[i].object.get();
    if (!o) continue;
    const ClipTrack& track = clip_->tracks[i];
    const RestPoses::Pose& p = rest.Of(*o);
    float v[4];
    SampleTrack(track, time, v);
    Transform& t = o->transform();
    const bool rel = clip_->relative;
    switch (track.property) {
      case ClipProperty::Position: {
        // With keepZ the object keeps its rest z either way. For rest (1, 2, 5) and a track value
        // of (3, 4), a relative clip gives (4, 6, 5) and an absolute one (3, 4, 5).
        Vec3 pos{v[0], v[1], track.keepZ ? 0.0f : v[2]};
        if (rel)
          pos += p.position;
        else if (track.keepZ)
          pos.z = p.position.z;
        t.SetLocalPosition(pos);
        break;
      }
      case ClipProperty::Rotation:
        t.SetLocalRotation(rel ? p.rotation + v[0] : v[0]);
        break;
      case ClipProperty::Scale:
        // Relative scale multiplies where position and rotation add: rest 2 with a track value of
        // 1.5 gives 3.
        t.SetLocalScale(rel ? Vec3{p.scale.x * v[0], p.scale.y * v[1], p.scale.z * v[2]}
                            : Vec3{v[0], v[1], v[2]});
        break;
      case ClipProperty::Color:
        // Colours are absolute even in a relative clip. All four channels are written, so when a
        // clip has both a colour and an alpha track for one object, the later track decides the
        // alpha.
        if (Color* c = ColorOf(*o)) *c = {v[0], v[1], v[2], v[3]};
        break;
      case ClipProperty::Alpha:
        if (Color* c = ColorOf(*o)) c->a = v[0];
        break;
      case ClipProperty::Active: {
        bool on = v[0] > 0.5f;
        if (o->activeSelf() != on) o->SetActive(on);
        break;
      }
    }
  }
}

}  // namespace ink

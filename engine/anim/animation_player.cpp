/*
 * Plays one of several loaded clips at a time on an object, with ClipPlayback doing the sampling.
 * Play finds the clip by name and starts it, which writes the first pose at once; LateUpdate then
 * moves the clock and rewrites the pose until Stop is called or a clip that does not loop ends.
 * Both forms of Play call Load first and so pick up a changed `clips` list, while the queries
 * answer from what was last loaded.
 */
#include "engine/anim/animation_player.h"

#include "engine/anim/animation_library.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"

namespace ink {

INK_COMPONENT(AnimationPlayer) {
  t.Method("Play",
           static_cast<void (AnimationPlayer::*)(const std::string&)>(&AnimationPlayer::Play));
  t.Method("PlayDefault", static_cast<void (AnimationPlayer::*)()>(&AnimationPlayer::Play));
  t.Method("Stop", &AnimationPlayer::Stop);
}

void AnimationPlayer::Reflect(FieldVisitor& v) {
  v("clips", clips);
  v("defaultClip", defaultClip);
  v("playAutomatically", playAutomatically);
  v("realTime", realTime);
}

void AnimationPlayer::Load() {
  State& st = *state_;
  if (st.loaded == clips) return;
  // Stored before the files are read, so a bad file is logged once and not tried again until the
  // list changes.
  st.loaded = clips;
  st.clips.clear();
  for (const std::string& name : clips) {
    std::string error;
    if (auto clip = AnimationLibrary::Clip(name, &error))
      st.clips.push_back(std::move(clip));
    else
      LogError("AnimationPlayer on " + object().Path() + ": " + error);
  }
}

void AnimationPlayer::Awake() {
  Load();
}

void AnimationPlayer::OnEnable() {
  if (playAutomatically) Play();
}

void AnimationPlayer::Play() {
  Load();
  if (!defaultClip.empty()) return Play(defaultClip);
  // The name is a reference into the loaded clip. The Load inside the nested Play finds the list
  // unchanged and returns early, so the reference stays valid.
  if (!state_->clips.empty()) Play(state_->clips.front()->name);
}

void AnimationPlayer::Play(const std::string& clipName) {
  Load();
  State& st = *state_;
  for (const auto& clip : st.clips) {
    if (clip->name != clipName) continue;
    st.playback.Start(clip, object(), st.rest, "AnimationPlayer on " + object().Path());
    st.playing = true;
    st.startFrame = Runtime::Get().time().frameCount;
    return;
  }
  st.rest.LogOnce("AnimationPlayer on " + object().Path() + ": no clip \"" + clipName + "\"");
}

void AnimationPlayer::Stop() {
  state_->playing = false;
}

bool AnimationPlayer::IsPlaying() const {
  return state_->playing;
}

bool AnimationPlayer::IsPlaying(const std::string& clipName) const {
  const State& st = *state_;
  return st.playing && st.playback.clip() && st.playback.clip()->name == clipName;
}

bool AnimationPlayer::HasClip(const std::string& clipName) const {
  for (const auto& clip : state_->clips)
    if (clip->name == clipName) return true;
  return false;
}

void AnimationPlayer::LateUpdate() {
  State& st = *state_;
  if (!st.playing) return;
  const TimeState& time = Runtime::Get().time();
  // Played on frame 100 with steps of 0.02 s, a clip shows time 0 on frame 100 and 0.02 on frame
  // 101.
  if (time.frameCount != st.startFrame)
    st.playback.Advance(realTime ? time.unscaledDeltaTime : time.deltaTime);
  st.playback.Apply(st.rest);
  // Tested after Apply, so the last pose is written before the player goes quiet.
  if (!st.playback.clip()->loop && st.playback.Ended()) st.playing = false;
}

}  // namespace ink

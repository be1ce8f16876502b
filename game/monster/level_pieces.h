#pragma once
// The small steps mode 3's pieces share: the hazard effect, the level's two sounds, the
// before and after looks of targets, buttons and ropes, and the vibration.
//
// A piece with looks has at least two children: the first is its look before contact, the
// second its look after. A button's after look may have a first child of its own carrying a
// tween animation (a door that slides away).
//
// Game thread only. Every step skips what the scene does not have.
#include "engine/core/math.h"

namespace ink {

class Object;
class Transform;

namespace monster {

// The controller's hazard effect, made at `at` (world units) unturned, under `parent`; nullptr
// when the scene has none.
Object* SpawnHazardEffect(Vec3 at, Transform* parent);
void PlayCompleteSound();
// From the start, also when it already plays.
void PlayFailSound();
// A light impact when the game's vibration switch is on.
void Vibrate();

bool HasChildren(const Object& piece);
// Hides the first child and shows the second. False when there is no first child.
bool ShowAfterLook(Object& piece);
// Plays the tween animation on the first child of the second child, when there is one.
void PlayAfterLookTween(Object& piece);
void DisableBoxCollider(Object& piece);

}  // namespace monster
}  // namespace ink

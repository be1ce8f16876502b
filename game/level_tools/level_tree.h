#pragma once
// Walking a loaded level's object tree, for the modes' validator rules. Main thread (the
// thread that owns the runtime the level was loaded into).
#include <functional>

namespace ink {

class Object;

// Visits `root` and then every object under it, depth first, parents before children.
void ForEachInTree(const Object& root, const std::function<void(const Object&)>& visit);

// Whether `o` is `root` or lies under it (false for null).
bool InTree(const Object& root, const Object* o);

// Whether an object and every parent up to the template root are active.
bool ActiveInTree(const Object& o);

}  // namespace ink

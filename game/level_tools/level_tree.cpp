/*
 * Walks object trees through their transforms, down to the children or up to the parents.
 */
#include "game/level_tools/level_tree.h"

#include "engine/core/object.h"

namespace ink {

void ForEachInTree(const Object& root, const std::function<void(const Object&)>& visit) {
  visit(root);
  // Empty child references are skipped; inactive objects are visited, so rules that ignore them
  // must test ActiveInTree.
  for (const ObjectRef& child : root.transform().children())
    if (const Object* c = child.get()) ForEachInTree(*c, visit);
}

bool InTree(const Object& root, const Object* o) {
  return o && o->transform().IsChildOf(root.transform());
}

bool ActiveInTree(const Object& o) {
  for (const Transform* t = &o.transform(); t; t = t->parent())
    if (!t->object().activeSelf()) return false;
  return true;
}

}  // namespace ink

#include "game/level_tools/level_layout.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <set>

#include "engine/core/format.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/data/data_set.h"
#include "engine/interact/touch_binding.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/ui/button.h"
#include "game/level_tools/level_mode.h"

namespace ink {

namespace fs = std::filesystem;

namespace {

// What a piece looks like or how it is touched does not make it another piece.
const std::set<std::string> kCosmetic = {
    "AnimationPlayer", "Animator",       "AudioSource",   "Button",
    "Camera",          "Canvas",         "Image",         "LineRenderer",
    "ModelRenderer",   "ParticleSystem", "RectTransform", "SpriteMask",
    "SpriteRenderer",  "Text",           "Toggle",        "TouchBinding",
};

std::string PieceKind(const Object& o) {
  std::vector<std::string> parts;
  for (const auto& c : o.components()) {
    const std::string& type = c->type().name;
    if (kCosmetic.count(type)) continue;
    std::string part = type;
    if (const auto* collider = dynamic_cast<const Collider2D*>(c.get());
        collider && collider->isTrigger)
      part += "(trigger)";
    if (const auto* body = dynamic_cast<const Rigidbody2D*>(c.get()))
      part += "(" + std::string(EnumTraits<RigidbodyType2D>::names[int(body->bodyType)]) + ")";
    parts.push_back(part);
  }
  std::sort(parts.begin(), parts.end());
  std::string kind = o.tag() == "Untagged" ? "" : o.tag() + ":";
  for (const std::string& p : parts) kind += (kind.empty() || kind.back() == ':' ? "" : "+") + p;
  return kind;
}

struct Bounds {
  Vec2 min{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
  Vec2 max{-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
  bool empty() const { return min.x > max.x; }
  void Add(Vec2 p) {
    min = {std::min(min.x, p.x), std::min(min.y, p.y)};
    max = {std::max(max.x, p.x), std::max(max.y, p.y)};
  }
};

// The collider's outline points in its object's space.
std::vector<Vec2> Outline(const Collider2D& c) {
  std::vector<Vec2> out;
  auto box = [&](Vec2 half) {
    for (Vec2 k : {Vec2{-1, -1}, Vec2{1, -1}, Vec2{1, 1}, Vec2{-1, 1}})
      out.push_back(c.offset + Vec2{half.x * k.x, half.y * k.y});
  };
  if (const auto* b = dynamic_cast<const BoxCollider2D*>(&c)) {
    box(b->size * 0.5f);
  } else if (const auto* circle = dynamic_cast<const CircleCollider2D*>(&c)) {
    box({circle->radius, circle->radius});
  } else if (const auto* capsule = dynamic_cast<const CapsuleCollider2D*>(&c)) {
    box(capsule->size * 0.5f);
  } else if (const auto* edge = dynamic_cast<const EdgeCollider2D*>(&c)) {
    const float r = edge->edgeRadius;
    for (Vec2 p : edge->points)
      for (Vec2 k : {Vec2{-r, -r}, Vec2{r, r}}) out.push_back(c.offset + p + k);
  } else {
    out.push_back(c.offset);
  }
  return out;
}

// What a touch does to each object of the level: the methods that taps and buttons anywhere
// in it call on that object, by object id. A box that lifts is not the box that slides.
using CallsOnObjects = std::map<uint32_t, std::set<std::string>>;

void CollectCalls(const Object& o, CallsOnObjects& calls) {
  auto add = [&](const std::vector<MethodBinding>& list) {
    for (const MethodBinding& b : list)
      if (const Object* target = b.target.get())
        calls[target->id().index].insert(b.component + "." + b.method);
  };
  for (const TouchBinding* t : o.GetComponents<TouchBinding>()) {
    add(t->onTouchDown);
    add(t->onTouchUp);
  }
  for (const Button* b : o.GetComponents<Button>()) add(b->onClick);
  for (const ObjectRef& child : o.transform().children())
    if (const Object* c = child.get()) CollectCalls(*c, calls);
}

std::string WithCalls(std::string kind, const Object& o, const CallsOnObjects& calls) {
  auto it = calls.find(o.id().index);
  if (it == calls.end()) return kind;
  std::string list;
  for (const std::string& m : it->second) list += (list.empty() ? "" : ",") + m;
  return kind + "[touch: " + list + "]";
}

void Collect(const Object& o, const LayoutRules& rules, const CallsOnObjects& calls,
             std::vector<LayoutPiece>& out) {
  if (!o.activeSelf()) return;  // not part of the level as it starts
  const std::string& tag = o.tag();
  if (std::find(rules.unitTags.begin(), rules.unitTags.end(), tag) != rules.unitTags.end()) {
    out.push_back({WithCalls(tag, o, calls), o.transform().position().xy(), {}, o.Path()});
    return;
  }
  Bounds bounds;
  for (const Collider2D* c : o.GetComponents<Collider2D>()) {
    if (!c->enabled()) continue;
    for (Vec2 p : Outline(*c)) bounds.Add(o.transform().TransformPoint({p, 0}).xy());
  }
  if (!bounds.empty())
    out.push_back({WithCalls(PieceKind(o), o, calls), (bounds.min + bounds.max) * 0.5f,
                   bounds.max - bounds.min, o.Path()});
  for (const ObjectRef& child : o.transform().children())
    if (const Object* c = child.get()) Collect(*c, rules, calls, out);
}

bool SizeClose(Vec2 a, Vec2 b, const NearCopyDef& def) {
  auto close = [&](float x, float y) {
    return std::abs(x - y) <= std::max(def.sizeTolerance, def.sizeShare * std::max(x, y));
  };
  return close(a.x, b.x) && close(a.y, b.y);
}

bool Spans(const LayoutPiece& p, const NearCopyDef& def) {
  return p.size.x >= def.spanningWidth;
}

// How far apart two pieces of the same kind are; floors across the level only up and down.
float Apart(const LayoutPiece& a, const LayoutPiece& b, const NearCopyDef& def) {
  if (Spans(a, def) && Spans(b, def)) return std::abs(a.center.y - b.center.y);
  return Distance(a.center, b.center);
}

// Pairs every piece of `a` (already mirrored and shifted) with an unpaired piece of `b` of the
// same kind and size within `tolerance`, nearest first; empty when one has no partner.
std::vector<int> Match(const std::vector<LayoutPiece>& a, const std::vector<LayoutPiece>& b,
                       float tolerance, const NearCopyDef& def) {
  std::vector<int> partner(a.size(), -1);
  std::vector<bool> taken(b.size(), false);
  for (size_t i = 0; i < a.size(); ++i) {
    float best = tolerance;
    for (size_t j = 0; j < b.size(); ++j) {
      if (taken[j] || a[i].kind != b[j].kind || !SizeClose(a[i].size, b[j].size, def)) continue;
      const float d = Apart(a[i], b[j], def);
      if (d <= best) best = d, partner[i] = int(j);
    }
    if (partner[i] < 0) return {};
    taken[size_t(partner[i])] = true;
  }
  return partner;
}

std::string Num(float v) {
  return Format("{0}", std::round(v * 100) / 100);
}

std::string Label(const LevelEntry& e) {
  const std::string stem = fs::path(e.file).filename().string();
  if (e.levelNumber <= 0) return stem;
  if (e.poolEntry > 0) return Format("pool entry {0} ({1})", e.poolEntry, stem);
  return Format("level {0} ({1})", e.levelNumber, stem);
}

}  // namespace

std::vector<LayoutPiece> LayoutPieces(const Object& root, const LayoutRules& rules) {
  CallsOnObjects calls;
  CollectCalls(root, calls);
  std::vector<LayoutPiece> out;
  Collect(root, rules, calls, out);
  return out;
}

std::string NearCopyOf(const LevelShape& a, const LevelShape& b, const NearCopyDef& def) {
  if (a.pieces.size() != b.pieces.size()) return "";
  std::map<std::string, int> kinds;
  for (const LayoutPiece& p : a.pieces) ++kinds[p.kind];
  for (const LayoutPiece& p : b.pieces)
    if (--kinds[p.kind] < 0) return "";
  if (a.pieces.empty()) return "the same pieces (none)";
  // Every alignment maps the first piece of a's rarest kind onto one of b's of that kind (a
  // floor across the level says nothing of a shift sideways, so it anchors only when nothing
  // else can).
  const bool allSpan = std::all_of(a.pieces.begin(), a.pieces.end(),
                                   [&](const LayoutPiece& p) { return Spans(p, def); });
  auto anchors = [&](const LayoutPiece& p) { return allSpan || !Spans(p, def); };
  std::string rare;
  int fewest = std::numeric_limits<int>::max();
  for (const LayoutPiece& p : a.pieces) {
    if (!anchors(p)) continue;
    const int n = int(std::count_if(a.pieces.begin(), a.pieces.end(),
                                    [&](const LayoutPiece& q) { return q.kind == p.kind; }));
    if (n < fewest) fewest = n, rare = p.kind;
  }
  const LayoutPiece& anchor = *std::find_if(a.pieces.begin(), a.pieces.end(), [&](const auto& p) {
    return p.kind == rare && anchors(p);
  });
  std::string best;
  float bestCost = std::numeric_limits<float>::max();
  for (bool mirrored : {false, true}) {
    std::vector<LayoutPiece> moved = a.pieces;
    if (mirrored)
      for (LayoutPiece& p : moved) p.center.x = -p.center.x;
    const Vec2 anchorAt = mirrored ? Vec2{-anchor.center.x, anchor.center.y} : anchor.center;
    for (const LayoutPiece& target : b.pieces) {
      if (target.kind != rare || !anchors(target)) continue;
      Vec2 shift = target.center - anchorAt;
      std::vector<LayoutPiece> shifted = moved;
      for (LayoutPiece& p : shifted) p.center += shift;
      // The anchor may itself be a little off: pair loosely, then take the mean offset.
      std::vector<int> loose = Match(shifted, b.pieces, 2 * def.positionTolerance, def);
      if (loose.empty()) continue;
      Vec2 mean;
      int counted = 0;
      for (size_t i = 0; i < shifted.size(); ++i)
        if (anchors(shifted[i])) {
          mean += b.pieces[size_t(loose[i])].center - shifted[i].center;
          ++counted;
        }
      mean = mean * (1.0f / float(std::max(counted, 1)));
      shift += mean;
      for (LayoutPiece& p : shifted) p.center += mean;
      std::vector<int> tight = Match(shifted, b.pieces, def.positionTolerance, def);
      if (tight.empty()) continue;
      // A shift within the tolerance is no shift: the pieces moved, and say by how much.
      if (shift.Length() <= def.positionTolerance) {
        std::vector<int> still = Match(moved, b.pieces, def.positionTolerance, def);
        if (!still.empty()) shifted = moved, tight = still, shift = {};
      }

      float moves = 0;
      bool renamed = false;
      for (size_t i = 0; i < shifted.size(); ++i) {
        const LayoutPiece& other = b.pieces[size_t(tight[i])];
        moves = std::max(moves, Apart(shifted[i], other, def));
        renamed |= a.pieces[i].path.substr(a.pieces[i].path.find('/') + 1) !=
                       other.path.substr(other.path.find('/') + 1) ||
                   tight[i] != int(i);
      }
      std::vector<std::string> how;
      if (mirrored) how.push_back("mirrored");
      if (shift.Length() > def.positionTolerance)
        how.push_back("shifted by (" + Num(shift.x) + ", " + Num(shift.y) + ")");
      if (moves > 0.01f) how.push_back("its pieces moved by up to " + Num(moves) + " units");
      if (renamed) how.push_back("renamed or reordered");
      if (how.empty()) return "the same pieces in the same places";
      // Several alignments may fit (a lone piece on a floor is both mirrored and shifted):
      // the simplest account wins.
      const float cost = float(how.size()) * 100 + shift.Length();
      if (cost >= bestCost) continue;
      bestCost = cost;
      best.clear();
      for (size_t i = 0; i < how.size(); ++i)
        best += (i == 0 ? "" : i + 1 == how.size() ? " and " : ", ") + how[i];
    }
  }
  return best;
}

NearCopyReport FindNearCopies(const LevelMode& mode, const LevelSelection& selection,
                              const NearCopyDef& def) {
  NearCopyReport report;
  const CampaignInfo campaign = ReadCampaign(mode.Campaign(), selection);
  Runtime rt;
  DataSet data(selection.dataDir);
  if (std::string err = data.LoadProject(rt); !err.empty()) {
    report.error = err;
    return report;
  }
  const LayoutRules rules = mode.Layout();
  // Every level is compared, so that a level named alone is still held against the rest.
  std::vector<LevelShape> shapes;
  for (const LevelEntry& level : campaign.Selected(LevelSelection{})) {
    std::string err;
    if (const Object* root = data.Template(level.templateName, &err))
      shapes.push_back({level, LayoutPieces(*root, rules)});
  }
  report.levelsCompared = int(shapes.size());
  for (size_t j = 1; j < shapes.size(); ++j) {
    for (size_t i = 0; i < j; ++i) {
      if (!selection.Wants(shapes[i].level.templateName) &&
          !selection.Wants(shapes[j].level.templateName))
        continue;
      if (std::string how = NearCopyOf(shapes[i], shapes[j], def); !how.empty()) {
        report.problems.push_back(
            {shapes[j].level.file, "", "a near-copy of " + Label(shapes[i].level) + ": " + how});
        break;  // one original is enough to say so
      }
    }
  }
  return report;
}

}  // namespace ink

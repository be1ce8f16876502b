/*
 * Turns JSON under a data folder into live engine objects: project settings, scenes, and templates
 * kept as prototypes to copy. A file is parsed to a document, then FileLoader builds the object
 * tree while JsonReader, one per component, feeds values into the fields that the component's
 * Reflect names. References between objects are queued during the build and resolved only after
 * the whole tree stands. Any mistake in the data throws LoadFailure, which LoadSceneJson and
 * Template catch, destroy the roots built so far, and hand back as text with file and JSON path.
 */
#include "engine/data/data_set.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/core/log.h"

namespace ink {

using nlohmann::json;

namespace {

// Names come from data and the command line: keep them inside the data folder.
bool SafeName(std::string_view name) {
  // Forward slashes inside a name are allowed, since templates may sit in subfolders such as
  // "levels/". A leading slash or a backslash anywhere is refused.
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos)
    return false;
  size_t start = 0;
  // The bound is <= so that a trailing slash is still examined: for "a/" the second round starts
  // at 2, the size of the name, finds an empty part and refuses it. "a//b" fails the same way, and
  // "a/../b" on its second part.
  while (start <= name.size()) {
    size_t slash = name.find('/', start);
    std::string_view part =
        name.substr(start, slash == std::string_view::npos ? name.npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

// Not owned. LoadTemplate reaches the data through it, and the DataSet destructor clears it when
// it points at the object being destroyed.
DataSet* gCurrent = nullptr;

// Thrown by FileLoader::Fail and caught at the two places where a file load begins, so the
// recursive readers in between need no error returns.
struct LoadFailure {
  std::string message;
};

// The keys Build accepts on an object. A new key must be added here as well as read somewhere, or
// Build refuses it as unknown.
const std::set<std::string, std::less<>> kObjectKeys = {
    "name",     "tag",   "layer",      "active",   "position",
    "rotation", "scale", "components", "children", "template"};
// Accepted even when project.json does not list them. ApplyObjectKeys consults them only if the
// project declares tags at all.
const std::set<std::string, std::less<>> kBuiltinTags = {
    "Untagged", "MainCamera", "Player", "Finish", "Respawn", "EditorOnly", "GameController"};

// A key such as "$note" is skipped wherever unknown keys are otherwise an error, which lets data
// files carry remarks.
bool IsComment(const std::string& key) {
  return !key.empty() && key[0] == '$';
}

std::string TypeText(const json& j) {
  if (j.is_null()) return "null";
  if (j.is_boolean()) return "a boolean";
  if (j.is_number()) return "a number";
  if (j.is_string()) return "text";
  if (j.is_array()) return "a list";
  return "an object";
}

// Numbers in scene data are world units, seconds, pixels, gains: none is anywhere near this
// far from zero. Beyond it a value is a typo or damage, and would hand the physics or the
// renderer a float that is not finite (1e91 is infinity as a float).
constexpr double kMaxDataNumber = 1e6;

// "" when j is a number within the bound, else what is wrong with it.
std::string FloatProblem(const json& j) {
  // TypeText words the message, so text in place of a number reads "expected a number, got text".
  if (!j.is_number()) return "expected a number, got " + TypeText(j);
  const double v = j.get<double>();
  if (!std::isfinite(v) || v < -kMaxDataNumber || v > kMaxDataNumber)
    return j.dump() + " is out of range (-1000000 to 1000000)";
  return "";
}

// "" when j is a whole number that fits 32 bits, else what is wrong with it.
std::string IntProblem(const json& j) {
  // This goes by how the number is written: 3 is an integer to the parser, while 3.0 is floating
  // point and is refused.
  if (!j.is_number_integer()) return "expected a whole number, got " + TypeText(j);
  // Unsigned values are compared as unsigned first. Read as int64_t, 18446744073709551615 would
  // become -1 and pass the range check.
  if (j.is_number_unsigned() ? j.get<uint64_t>() > uint64_t(INT32_MAX)
                             : j.get<int64_t>() < INT32_MIN || j.get<int64_t>() > INT32_MAX)
    return j.dump() + " is out of range (-2147483648 to 2147483647)";
  return "";
}

// A reference read from the file, resolved once every object of the file exists.
struct PendingRef {
  // Selects which of the pointers below is in use. They point straight into the fields being
  // loaded, so those fields must stay at the same address until Resolve has run.
  enum Kind { Object, Component, Binding } kind = Object;
  ObjectRef* object = nullptr;
  ComponentRefField component{};
  MethodBinding* binding = nullptr;
  std::string target;
  std::string jsonPath;
};

class FileLoader;

// Reads one component's (or plain struct's) fields from its JSON object.
class JsonReader final : public FieldVisitor {
 public:
  // The bottom frame is the component's own object. VisitList and VisitStruct push further frames
  // and pop them again, so stack_.back() is the place being read.
  JsonReader(FileLoader& file, const json& obj, std::string path) : file_(file) {
    stack_.push_back({&obj, std::move(path), {}, nullptr, {}});
  }
  using FieldVisitor::Visit;

  void Visit(const char* name, bool& v) override {
    // The pattern of all the Visit methods: a key missing from the JSON gives a null j and leaves
    // the field as it was. That keeps a default, or on a template instance the value copied from
    // the prototype.
    if (auto [j, p] = Get(name); j) {
      if (!j->is_boolean()) Fail(p, "expected true or false, got " + TypeText(*j));
      v = j->get<bool>();
    }
  }
  void Visit(const char* name, int& v) override {
    if (auto [j, p] = Get(name); j) v = Int(*j, p);
  }
  void Visit(const char* name, float& v) override {
    if (auto [j, p] = Get(name); j) v = Number(*j, p);
  }
  void Visit(const char* name, std::string& v) override {
    if (auto [j, p] = Get(name); j) {
      if (!j->is_string()) Fail(p, "expected text, got " + TypeText(*j));
      v = j->get<std::string>();
    }
  }
  void Visit(const char* name, Vec2& v) override {
    if (auto [j, p] = Get(name); j) v = ReadVec2(*j, p);
  }
  void Visit(const char* name, Vec3& v) override {
    // The current z is passed along so that a two-number value keeps it: [4, 5] read into (0, 0,
    // 7) gives (4, 5, 7).
    if (auto [j, p] = Get(name); j) v = ReadVec3(*j, p, v.z);
  }
  void Visit(const char* name, Color& v) override {
    if (auto [j, p] = Get(name); j) v = ReadColor(*j, p);
  }
  void Visit(const char* name, ObjectRef& v) override;
  void Visit(const char* name, ComponentRefField v) override;
  void Visit(const char* name, TemplateRef& v) override;
  void Visit(const char* name, LazyTemplateRef& v) override;
  // A template's name into v; false for null (no template).
  bool ReadTemplateName(const json& j, const std::string& path, TemplateRef& v);
  void Visit(const char* name, MethodBinding& v) override;
  void VisitEnum(const char* name, int& v, const EnumInfo& info) override {
    auto [j, p] = Get(name);
    if (!j) return;
    // An enum may be given by index or by name. The index must lie in 0 to count - 1, and a name
    // must match one of the entries exactly, including case.
    if (j->is_number_integer()) {
      int x = Int(*j, p);
      if (x < 0 || x >= info.count) Fail(p, "enum value out of range");
      v = x;
      return;
    }
    if (!j->is_string()) Fail(p, "expected one of the names, got " + TypeText(*j));
    std::string s = j->get<std::string>();
    for (int i = 0; i < info.count; ++i)
      if (s == info.names[i]) {
        v = i;
        return;
      }
    std::string names;
    for (int i = 0; i < info.count; ++i) names += (i ? ", " : "") + std::string(info.names[i]);
    Fail(p, "unknown value \"" + s + "\" (one of: " + names + ")");
  }
  void VisitList(const char* name, ListField& list) override {
    auto [j, p] = Get(name);
    if (!j) return;
    if (!j->is_array()) Fail(p, "expected a list, got " + TypeText(*j));
    // The list gets its final size before any element is read. References inside elements queue
    // pointers to them, and growing the list later could move those elements.
    list.Resize(j->size());
    for (size_t i = 0; i < j->size(); ++i) {
      // The copied frame keeps the enclosing object but carries the element and its path, which
      // Get returns for an empty name. Working on a pushed copy lets a list inside a list set its
      // own element, and the pop restores the outer one.
      Frame f = stack_.back();
      f.elem = &(*j)[i];
      f.elemPath = p + "/" + std::to_string(i);
      stack_.push_back(std::move(f));
      list.VisitElement(i, *this);
      stack_.pop_back();
    }
  }
  void VisitStruct(const char* name, StructField& s) override {
    auto [j, p] = Get(name);
    if (!j) return;
    if (!j->is_object()) Fail(p, "expected an object, got " + TypeText(*j));
    // The struct gets a frame with its own consumed set, so its keys are checked apart from those
    // of the enclosing object. For a list of structs this happens once per element.
    stack_.push_back({j, p, {}, nullptr, {}});
    s.Visit(*this);
    CheckAllKeysUsed({});
    stack_.pop_back();
  }

  // Every key of the current object was a field (or one of `extra`).
  void CheckAllKeysUsed(const std::set<std::string>& extra) {
    // Relies on Get having recorded each field that was asked for, so it must run after the fields
    // are visited. A misspelt key is thereby an error instead of a silently kept default.
    const Frame& f = stack_.back();
    for (auto it = f.obj->begin(); it != f.obj->end(); ++it) {
      const std::string& k = it.key();
      if (IsComment(k) || extra.count(k) || f.consumed.count(k)) continue;
      Fail(f.path + "/" + k, "unknown field \"" + k + "\"");
    }
  }

  [[noreturn]] void Fail(const std::string& path, const std::string& what);

 private:
  // One level of nesting: the object whose keys are looked up, its JSON path, the keys already
  // asked for, and, while a list is being read, the current element with its path.
  struct Frame {
    const json* obj;
    std::string path;
    std::set<std::string> consumed;
    const json* elem;
    std::string elemPath;
  };
  std::pair<const json*, std::string> Get(const char* name) {
    Frame& f = stack_.back();
    // A null or empty name means the current list element. Outside a list elem is null, which
    // callers treat like a missing key.
    if (!name || !*name) return {f.elem, f.elemPath};
    auto it = f.obj->find(name);
    if (it == f.obj->end()) return {nullptr, {}};
    // Recorded here and nowhere else, so a field counts as known to CheckAllKeysUsed only if it
    // was read through Get.
    f.consumed.insert(name);
    return {&*it, f.path + "/" + name};
  }
  float Number(const json& j, const std::string& p) {
    if (std::string problem = FloatProblem(j); !problem.empty()) Fail(p, problem);
    return float(j.get<double>());
  }
  int Int(const json& j, const std::string& p) {
    if (std::string problem = IntProblem(j); !problem.empty()) Fail(p, problem);
    return int(j.get<int64_t>());
  }

 public:
  // For the object keys read outside a component (scale as one number).
  float NumberAt(const json& j, const std::string& p) { return Number(j, p); }

 private:
  Vec2 ReadVec2(const json& j, const std::string& p) {
    if (j.is_array() && j.size() == 2) return {Number(j[0], p + "/0"), Number(j[1], p + "/1")};
    // The object form needs exactly x and y. The size test turns away extra keys, comment keys
    // included.
    if (j.is_object() && j.contains("x") && j.contains("y") && j.size() == 2)
      return {Number(j["x"], p + "/x"), Number(j["y"], p + "/y")};
    Fail(p, "expected [x, y]");
  }
  Vec3 ReadVec3(const json& j, const std::string& p, float z) {
    if (j.is_array() && (j.size() == 2 || j.size() == 3))
      return {Number(j[0], p + "/0"), Number(j[1], p + "/1"),
              j.size() == 3 ? Number(j[2], p + "/2") : z};
    Fail(p, "expected [x, y] or [x, y, z]");
  }
  Color ReadColor(const json& j, const std::string& p) {
    if (j.is_array() && (j.size() == 3 || j.size() == 4))
      return {Number(j[0], p + "/0"), Number(j[1], p + "/1"), Number(j[2], p + "/2"),
              j.size() == 4 ? Number(j[3], p + "/3") : 1.0f};
    if (j.is_string()) {
      std::string s = j.get<std::string>();
      // Either six or eight hex digits after the '#'. The digit check comes before std::stoi,
      // which would throw its own exception on other text.
      if (!s.empty() && s[0] == '#' && (s.size() == 7 || s.size() == 9) &&
          s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
        // Two hex digits starting at i, scaled to 0 to 1. "#ff8000" gives 255/255 = 1, 128/255 =
        // about 0.502 and 0, with alpha 1 because the last pair is absent.
        auto byte = [&](size_t i) {
          return float(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.0f;
        };
        return {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
      }
    }
    Fail(p, "expected [r, g, b, a] (0 to 1) or \"#rrggbb\"");
  }

  FileLoader& file_;
  std::vector<Frame> stack_;
};

// Builds the objects of one file and resolves its references.
class FileLoader {
 public:
  FileLoader(DataSet& data, Runtime& rt, std::string file, Id scene)
      : data_(data), rt_(rt), file_(std::move(file)), scene_(scene) {}

  [[noreturn]] void Fail(const std::string& path, const std::string& what) {
    // An empty path stands for the document itself and is shown as "/". A template's root object
    // is built with such a path.
    throw LoadFailure{file_ + ": " + (path.empty() ? "/" : path) + ": " + what};
  }

  // Makes one object and then its children by recursion. The order is fixed: create or copy the
  // object, apply its own keys, then components, then children. A null parent marks a root of the
  // file.
  Object& Build(const json& j, const std::string& path, Transform* parent) {
    if (!j.is_object()) Fail(path, "expected an object, got " + TypeText(j));
    for (auto it = j.begin(); it != j.end(); ++it)
      if (!IsComment(it.key()) && !kObjectKeys.count(it.key()))
        Fail(path + "/" + it.key(), "unknown object key \"" + it.key() + "\"");

    Object* o = nullptr;
    bool instance = j.contains("template");
    if (instance) {
      const json& t = j["template"];
      if (!t.is_string()) Fail(path + "/template", "expected a template name");
      std::string err;
      // May load another file through a FileLoader of its own, which resolves that file's
      // references before returning. What is copied here is therefore a finished prototype.
      Object* proto = data_.Template(t.get<std::string>(), &err);
      if (!proto) Fail(path + "/template", err);
      o = &rt_.InstantiateInto(*proto, scene_, parent);
    } else {
      // Only a new object must have a name. An instance may leave it out and keeps the one it was
      // copied with.
      if (!j.contains("name") || !j["name"].is_string())
        Fail(path + "/name", "every object needs a name");
      o = &rt_.CreateObject(j["name"].get<std::string>(), scene_);
      if (parent) o->transform().SetParent(parent, false);
    }
    // Entered before any key is applied, so that a failure further down still finds this object in
    // roots() and can destroy it. FindPath also starts its search from this list.
    if (!parent) roots_.push_back(o);
    ApplyObjectKeys(*o, j, path);

    if (auto it = j.find("components"); it != j.end()) {
      if (!it->is_array()) Fail(path + "/components", "expected a list");
      for (size_t i = 0; i < it->size(); ++i)
        BuildComponent(*o, (*it)[i], path + "/components/" + std::to_string(i), instance);
    }
    if (auto it = j.find("children"); it != j.end()) {
      if (!it->is_array()) Fail(path + "/children", "expected a list");
      for (size_t i = 0; i < it->size(); ++i)
        Build((*it)[i], path + "/children/" + std::to_string(i), &o->transform());
    }
    return *o;
  }

  void ApplyObjectKeys(Object& o, const json& j, const std::string& path) {
    if (auto it = j.find("name"); it != j.end()) {
      if (!it->is_string()) Fail(path + "/name", "expected text");
      o.SetName(it->get<std::string>());
    }
    if (auto it = j.find("tag"); it != j.end()) {
      if (!it->is_string()) Fail(path + "/tag", "expected text");
      std::string tag = it->get<std::string>();
      // With no tags declared by the project, any tag is accepted.
      if (!data_tags_.empty() && !data_tags_.count(tag) && !kBuiltinTags.count(tag))
        Fail(path + "/tag", "unknown tag \"" + tag + "\" (add it to project.json)");
      o.SetTag(tag);
    }
    if (auto it = j.find("layer"); it != j.end()) {
      // Stays -1 for a value of the wrong type or a number beyond 32 bits, so one range check
      // below reports these along with unknown names.
      int layer = -1;
      if (it->is_string()) layer = rt_.LayerFromName(it->get<std::string>());
      if (it->is_number_integer() && IntProblem(*it).empty()) layer = it->get<int>();
      if (layer < 0 || layer > 31)
        Fail(path + "/layer", "unknown layer " + it->dump() + " (add it to project.json)");
      o.SetLayer(layer);
    }
    Transform& t = o.transform();
    JsonReader r(*this, j, path);
    // The present values are read first and written back below, so an instance that gives only
    // "position" keeps its prototype's rotation, scale and active state.
    Vec3 pos = t.localPosition();
    float rot = t.localRotation();
    Vec3 scale = t.localScale();
    bool active = o.activeSelf();
    if (j.contains("position")) r.Visit("position", pos);
    if (j.contains("rotation")) r.Visit("rotation", rot);
    if (j.contains("scale")) {
      if (j["scale"].is_number()) {
        float s = r.NumberAt(j["scale"], path + "/scale");
        // One number scales all three axes: 2 gives (2, 2, 2).
        scale = {s, s, s};
      } else {
        // Unlike position, a two-number scale does not keep the old z. [2, 3] gives (2, 3, 1) even
        // on an instance whose prototype had another z.
        scale.z = 1;
        r.Visit("scale", scale);
      }
    }
    if (j.contains("active")) r.Visit("active", active);
    t.SetLocalPosition(pos);
    t.SetLocalRotation(rot);
    t.SetLocalScale(scale);
    o.SetActive(active);
  }

  // On an instance, a component type the object already has is overridden in place, field by
  // field. Otherwise a new component is created and added.
  void BuildComponent(Object& o, const json& j, const std::string& path, bool instance) {
    if (!j.is_object()) Fail(path, "expected an object, got " + TypeText(j));
    auto type = j.find("type");
    if (type == j.end() || !type->is_string()) Fail(path + "/type", "a component needs a type");
    std::string typeName = type->get<std::string>();
    const TypeInfo* info = TypeRegistry::Get().Find(typeName);
    if (!info) Fail(path + "/type", "unknown component type \"" + typeName + "\"");
    // Only instances are searched. On a plain object two entries of the same type make two
    // components.
    Component* existing = instance ? o.GetComponentByTypeName(typeName) : nullptr;
    std::unique_ptr<Component> made;
    Component* c = existing;
    if (!c) {
      // Checked only when a component has to be made, so a type without a create function can
      // still be adjusted on an instance that has it.
      if (!info->create) Fail(path + "/type", typeName + " cannot be created from data");
      made = info->create();
      c = made.get();
    }
    JsonReader reader(*this, j, path);
    bool enabled = c->enabled();
    reader.Visit("enabled", enabled);
    c->SetEnabled(enabled);
    c->Reflect(reader);
    // "type" is read directly from the JSON and not through Get, so it has to be named here to
    // count as known.
    reader.CheckAllKeysUsed({"type", "enabled"});
    // The component joins the object with its fields already filled. Until then made owns it, so a
    // failure above frees it. Moving the pointer leaves the component at its address, which queued
    // references depend on.
    if (made) o.AddComponent(std::move(made));
  }

  // Must run after the last Build, since a reference may name an object that stands later in the
  // file. Targets are looked up among this file's roots only.
  void Resolve() {
    for (auto& p : pending_) {
      // An object or component reference with empty text was already reset when its field was
      // read.
      if (p.target.empty()) continue;
      Object* o = FindPath(p.target);
      if (!o) Fail(p.jsonPath, "no object \"" + p.target + "\" in this file");
      switch (p.kind) {
        case PendingRef::Object:
          *p.object = o->ref();
          break;
        case PendingRef::Component: {
          Component* found = nullptr;
          // If several components fit, the first in the object's order is taken.
          for (auto& c : o->components())
            if (p.component.accepts(c.get())) {
              found = c.get();
              break;
            }
          if (!found)
            Fail(p.jsonPath, "\"" + p.target + "\" has no " + DemangledName(p.component.typeName) +
                                 " component");
          p.component.ref->SetId(found->componentId());
          break;
        }
        case PendingRef::Binding: {
          MethodBinding& b = *p.binding;
          b.target = o->ref();
          // kObject is a reserved component name meaning a call on the object itself, so the
          // method is checked by CheckObjectCall and not looked up on a component.
          if (b.component == MethodBinding::kObject) {
            if (std::string err = MethodBinding::CheckObjectCall(b.method, b.arg); !err.empty())
              Fail(p.jsonPath, err);
            break;
          }
          Component* c = o->GetComponentByTypeName(b.component);
          if (!c) Fail(p.jsonPath, "\"" + p.target + "\" has no " + b.component + " component");
          const MethodInfo* m = c->type().FindMethod(b.method);
          if (!m) Fail(p.jsonPath, b.component + " has no bindable method \"" + b.method + "\"");
          // The variant's index is used directly as an ArgKind, so the alternatives of the
          // argument type and the enumerators of ArgKind must keep the same order.
          ArgKind given = ArgKind(b.arg.index());
          // JSON written as 1 is read as an int, so an int is also accepted where the method takes
          // a float. A float for an int method is refused.
          bool ok = given == m->arg || (m->arg == ArgKind::Float && given == ArgKind::Int);
          if (!ok)
            Fail(p.jsonPath, b.component + "." + b.method + " takes " + ArgKindName(m->arg) +
                                 ", not " + ArgKindName(given));
          break;
        }
      }
    }
  }

  // "Menu/Panel/Ok" looks for a root named "Menu" and asks its transform for "Panel/Ok". When
  // several roots share a name, one lacking the rest of the path is passed over for the next,
  // while a bare name takes the first.
  Object* FindPath(const std::string& path) const {
    size_t slash = path.find('/');
    std::string head = path.substr(0, slash);
    for (Object* r : roots_) {
      if (r->name() != head) continue;
      if (slash == std::string::npos) return r;
      if (Transform* t = r->transform().Find(path.substr(slash + 1))) return &t->object();
    }
    return nullptr;
  }

  void AddPending(PendingRef p) { pending_.push_back(std::move(p)); }
  DataSet& data() { return data_; }
  const std::vector<Object*>& roots() const { return roots_; }
  // Call before Build, which checks each tag as it reads it.
  void SetTags(const std::set<std::string, std::less<>>& tags) { data_tags_ = tags; }

 private:
  DataSet& data_;
  Runtime& rt_;
  std::string file_;
  Id scene_;
  std::vector<Object*> roots_;
  std::vector<PendingRef> pending_;
  std::set<std::string, std::less<>> data_tags_;
};

// Defined here because FileLoader is only forward declared where the reader's class body stands.
void JsonReader::Fail(const std::string& path, const std::string& what) {
  file_.Fail(path, what);
}

void JsonReader::Visit(const char* name, ObjectRef& v) {
  auto [j, p] = Get(name);
  if (!j) return;
  if (j->is_null()) {
    v.Reset();
    return;
  }
  if (!j->is_string()) Fail(p, "expected an object path, got " + TypeText(*j));
  // Only the place and the text are noted now. The target object may not have been built yet.
  PendingRef r;
  r.kind = PendingRef::Object;
  r.object = &v;
  r.target = j->get<std::string>();
  r.jsonPath = p;
  if (r.target.empty()) v.Reset();
  file_.AddPending(std::move(r));
}

void JsonReader::Visit(const char* name, ComponentRefField v) {
  auto [j, p] = Get(name);
  if (!j) return;
  if (j->is_null()) {
    // An explicit null clears the reference, which lets an instance drop one set by its prototype.
    // Leaving the key out keeps it.
    v.ref->Reset();
    return;
  }
  if (!j->is_string()) Fail(p, "expected an object path, got " + TypeText(*j));
  PendingRef r;
  r.kind = PendingRef::Component;
  r.component = v;
  r.target = j->get<std::string>();
  r.jsonPath = p;
  if (r.target.empty()) v.ref->Reset();
  file_.AddPending(std::move(r));
}

void JsonReader::Visit(const char* name, TemplateRef& v) {
  auto [j, p] = Get(name);
  if (!j) return;
  v = {};
  if (!ReadTemplateName(*j, p, v)) return;
  std::string err;
  // Loads the template at once, which can recurse through the templates it refers to. A cycle of
  // such references ends in the "contains itself" error from Template.
  Object* proto = file_.data().Template(v.name, &err);
  if (!proto) Fail(p, err);
  v.prototype = proto->ref();
}

void JsonReader::Visit(const char* name, LazyTemplateRef& v) {
  auto [j, p] = Get(name);
  if (!j) return;
  v = {};
  if (!ReadTemplateName(*j, p, v)) return;
  // This path is built here without going through Template, so the name check has to be made here
  // too.
  if (!SafeName(v.name)) Fail(p, "bad template name \"" + v.name + "\"");
  std::error_code ec;
  // Only the file's existence is checked. Nothing is loaded, so templates may refer to each other
  // in a circle this way. With the error code overload a file system error counts as a missing
  // file and does not throw.
  if (!std::filesystem::is_regular_file(file_.data().TemplatePath(v.name), ec))
    Fail(p, file_.data().TemplatePath(v.name) + ": no such template file");
}

bool JsonReader::ReadTemplateName(const json& j, const std::string& p, TemplateRef& v) {
  if (j.is_null()) return false;
  if (!j.is_string()) Fail(p, "expected a template name, got " + TypeText(j));
  v.name = j.get<std::string>();
  return true;
}

void JsonReader::Visit(const char* name, MethodBinding& v) {
  // Plain names, not a structured binding: the lambdas below capture them.
  const auto got = Get(name);
  const json* j = got.first;
  const std::string& p = got.second;
  if (!j) return;
  if (j->is_null()) {
    v = {};
    return;
  }
  if (!j->is_object()) Fail(p, "expected {\"target\", \"component\", \"method\", \"arg\"}");
  for (auto it = j->begin(); it != j->end(); ++it)
    if (it.key() != "target" && it.key() != "component" && it.key() != "method" &&
        it.key() != "arg" && !IsComment(it.key()))
      Fail(p + "/" + it.key(), "unknown field \"" + it.key() + "\"");
  // Fetches a required text key, failing if it is absent or of another type.
  auto text = [&](const char* key) {
    auto it = j->find(key);
    if (it == j->end() || !it->is_string()) Fail(p + "/" + key, std::string("needs ") + key);
    return it->get<std::string>();
  };
  v.component = text("component");
  v.method = text("method");
  // No argument, which also remains the result when "arg" is missing or null.
  v.arg = std::monostate{};
  if (auto a = j->find("arg"); a != j->end()) {
    // Integers are tested before numbers in general, because is_number is true for both: 3 becomes
    // an int and 3.5 a float. An integer beyond 32 bits is an error and does not turn into a
    // float.
    if (a->is_boolean())
      v.arg = a->get<bool>();
    else if (a->is_number_integer() && IntProblem(*a).empty())
      v.arg = a->get<int>();
    else if (a->is_number_integer())
      Fail(p + "/arg", IntProblem(*a));
    else if (a->is_number() && FloatProblem(*a).empty())
      v.arg = float(a->get<double>());
    else if (a->is_number())
      Fail(p + "/arg", FloatProblem(*a));
    else if (a->is_string())
      v.arg = a->get<std::string>();
    else if (!a->is_null())
      Fail(p + "/arg", "expected a number, true/false or text");
  }
  PendingRef r;
  r.kind = PendingRef::Binding;
  // Resolve reads component, method and argument back through this pointer, so they have to be
  // stored in v by then.
  r.binding = &v;
  r.target = text("target");
  r.jsonPath = p;
  file_.AddPending(std::move(r));
}

}  // namespace

// Gives the prototype behind a reference, loading it on first use. The result is remembered in the
// reference. If that prototype has since been destroyed, get() yields null and the template is
// fetched again by name.
Object* LoadTemplate(TemplateRef& ref, std::string* error) {
  if (Object* proto = ref.prototype.get()) return proto;
  if (!ref.IsSet()) {
    if (error) *error = "no template named";
    return nullptr;
  }
  DataSet* data = CurrentDataSet();
  if (!data) {
    if (error) *error = "template \"" + ref.name + "\": no data folder to read it from";
    return nullptr;
  }
  Object* proto = data->Template(ref.name, error);
  if (proto) {
    ref.prototype = proto->ref();
    // Reached only when the reference had no living prototype, so the order of recent levels
    // follows these fetches and not every use.
    data->KeepLevelTemplate(ref.name);
  }
  return proto;
}

DataSet* CurrentDataSet() {
  return gCurrent;
}
void SetCurrentDataSet(DataSet* data) {
  gCurrent = data;
}

// Paths are formed by adding "/scenes/..." and the like, so trailing slashes are dropped: "data//"
// becomes "data". A root of just "/" is kept.
DataSet::DataSet(std::string root) : root_(std::move(root)) {
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

namespace {

// Where the parser is, as a JSON path: kept from its callbacks, so a number that will not fit
// or a nesting too deep is reported at its place like any other error of the file.
class ParsePath {
 public:
  bool Event(int depth, json::parse_event_t event, const json& parsed) {
    using E = json::parse_event_t;
    // Keeps one Level per open array or object. A container is counted as an element of its parent
    // before its own level is pushed.
    switch (event) {
      case E::object_start:
      case E::array_start:
        // Refused before it is counted: the path then names the element that opens too deep.
        if (depth >= kMaxDepth)
          throw TooDeep{Format("nested deeper than {0} levels", int(kMaxDepth))};
        CountElement();
        levels_.push_back({event == E::array_start, 0, {}});
        break;
      case E::key:
        if (!levels_.empty()) levels_.back().key = parsed.get<std::string>();
        break;
      case E::value:
        CountElement();
        break;
      case E::object_end:
      case E::array_end:
        if (!levels_.empty()) levels_.pop_back();
        break;
    }
    // Returning false would make the parser discard the value. The callback only watches.
    return true;
  }
  // The path of the value being read when the parser stopped.
  std::string Here() const {
    std::string path;
    for (size_t i = 0; i < levels_.size(); ++i) {
      const Level& l = levels_[i];
      const bool innermost = i + 1 == levels_.size();
      // An array's current element is the last one counted, or, innermost, the next one.
      if (l.array)
        path += "/" + std::to_string(innermost ? l.count : l.count - 1);
      else if (!l.key.empty() || !innermost)
        path += "/" + l.key;
    }
    return path.empty() ? "/" : path;
  }

  struct TooDeep {
    std::string what;
  };
  // Far deeper than any scene needs, and shallow enough for every recursive reader after us.
  static constexpr int kMaxDepth = 256;

 private:
  struct Level {
    bool array = false;
    size_t count = 0;  // elements begun so far (arrays)
    std::string key;   // the key being read (objects)
  };
  void CountElement() {
    // Values in an object are not counted. They are located by key.
    if (!levels_.empty() && levels_.back().array) ++levels_.back().count;
  }
  std::vector<Level> levels_;
};

}  // namespace

bool DataSet::ReadJsonFile(const std::string& path, json& out, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    if (error) *error = path + ": cannot open file";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  return ParseJsonText(text.str(), path, out, error);
}

bool DataSet::ParseJsonText(const std::string& text, const std::string& fileName, json& out,
                            std::string* error) {
  // Lives outside the try block because the handlers ask it where parsing stopped.
  ParsePath where;
  std::string problem;
  try {
    // The wrapper captures by reference because the parser may copy the callback, and the levels
    // must collect in this one ParsePath.
    out = json::parse(text, [&where](int depth, json::parse_event_t event, json& parsed) {
      return where.Event(depth, event, parsed);
    });
    return true;
  } catch (const json::out_of_range& e) {
    // A number the reader cannot hold (1e999): an error of the value, at its place.
    problem = Format("{0}: {1}: number out of range", fileName, where.Here());
  } catch (const json::exception& e) {
    problem = Format("{0}: not valid JSON: {1}", fileName, e.what());
  } catch (const ParsePath::TooDeep& e) {
    problem = Format("{0}: {1}: {2}", fileName, where.Here(), e.what);
  }
  // On failure the caller gets a null document and not whatever it passed in.
  out = json();
  if (error) *error = problem;
  return false;
}

std::string DataSet::LoadProject(Runtime& rt, ProjectSettings* out) {
  std::string path = root_ + "/project.json";
  json doc;
  std::string err;
  if (!ReadJsonFile(path, doc, &err)) return err;
  ProjectSettings settings;
  auto fail = [&](const std::string& p, const std::string& what) {
    return path + ": " + p + ": " + what;
  };
  if (!doc.is_object()) return fail("/", "expected an object");
  // Layers first: the other settings name them.
  std::vector<std::string> keys;
  // The parser keeps object keys sorted, which would put "ignoreCollisions" before "layers" and
  // look up names that are not set yet.
  if (doc.contains("layers")) keys.push_back("layers");
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (it.key() != "layers") keys.push_back(it.key());
  for (const std::string& k : keys) {
    const json& v = doc[k];
    if (IsComment(k)) continue;
    if (k == "firstScene") {
      if (!v.is_string()) return fail("/firstScene", "expected text");
      settings.firstScene = v.get<std::string>();
    } else if (k == "fallbackScene") {
      if (!v.is_string() || !SafeName(v.get<std::string>()))
        return fail("/fallbackScene", "expected a scene name");
      settings.fallbackScene = v.get<std::string>();
    } else if (k == "fixedDeltaTime") {
      // A step of a millisecond to a second: outside it the physics would crawl or explode.
      if (!v.is_number() || !(v.get<double>() >= 0.001 && v.get<double>() <= 1))
        return fail("/fixedDeltaTime", "expected seconds from 0.001 to 1");
      settings.fixedDeltaTime = float(v.get<double>());
    } else if (k == "tags") {
      if (!v.is_array()) return fail("/tags", "expected a list of text");
      for (size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_string()) return fail("/tags/" + std::to_string(i), "expected text");
        settings.tags.push_back(v[i].get<std::string>());
      }
    } else if (k == "layers") {
      if (!v.is_object()) return fail("/layers", "expected {\"8\": \"Name\", ...}");
      for (auto l = v.begin(); l != v.end(); ++l) {
        int index = -1;
        // std::stoi throws when the key does not start with a number. The index then stays -1 and
        // the check below reports it.
        try {
          index = std::stoi(l.key());
        } catch (...) {
        }
        if (index < 0 || index > 31 || !l.value().is_string())
          return fail("/layers/" + l.key(), "expected a layer number 0..31 with a name");
        // Set on the runtime at once, since LayerFromName has to find these names when
        // "ignoreCollisions" is read.
        rt.SetLayerName(index, l.value().get<std::string>());
      }
    } else if (k == "ignoreCollisions") {
      if (!v.is_array()) return fail("/ignoreCollisions", "expected a list of [layer, layer]");
      for (size_t i = 0; i < v.size(); ++i) {
        const json& pair = v[i];
        std::string p = "/ignoreCollisions/" + std::to_string(i);
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
          return fail(p, "expected [\"LayerA\", \"LayerB\"]");
        int a = rt.LayerFromName(pair[0].get<std::string>());
        int b = rt.LayerFromName(pair[1].get<std::string>());
        if (a < 0 || b < 0) return fail(p, "unknown layer");
        settings.ignoredCollisions.push_back({a, b});
      }
    } else {
      return fail("/" + k, "unknown setting \"" + k + "\"");
    }
  }
  // The time step, the tags and *out are written only after every key has passed.
  rt.time().fixedDeltaTime = settings.fixedDeltaTime;
  tags_.clear();
  tags_.insert(settings.tags.begin(), settings.tags.end());
  if (out) *out = settings;
  return {};
}

DataSet::~DataSet() {
  if (gCurrent == this) gCurrent = nullptr;
}

void DataSet::Attach(Runtime& rt) {
  // The loader captures this, so the DataSet must outlive any scene load the runtime makes through
  // it.
  rt.SetSceneLoader([this](std::string_view name, Id scene) { return LoadScene(name, scene); });
}

// Tells only that the file can be opened. Its contents may still fail to load.
bool DataSet::SceneExists(std::string_view name) const {
  if (!SafeName(name)) return false;
  std::ifstream in(root_ + "/scenes/" + std::string(name) + ".json");
  return bool(in);
}

std::string DataSet::LoadScene(std::string_view name, Id scene) {
  if (!SafeName(name)) return "bad scene name \"" + std::string(name) + "\"";
  std::string path = root_ + "/scenes/" + std::string(name) + ".json";
  std::string err;
  const json* doc = ReadScene(path, &err);
  if (!doc) return err;
  return LoadSceneJson(*doc, path, scene);
}

// Gives the parsed scene from the cache while the file's modification time is unchanged, so an
// edited scene is picked up on its next load. The document belongs to the cache and callers only
// borrow it.
const json* DataSet::ReadScene(const std::string& path, std::string* error) {
  std::error_code ec;
  auto modified = std::filesystem::last_write_time(path, ec);
  if (ec) {
    if (error) *error = path + ": cannot open file";
    return nullptr;
  }
  auto it = sceneCache_.find(path);
  if (it != sceneCache_.end() && it->second.modified == modified) return &it->second.doc;
  json doc;
  // Parsed into a local first, so a file that fails to parse leaves the cache untouched and is
  // read again next time.
  if (!ReadJsonFile(path, doc, error)) return nullptr;
  CachedDoc& entry = sceneCache_[path];
  entry.modified = modified;
  entry.doc = std::move(doc);
  return &entry.doc;
}

std::string DataSet::LoadSceneJson(const json& doc, std::string_view fileName, Id scene) {
  Runtime& rt = Runtime::Get();
  FileLoader file(*this, rt, std::string(fileName), scene);
  file.SetTags(tags_);
  try {
    if (!doc.is_object()) file.Fail("/", "expected {\"objects\": [...]}");
    for (auto it = doc.begin(); it != doc.end(); ++it)
      if (it.key() != "objects" && !IsComment(it.key()))
        file.Fail("/" + it.key(), "unknown key \"" + it.key() + "\"");
    auto objects = doc.find("objects");
    if (objects == doc.end() || !objects->is_array()) file.Fail("/objects", "expected a list");
    rt.BeginConstruction();
    // Ends construction on every way out of the block. It comes after Resolve on success, and when
    // a load fails it runs during unwinding, before the handler destroys the roots.
    struct End {
      Runtime& rt;
      ~End() { rt.EndConstruction(); }
    } end{rt};
    for (size_t i = 0; i < objects->size(); ++i)
      file.Build((*objects)[i], "/objects/" + std::to_string(i), nullptr);
    file.Resolve();
  } catch (const LoadFailure& f) {
    for (Object* r : file.roots())
      if (r->ref().alive()) rt.DestroyImmediate(*r);
    return f.message;
  }
  return {};
}

std::string DataSet::TemplatePath(std::string_view name) const {
  return root_ + "/templates/" + std::string(name) + ".json";
}

// Returns the shared prototype, loading it if needed. Unlike a scene, a template file is a single
// object and not a list, and it is built into the runtime's prototype scene.
Object* DataSet::Template(std::string_view name, std::string* error) {
  auto set = [&](std::string e) {
    if (error) *error = std::move(e);
    return nullptr;
  };
  if (!SafeName(name)) return set("bad template name \"" + std::string(name) + "\"");
  if (auto it = templates_.find(name); it != templates_.end()) {
    // The table does not keep prototypes alive. An entry whose object is gone is dropped and the
    // file is read afresh.
    if (Object* o = it->second.get()) return o;
    templates_.erase(it);
  }
  // Names of the templates being built right now, outermost first. If a contains b and b contains
  // a, the second request for a finds it here and fails instead of recursing without end.
  for (auto& loading : loadingTemplates_)
    if (loading == name) return set("template \"" + std::string(name) + "\" contains itself");
  std::string path = TemplatePath(name);
  json doc;
  std::string err;
  if (!ReadJsonFile(path, doc, &err)) return set(err);

  Runtime& rt = Runtime::Get();
  // Each push is matched by one pop, on success and in the handler. A name left behind would make
  // every later load of that template fail as containing itself.
  loadingTemplates_.push_back(std::string(name));
  FileLoader file(*this, rt, path, rt.prototypeScene());
  file.SetTags(tags_);
  Object* root = nullptr;
  try {
    root = &file.Build(doc, "", nullptr);
    file.Resolve();
  } catch (const LoadFailure& f) {
    for (Object* r : file.roots())
      if (r->ref().alive()) rt.DestroyImmediate(*r);
    loadingTemplates_.pop_back();
    return set(f.message);
  }
  loadingTemplates_.pop_back();
  // Entered only once references are resolved, so a template that failed is tried again from its
  // file on the next request.
  templates_[std::string(name)] = root->ref();
  return root;
}

void DataSet::KeepLevelTemplate(const std::string& name) {
  // Only levels: a mode places one at a time, and nothing else holds on to their prototypes.
  if (name.rfind("levels/", 0) != 0) return;
  // Moves the name to the back, leaving the least recently fetched level at the front. With a
  // limit of two, fetching A, B, A, C leaves A and C, and B is destroyed.
  std::erase(recentLevels_, name);
  recentLevels_.push_back(name);
  while (recentLevels_.size() > kLevelTemplatesKept) {
    auto it = templates_.find(recentLevels_.front());
    if (it != templates_.end()) {
      // With no runtime there is nothing to destroy the object with, and only the entry is
      // dropped.
      if (Object* o = it->second.get())
        if (Runtime* rt = Runtime::Current()) rt->DestroyImmediate(*o);
      templates_.erase(it);
    }
    recentLevels_.erase(recentLevels_.begin());
  }
}

// Destroys the prototypes and empties the table, so the next request for a template reads its file
// again. The recent levels go too, as they name entries of that table.
void DataSet::ForgetTemplates() {
  if (Runtime* rt = Runtime::Current())
    for (auto& [name, ref] : templates_)
      if (Object* o = ref.get()) rt->DestroyImmediate(*o);
  templates_.clear();
  recentLevels_.clear();
}

}  // namespace ink

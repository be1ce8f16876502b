#pragma once
// The runtime: every object, component, scene, routine and delayed call of one game, and the
// frame that drives them. One runtime is current at a time; handles resolve against it.
//
// Frame order (Frame()):
//   1. clocks advance (game time by at most maxFixedStepsPerFrame steps); systems' BeginFrame
//      (input); posts from other threads run
//   2. pending Start calls
//   3. fixed steps as the scaled time allows (FixedUpdate, then systems' FixedStep: physics
//      and its contact callbacks), at most maxFixedStepsPerFrame
//   4. pending Start calls, Update, routines, delayed calls, systems' AfterRoutines (tweens),
//      LateUpdate, systems' Render
//   5. destroys requested during the frame, then a requested scene load, then EndFrame
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/kind_index.h"
#include "engine/core/log.h"
#include "engine/core/main_thread_queue.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/routine.h"
#include "engine/core/safe_call.h"
#include "engine/core/scheduler.h"
#include "engine/core/slot_table.h"
#include "engine/core/system.h"
#include "engine/core/time.h"

namespace ink {

struct Screen {
  static int width();
  static int height();
};

struct RuntimeDef {
  uint32_t seed = 1;
  float fixedDeltaTime = 1.0f / 60.0f;
  int maxFixedStepsPerFrame = 3;  // more, and one slow frame makes the next slower still
  int screenWidth = 1280;         // pixels
  int screenHeight = 720;
};

struct LayerNames {
  std::string names[32];  // "" for unused
};

// Builds a scene's objects into the given (not yet woken) scene; returns "" or an error line.
using SceneLoader = std::function<std::string(std::string_view name, Id scene)>;

// A scene load that did not happen: which scene, and the loader's error line.
struct SceneLoadFailure {
  std::string scene;
  std::string error;
  uint64_t serial = 0;  // 1, 2, 3... one a failure since the runtime started
};

class Runtime {
 public:
  explicit Runtime(const RuntimeDef& def = {});
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  static Runtime& Get();  // the current runtime; asserts there is one
  static Runtime* Current();

  // ---- frame ----
  void Frame(double realDeltaSeconds);
  // Where the last Frame's wall time went, s: for telling a slow frame's cause.
  struct FrameCost {
    double physics = 0;  // the fixed steps (FixedUpdate and the systems' steps)
    double draw = 0;     // the systems' Render: drawing into the backend
    double whole = 0;    // all of Frame; what is left is game code (updates, routines, loads)
  };
  const FrameCost& lastFrameCost() const { return frameCost_; }
  // Calls OnApplicationQuit on every live component (once).
  void Quit();
  bool quitRequested() const { return quitRequested_; }
  void RequestQuit() { quitRequested_ = true; }

  TimeState& time() { return time_; }
  // Routines and delayed calls (components reach them through StartCoroutine and Invoke).
  Scheduler& scheduler() { return scheduler_; }
  const Scheduler& scheduler() const { return scheduler_; }
  RandomSource& random() { return random_; }
  MainThreadQueue& mainThread() { return mainThread_; }
  void SetScreenSize(int w, int h) {
    screenW_ = w;
    screenH_ = h;
  }
  int screenWidth() const { return screenW_; }
  int screenHeight() const { return screenH_; }

  // ---- systems ----
  template <class T>
  T* AddSystem(std::unique_ptr<T> s) {
    T* raw = s.get();
    systems_.push_back(std::move(s));
    systemsByType_[typeid(T)] = raw;
    return raw;
  }
  template <class T>
  T* GetSystem() const {
    auto it = systemsByType_.find(typeid(T));
    return it == systemsByType_.end() ? nullptr : static_cast<T*>(it->second);
  }

  // ---- layers and tags ----
  int LayerFromName(std::string_view name) const;  // -1 when unknown
  const std::string& LayerName(int layer) const;
  void SetLayerName(int layer, std::string name);
  uint32_t LayerMask(std::initializer_list<std::string_view> names) const;
  // (Which layers meet in the physics world is the physics module's: PhysicsSystem.)

  // ---- objects ----
  // Creates an active object; components added to it wake at once (unless under construction).
  Object& CreateObject(std::string name = "Object", Id scene = {});
  Object* Resolve(Id id) const;
  Component* ResolveComponent(Id id) const;
  // Destroyed at the end of the frame (after a delay in game seconds when given).
  void Destroy(ObjectRef object, double delaySeconds = 0);
  void Destroy(Component* component);
  // Immediately, with callbacks; for loaders and tools, not for game code mid-frame.
  void DestroyImmediate(Object& object);
  // Clones an object tree (a template prototype or a live object) into the active scene.
  // Handles inside the tree are remapped to the clones; every clone wakes before any starts.
  Object& Instantiate(const Object& source, Transform* parent = nullptr);
  Object& Instantiate(const Object& source, Vec3 position, float rotationDeg,
                      Transform* parent = nullptr);
  // Into a given scene (loaders building a scene that is not active yet).
  Object& InstantiateInto(const Object& source, Id scene, Transform* parent = nullptr);
  void DontDestroyOnLoad(Object& object);

  // Objects created between these two calls wake together at the end (nesting allowed).
  void BeginConstruction();
  void EndConstruction();

  // ---- finding ----
  // scene = {} searches every loaded scene (the active one and the kept-across-loads one).
  Object* Find(std::string_view nameOrPath, Id scene = {}) const;  // active objects only
  Object* FindWithTag(std::string_view tag, Id scene = {}) const;
  std::vector<Object*> FindObjectsWithTag(std::string_view tag, Id scene = {}) const;
  template <class T>
  T* FindObjectOfType(bool includeInactive = false, Id scene = {}) const;
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false, Id scene = {}) const;
  std::vector<Object*> RootObjects(Id scene) const;
  // "A/B/C" from a root of the scene, active or not.
  Object* FindByPath(std::string_view path, Id scene) const;

  // ---- scenes ----
  void SetSceneLoader(SceneLoader loader) { sceneLoader_ = std::move(loader); }
  // Loads a scene by name at the end of this frame, replacing the active scene.
  void LoadScene(std::string name);
  // Loads at once (start-up and tests); returns "" or the error.
  std::string LoadSceneNow(std::string_view name);
  // The last load that failed (the current scene then plays on), until taken: the runner
  // answers it with the way out, and the scene it lands in may take it to tell the player.
  const std::optional<SceneLoadFailure>& lastSceneLoadFailure() const { return failedLoad_; }
  std::optional<SceneLoadFailure> TakeSceneLoadFailure();
  uint64_t sceneLoadFailures() const { return failedLoads_; }
  Id activeScene() const { return activeScene_; }
  Id persistentScene() const { return persistentScene_; }
  Id prototypeScene() const { return prototypeScene_; }
  const std::string& SceneName(Id scene) const;
  bool SceneLoaded(Id scene) const;
  Id CreateScene(std::string name);  // an empty scene, made active if there is none

  size_t ObjectCount() const { return objects_.size(); }

 private:
  friend class Object;
  friend class Component;
  friend class Transform;
  friend struct detail_access;
  struct SceneRecord {
    std::string name;
    bool loaded = false;
  };
  struct PendingDestroy {
    Id object;
    double at;  // game time
  };

  void RegisterComponent(Object& o, Component& c);
  void WakeComponent(Component& c);
  void ActivateTree(Object& o, bool becameActive);
  void EnableComponent(Component& c);
  void DisableComponent(Component& c);
  void RunPendingStarts();
  // phase: 0 FixedUpdate, 1 Update, 2 LateUpdate (bit 1 << phase of TypeInfo::phases).
  void RunPhase(void (Component::*fn)(), int phase, const char* name);
  void ProcessDestroys();
  void DestroyTree(Object& root, bool callbacks);
  void FreeObject(Object& o);
  void CompactLists();
  std::string DoSceneLoad(std::string_view name);
  void SetSceneOfTree(Object& o, Id scene);
  void CloneTree(const Object& src, Transform* parent, std::unordered_map<uint32_t, Id>& objMap,
                 std::unordered_map<uint32_t, Id>& compMap, std::vector<Object*>& made,
                 bool dormant, Id scene);
  bool InScope(const Object& o, Id scene) const;
  // Whether a search sees the component: not on its way out, in scope, active unless asked.
  bool Searchable(const Component& c, bool includeInactive, Id scene) const;
  void Wake(Object& o);

  static Runtime* current_;

  TimeState time_;
  FrameCost frameCost_;
  Scheduler scheduler_{time_};
  RandomSource random_;
  MainThreadQueue mainThread_;
  int screenW_, screenH_;
  bool quitRequested_ = false;
  bool quitDone_ = false;

  SlotTable<std::unique_ptr<Object>> objects_;
  std::vector<Id> order_;     // objects in creation order (may hold dead ids until compacted)
  uint64_t objectsMade_ = 0;  // creation order of objects (Object::serial_)
  SlotTable<Component*> components_;
  KindIndex kinds_{components_};    // what the searches by type walk
  std::vector<Id> componentOrder_;  // creation order: wake-ups and quit callbacks
  static constexpr int kPhases = 3;
  std::vector<Id> phaseOrder_[kPhases];  // creation order, of types with that per-frame hook
  std::vector<Id> pendingStart_;

  SlotTable<SceneRecord> scenes_;
  Id activeScene_, persistentScene_, prototypeScene_;
  SceneLoader sceneLoader_;
  std::optional<std::string> pendingScene_;
  std::optional<SceneLoadFailure> failedLoad_;
  uint64_t failedLoads_ = 0;

  int constructionDepth_ = 0;
  std::vector<Id> constructed_;

  std::vector<PendingDestroy> pendingDestroys_;
  std::vector<Component*> pendingComponentDestroys_;

  std::vector<std::unique_ptr<System>> systems_;
  std::unordered_map<std::type_index, System*> systemsByType_;
  LayerNames layers_;
};

template <class T>
T* Runtime::FindObjectOfType(bool includeInactive, Id scene) const {
  T* found = nullptr;
  kinds_.Visit(KindMatchOf<T>(), [&](Component& c) {
    if (Searchable(c, includeInactive, scene)) found = dynamic_cast<T*>(&c);
    return !found;
  });
  return found;
}

template <class T>
std::vector<T*> Runtime::FindObjectsOfType(bool includeInactive, Id scene) const {
  std::vector<T*> out;
  kinds_.Visit(KindMatchOf<T>(), [&](Component& c) {
    if (Searchable(c, includeInactive, scene))
      if (T* t = dynamic_cast<T*>(&c)) out.push_back(t);
    return true;
  });
  return out;
}

// Short forms for game code.
inline void Destroy(ObjectRef o, double delay = 0) {
  Runtime::Get().Destroy(o, delay);
}
inline void Destroy(Component* c) {
  Runtime::Get().Destroy(c);
}
inline Object& Instantiate(const Object& source, Transform* parent = nullptr) {
  return Runtime::Get().Instantiate(source, parent);
}
inline void DontDestroyOnLoad(Object& o) {
  Runtime::Get().DontDestroyOnLoad(o);
}
inline void LoadScene(std::string name) {
  Runtime::Get().LoadScene(std::move(name));
}

}  // namespace ink

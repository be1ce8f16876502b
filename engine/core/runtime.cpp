/*
 * Drives one game's objects and components through frames, scene changes and teardown. Objects and
 * components sit in slot tables and are passed around as ids that are resolved again before use,
 * because a callback can remove what an id named. CreateObject and RegisterComponent put ids on
 * creation-order lists, and RunPhase, the searches and the quit callbacks walk those lists, which
 * CompactLists sweeps later. Waking is held back while constructionDepth_ is above zero, which
 * lets Instantiate and DoSceneLoad finish a whole tree before game code sees it. Destroy only
 * queues a request; ProcessDestroys carries it out near the end of Frame through DestroyTree and
 * FreeObject.
 */
#include "engine/core/runtime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <unordered_set>

#include "engine/core/check.h"
#include "engine/core/log.h"

namespace ink {

Runtime* Runtime::current_ = nullptr;

Runtime::Runtime(const RuntimeDef& def)
    : random_(def.seed), screenW_(def.screenWidth), screenH_(def.screenHeight) {
  // current_ must be set before the rest of the body runs, and a second runtime alive at the same
  // time would take over the handles of the first.
  INK_CHECK(!current_, "only one runtime at a time");
  current_ = this;
  time_.fixedDeltaTime = def.fixedDeltaTime;
  time_.maxFixedStepsPerFrame = def.maxFixedStepsPerFrame;
  layers_.names[0] = "Default";
  layers_.names[1] = "TransparentFX";
  layers_.names[2] = "Ignore Raycast";
  layers_.names[4] = "Water";
  layers_.names[5] = "UI";
  // CreateScene makes a scene active only once the persistent and prototype ids are both set.
  // Neither of these two calls meets that condition, as each id is assigned after its call
  // returns; the "Start" call below does.
  persistentScene_ = CreateScene("DontDestroyOnLoad");
  prototypeScene_ = CreateScene("Templates");
  activeScene_ = {};
  activeScene_ = CreateScene("Start");
}

Runtime::~Runtime() {
  // Tear down with callbacks so components release what they hold (bodies, voices).
  for (Id id : std::vector<Id>(order_)) {
    // Walks a copy of order_ and resolves each id, since destroying one tree kills ids further
    // along. Only roots are taken, as DestroyTree brings their children along, and dormant
    // templates go without callbacks.
    Object* o = Resolve(id);
    if (o && !o->transform_.parent_.get()) DestroyTree(*o, !o->dormant_);
  }
  // Systems go after the objects, so OnDisable and OnDestroy can still reach them, and current_ is
  // cleared last so that Get() works throughout the teardown.
  systems_.clear();
  current_ = nullptr;
}

Runtime& Runtime::Get() {
  INK_CHECK(current_, "no runtime");
  return *current_;
}

Runtime* Runtime::Current() {
  return current_;
}

// ---- time ----

double Time::time() {
  return Runtime::Get().time().time;
}
double Time::unscaledTime() {
  return Runtime::Get().time().unscaledTime;
}
float Time::deltaTime() {
  auto& t = Runtime::Get().time();
  // Inside a fixed step this gives the step length, so code shared by FixedUpdate and Update can
  // use the same call in both.
  return t.inFixedStep ? t.fixedDeltaTime : t.deltaTime;
}
float Time::unscaledDeltaTime() {
  return Runtime::Get().time().unscaledDeltaTime;
}
float Time::fixedDeltaTime() {
  return Runtime::Get().time().fixedDeltaTime;
}
float Time::timeScale() {
  const TimeState& t = Runtime::Get().time();
  // A held pause hides the stored scale without changing it. A SetTimeScale made during the pause
  // is kept and takes effect when the last hold is released.
  return t.pauseHolds > 0 ? 0.0f : t.timeScale;
}
void Time::SetTimeScale(float scale) {
  Runtime::Get().time().timeScale = std::max(0.0f, scale);
}
void Time::HoldPause() {
  // Holds are counted, so two overlapping pauses need two releases before game time moves again.
  ++Runtime::Get().time().pauseHolds;
}
void Time::ReleasePause() {
  int& holds = Runtime::Get().time().pauseHolds;
  INK_CHECK(holds > 0, "a pause released that was never held");
  --holds;
}
int Time::pauseHolds() {
  return Runtime::Get().time().pauseHolds;
}
uint64_t Time::frameCount() {
  return Runtime::Get().time().frameCount;
}
int Screen::width() {
  return Runtime::Get().screenWidth();
}
int Screen::height() {
  return Runtime::Get().screenHeight();
}

// ---- frame ----

void Runtime::Frame(double realDelta) {
  using Clock = std::chrono::steady_clock;
  auto seconds = [](Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
  };
  const Clock::time_point frameStart = Clock::now();
  TimeState& t = time_;
  t.frameCount++;
  // Lines of this frame carry its number and the game time it started at.
  SetLogClock(t.frameCount, t.time);
  t.unscaledDeltaTime = float(realDelta);
  t.unscaledTime += realDelta;
  // The real delta is capped before scaling, so a time scale of 2 can still double a capped frame.
  // The next limit then applies to the scaled result: with the default 1/60 s step and 3 steps, a
  // frame advances game time by at most 0.05 s.
  double scaled = std::min(realDelta, double(t.maximumDeltaTime)) * Time::timeScale();
  // Game time never runs ahead of the steps a frame may take: after a slow frame the game
  // slows down, instead of paying for the backlog with more steps and a slower frame still.
  scaled = std::min(scaled, t.maxFixedStepsPerFrame * double(t.fixedDeltaTime));
  t.deltaTime = float(scaled);
  t.time += scaled;

  // By index: a system may be added on first use from inside another one's hook.
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->BeginFrame();
  mainThread_.Drain();
  RunPendingStarts();

  const Clock::time_point physicsStart = Clock::now();
  // Time short of a full step is carried over. With 1/60 s steps and 0.04 s frames from an empty
  // accumulator, the first frame takes 2 steps and keeps about 0.0067 s, the second takes 2 and
  // keeps 0.0133 s, and the third reaches 0.0533 s and takes 3.
  t.fixedAccumulator += scaled;
  int steps = 0;
  // The epsilon lets a sum that rounding left just short of a step still count as one. The
  // subtraction can then go slightly below zero, which the clamp after the loop removes.
  while (t.fixedAccumulator + kTimeEpsilon >= t.fixedDeltaTime && steps < t.maxFixedStepsPerFrame) {
    t.fixedAccumulator -= t.fixedDeltaTime;
    ++steps;
    // Time::deltaTime() reads this flag, so it must cover both FixedUpdate and the systems' steps
    // and be off again before Update.
    t.inFixedStep = true;
    t.fixedTime += t.fixedDeltaTime;
    RunPhase(&Component::FixedUpdate, 0, "FixedUpdate");
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->FixedStep(t.fixedDeltaTime);
    t.inFixedStep = false;
  }
  // Past the cap the backlog is dropped rather than carried into a spiral of slow frames.
  if (t.fixedAccumulator >= t.fixedDeltaTime)
    t.fixedAccumulator = std::fmod(t.fixedAccumulator, double(t.fixedDeltaTime));
  if (t.fixedAccumulator < 0) t.fixedAccumulator = 0;
  frameCost_.physics = seconds(physicsStart, Clock::now());

  // Components created or enabled during the fixed steps get their Start here, before the first
  // Update that could reach them.
  RunPendingStarts();
  RunPhase(&Component::Update, 1, "Update");
  scheduler_.ResumeRoutines();
  scheduler_.RunTimers();
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->AfterRoutines();
  RunPhase(&Component::LateUpdate, 2, "LateUpdate");
  const Clock::time_point drawStart = Clock::now();
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->Render();
  frameCost_.draw = seconds(drawStart, Clock::now());

  ProcessDestroys();
  if (pendingScene_) {
    // The request is taken out and cleared before loading, so a LoadScene called by a callback
    // during the load stays pending for the next frame instead of being wiped.
    std::string name = std::move(*pendingScene_);
    pendingScene_.reset();
    DoSceneLoad(name);
  }
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->EndFrame();
  CompactLists();
  frameCost_.whole = seconds(frameStart, Clock::now());
}

void Runtime::Quit() {
  if (quitDone_) return;
  // Set before the callbacks, so a Quit called from inside OnApplicationQuit returns at once.
  quitDone_ = true;
  for (size_t i = 0; i < componentOrder_.size(); ++i) {
    Component* c = ResolveComponent(componentOrder_[i]);
    if (c && c->awoken_) SafeCall("OnApplicationQuit", c, [c] { c->OnApplicationQuit(); });
  }
}

void Runtime::RunPhase(void (Component::*fn)(), int phase, const char* name) {
  // Only the components whose type has this hook: most (colliders, renderers, the stroke's
  // dots) have none, and a level holds thousands of them.
  const std::vector<Id>& order = phaseOrder_[phase];
  // The count is fixed up front: a component added by a hook waits for the next run of this phase.
  // Access is by index because such an addition can reallocate the list.
  size_t n = order.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = ResolveComponent(order[i]);
    // Checked right before each call, as an earlier component in the same phase may have disabled
    // this one or deactivated its object.
    if (!c || !c->started_ || !c->enabled_ || !c->owner_->activeInHierarchy()) continue;
    SafeCall(name, c, [c, fn] { (c->*fn)(); });
  }
}

void Runtime::RunPendingStarts() {
  // Starts may create components that also start before this frame's Update.
  for (int round = 0; round < 16 && !pendingStart_.empty(); ++round) {
    std::vector<Id> batch;
    // Taking the list away first lets Start calls queue new components without disturbing the
    // loop; those form the next round. After 16 rounds the rest stays queued for the next call.
    batch.swap(pendingStart_);
    std::vector<Id> waiting;
    for (Id id : batch) {
      Component* c = ResolveComponent(id);
      if (!c || c->started_) continue;
      if (!c->isActiveAndEnabled()) {
        waiting.push_back(id);
        continue;
      }
      // Set before the call, so a Start pass nested inside this one cannot start the component a
      // second time.
      c->started_ = true;
      SafeCall("Start", c, [c] { c->Start(); });
    }
    // Disabled or inactive ones keep their turn for when they are enabled.
    pendingStart_.insert(pendingStart_.end(), waiting.begin(), waiting.end());
    // Nothing in this round could start, so another round would only see the same inactive
    // components. With 3 queued and 1 disabled, the first round starts 2 and the second stops
    // here.
    if (waiting.size() == batch.size()) break;
  }
}

// ---- layers ----

int Runtime::LayerFromName(std::string_view name) const {
  // Unused slots are skipped, so looking up an empty name gives -1 and not the first slot without
  // a name.
  for (int i = 0; i < 32; ++i)
    if (!layers_.names[i].empty() && layers_.names[i] == name) return i;
  return -1;
}

const std::string& Runtime::LayerName(int layer) const {
  static const std::string empty;
  return layer >= 0 && layer < 32 ? layers_.names[layer] : empty;
}

void Runtime::SetLayerName(int layer, std::string name) {
  INK_CHECK(layer >= 0 && layer < 32);
  layers_.names[layer] = std::move(name);
}

uint32_t Runtime::LayerMask(std::initializer_list<std::string_view> names) const {
  uint32_t mask = 0;
  for (auto n : names) {
    int l = LayerFromName(n);
    // Unknown names add no bit. With the names set in the constructor, "Water" and "UI" give 1 <<
    // 4 | 1 << 5 = 48. The unsigned 1u keeps layer 31 a valid shift.
    if (l >= 0) mask |= 1u << l;
  }
  return mask;
}

// ---- objects ----

Object& Runtime::CreateObject(std::string name, Id scene) {
  if (scene.IsNull()) scene = activeScene_;
  std::unique_ptr<Object> made(new Object(std::move(name)));
  Object& o = *made;
  // The table owns the object through a pointer, so the reference returned below stays good when
  // the table itself grows.
  o.id_ = objects_.Insert(std::move(made));
  o.serial_ = ++objectsMade_;
  o.scene_ = scene;
  // Objects in the prototype scene are dormant templates: they are left out of construction
  // batches, and their components do not wake.
  o.dormant_ = scene == prototypeScene_;
  order_.push_back(o.id_);
  if (constructionDepth_ > 0 && !o.dormant_) {
    o.constructing_ = true;
    constructed_.push_back(o.id_);
  }
  return o;
}

Object* Runtime::Resolve(Id id) const {
  const std::unique_ptr<Object>* o = objects_.Get(id);
  return o ? o->get() : nullptr;
}

Component* Runtime::ResolveComponent(Id id) const {
  Component* const* c = components_.Get(id);
  return c ? *c : nullptr;
}

void Runtime::RegisterComponent(Object& o, Component& c) {
  c.owner_ = &o;
  c.id_ = components_.Insert(&c);
  // A template's component gets an owner and an id but enters no list or type index, so no phase
  // runs it and no search by type finds it. FreeObject and ProcessDestroys mirror this by skipping
  // kinds_ for dormant objects.
  if (o.dormant_) return;
  kinds_.Add(c, o.serial_);
  componentOrder_.push_back(c.id_);
  // A component without type information is put on every phase list, as its hooks are unknown.
  // Otherwise the bits decide: a mask of 6 means Update and LateUpdate but not FixedUpdate.
  for (int phase = 0; phase < kPhases; ++phase)
    if (!c.type_ || (c.type_->phases & (1 << phase))) phaseOrder_[phase].push_back(c.id_);
  if (!o.constructing_ && o.activeInHierarchy()) WakeComponent(c);
}

// Awake runs even for a disabled component, while OnEnable needs it enabled. The enabled and
// active state is read after Awake, because Awake may change it. Start is queued either way;
// RunPendingStarts holds it back until the component is active and enabled.
void Runtime::WakeComponent(Component& c) {
  if (!c.awoken_) {
    c.awoken_ = true;
    SafeCall("Awake", &c, [&c] { c.Awake(); });
  }
  if (c.enabled_ && c.owner_->activeInHierarchy()) SafeCall("OnEnable", &c, [&c] { c.OnEnable(); });
  if (!c.started_ && !c.startQueued_) {
    c.startQueued_ = true;
    pendingStart_.push_back(c.id_);
  }
}

void Runtime::EnableComponent(Component& c) {
  SafeCall("OnEnable", &c, [&c] { c.OnEnable(); });
  if (!c.started_ && !c.startQueued_) {
    // The flag stays set while the id waits in pendingStart_, so switching a component off and on
    // before its Start does not queue it twice.
    c.startQueued_ = true;
    pendingStart_.push_back(c.id_);
  }
}

void Runtime::DisableComponent(Component& c) {
  SafeCall("OnDisable", &c, [&c] { c.OnDisable(); });
}

void Runtime::ActivateTree(Object& root, bool becameActive) {
  // Collect first: callbacks may reparent or destroy while we walk.
  std::vector<Id> objs;
  std::vector<Object*> stack{&root};
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    objs.push_back(o->id_);
    // Children are pushed in reverse so they come off the stack in sibling order, parents first. A
    // child switched off itself is skipped with its whole subtree, since its effective state does
    // not change.
    for (auto it = o->transform_.children_.rbegin(); it != o->transform_.children_.rend(); ++it)
      if (Object* ch = it->get(); ch && ch->activeSelf_) stack.push_back(ch);
  }
  for (Id id : objs) {
    Object* o = Resolve(id);
    if (!o || o->constructing_) continue;  // wakes with its batch
    // Ids are copied because a callback may add or remove components on this object.
    std::vector<Id> comps;
    for (auto& c : o->components_) comps.push_back(c->id_);
    for (Id cid : comps) {
      Component* c = ResolveComponent(cid);
      if (!c) continue;
      if (becameActive) {
        // An earlier callback may have switched the object off again; its remaining components
        // must then not be woken or enabled.
        if (!o->activeInHierarchy()) break;
        if (!c->awoken_) {
          WakeComponent(*c);
        } else if (c->enabled_) {
          EnableComponent(*c);
        }
      } else {
        if (c->awoken_ && c->enabled_) DisableComponent(*c);
        // Deactivation stops routines, also those of components that are disabled or not yet
        // awake. Delayed calls are left running; only destruction cancels them.
        scheduler_.StopRoutinesOf(cid);
      }
    }
  }
}

void Runtime::BeginConstruction() {
  ++constructionDepth_;
}

void Runtime::EndConstruction() {
  INK_CHECK(constructionDepth_ > 0);
  // Only the outermost call wakes the batch, so nested Instantiate calls add to the same one.
  if (--constructionDepth_ > 0) return;
  std::vector<Id> batch;
  // The batch is moved out and the depth is already zero, so an Awake that instantiates something
  // opens a batch of its own.
  batch.swap(constructed_);
  for (Id id : batch)
    if (Object* o = Resolve(id)) o->constructing_ = false;
  // Every object of the batch wakes before any of them starts.
  for (Id id : batch) {
    // An object that is inactive now is passed over; ActivateTree wakes its components when it is
    // switched on. The awoken_ check below skips components an earlier Awake in this batch has
    // already woken by activating their object.
    Object* o = Resolve(id);
    if (!o || !o->activeInHierarchy()) continue;
    std::vector<Id> comps;
    for (auto& c : o->components_) comps.push_back(c->id_);
    for (Id cid : comps)
      if (Component* c = ResolveComponent(cid); c && !c->awoken_ && o->activeInHierarchy())
        WakeComponent(*c);
  }
}

void Runtime::Destroy(ObjectRef ref, double delaySeconds) {
  Object* o = ref.get();
  if (!o) return;
  // -1 marks a destroy for the end of this frame, which a zero or negative delay also gives. A
  // delay of 2 requested at game time 10 falls due at 12, and later in real time if the game is
  // paused or slowed.
  double at = delaySeconds > 0 ? time_.time + delaySeconds : -1;
  pendingDestroys_.push_back({o->id_, at});
}

void Runtime::Destroy(Component* c) {
  if (!c || c->destroyRequested_) return;
  // The flag hides the component from type searches at once and drops repeated requests. An object
  // destroy sets no flag when requested, so the object can still be found until ProcessDestroys
  // reaches it.
  c->destroyRequested_ = true;
  pendingComponentDestroys_.push_back(c);
}

void Runtime::DestroyImmediate(Object& o) {
  DestroyTree(o, !o.dormant_);
}

void Runtime::ProcessDestroys() {
  // Callbacks may ask for more destroys; keep going until the frame's list is empty.
  for (int round = 0; round < 64; ++round) {
    bool any = false;
    std::vector<Component*> comps;
    comps.swap(pendingComponentDestroys_);
    for (Component* c : comps) {
      // The pointer is only trusted while its slot still holds it.
      if (ResolveComponent(c->id_) != c) continue;
      any = true;
      Object& o = *c->owner_;
      if (c->awoken_ && c->enabled_ && o.activeInHierarchy())
        SafeCall("OnDisable", c, [c] { c->OnDisable(); });
      if (c->awoken_) SafeCall("OnDestroy", c, [c] { c->OnDestroy(); });
      scheduler_.StopRoutinesOf(c->id_);
      scheduler_.CancelTimersOf(c->id_);
      // The id is removed before the list frees the component, so handles to it already read dead
      // while its destructor runs.
      components_.Remove(c->id_);
      if (!o.dormant_) kinds_.Remove(*c);
      auto& list = o.components_;
      list.erase(std::remove_if(list.begin(), list.end(),
                                [c](const std::unique_ptr<Component>& p) { return p.get() == c; }),
                 list.end());
    }
    std::vector<PendingDestroy> keep, due;
    for (auto& p : pendingDestroys_)
      (p.at < 0 || p.at <= time_.time + kTimeEpsilon ? due : keep).push_back(p);
    // The list is replaced before the callbacks run, so destroys they request are appended to it
    // and picked up in the next round.
    pendingDestroys_.swap(keep);
    for (auto& p : due) {
      Object* o = Resolve(p.object);
      // Covers an object queued twice, or one that went with its parent earlier in this loop.
      if (!o || o->destroyRequested_) continue;
      any = true;
      DestroyTree(*o, !o->dormant_);
    }
    if (!any) break;
  }
}

// Runs in passes over the whole tree: mark, OnDisable, OnDestroy, stop scheduled work, unlink,
// free. While callbacks run, the tree's objects still exist, so one component can look at another.
void Runtime::DestroyTree(Object& root, bool callbacks) {
  std::vector<Object*> tree;
  std::vector<Object*> stack{&root};
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    // An object already marked belongs to a teardown in progress; skipping it keeps it from being
    // called back or freed twice.
    if (o->destroyRequested_) continue;
    o->destroyRequested_ = true;
    tree.push_back(o);
    for (auto it = o->transform_.children_.rbegin(); it != o->transform_.children_.rend(); ++it)
      if (Object* ch = it->get()) stack.push_back(ch);
  }
  if (callbacks) {
    // Activity is recorded before the first callback, so one that changes it cannot alter which
    // objects get OnDisable.
    std::vector<bool> wasActive;
    for (Object* o : tree) wasActive.push_back(o->activeInHierarchy());
    for (size_t i = 0; i < tree.size(); ++i) {
      if (!wasActive[i]) continue;
      for (size_t k = 0; k < tree[i]->components_.size(); ++k) {
        Component* c = tree[i]->components_[k].get();
        if (c->awoken_ && c->enabled_) SafeCall("OnDisable", c, [c] { c->OnDisable(); });
      }
    }
    for (Object* o : tree)
      for (size_t k = 0; k < o->components_.size(); ++k) {
        Component* c = o->components_[k].get();
        if (c->awoken_) SafeCall("OnDestroy", c, [c] { c->OnDestroy(); });
      }
  }
  // Done after the callbacks, because OnDisable or OnDestroy may themselves have started routines
  // or delayed calls.
  for (Object* o : tree)
    for (auto& c : o->components_) {
      scheduler_.StopRoutinesOf(c->id_);
      scheduler_.CancelTimersOf(c->id_);
    }
  // Only the root needs unlinking, as the other parents in the tree die with it.
  if (Transform* p = root.transform_.parent()) {
    auto& ch = p->children_;
    ObjectRef me = root.ref();
    ch.erase(std::remove(ch.begin(), ch.end(), me), ch.end());
  }
  // Free children first so no destructor sees a parent that is already gone.
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) FreeObject(**it);
}

void Runtime::FreeObject(Object& o) {
  for (auto& c : o.components_) {
    components_.Remove(c->id_);
    if (!o.dormant_) kinds_.Remove(*c);
  }
  // Handles read dead from here on, destructors included.
  std::unique_ptr<Object> dying = objects_.Remove(o.id_);
  dying.reset();
}

// A list is swept only when it has more than 64 entries and over half are dead, which keeps the
// cost small per removal: 130 ids with 60 live objects are swept, 100 ids are not. It runs at the
// end of Frame, when no phase loop is holding an index into these lists.
void Runtime::CompactLists() {
  auto deadObj = [this](Id id) { return Resolve(id) == nullptr; };
  auto deadComp = [this](Id id) { return ResolveComponent(id) == nullptr; };
  if (order_.size() > 64 && order_.size() > objects_.size() * 2)
    order_.erase(std::remove_if(order_.begin(), order_.end(), deadObj), order_.end());
  // The phase lists lose components as the full list does: they are swept with it.
  if (componentOrder_.size() > 64 && componentOrder_.size() > components_.size() * 2) {
    componentOrder_.erase(std::remove_if(componentOrder_.begin(), componentOrder_.end(), deadComp),
                          componentOrder_.end());
    for (std::vector<Id>& ids : phaseOrder_)
      ids.erase(std::remove_if(ids.begin(), ids.end(), deadComp), ids.end());
  }
}

// Copies one object, then its children recursively, recording which clone belongs to each source
// slot. It must run inside a construction batch, or the clones would wake before InstantiateInto
// has remapped their handles.
void Runtime::CloneTree(const Object& src, Transform* parent,
                        std::unordered_map<uint32_t, Id>& objMap,
                        std::unordered_map<uint32_t, Id>& compMap, std::vector<Object*>& made,
                        bool dormant, Id scene) {
  Object& o = CreateObject(src.name_, dormant ? prototypeScene_ : scene);
  made.push_back(&o);
  objMap[src.id_.index] = o.id_;
  o.tag_ = src.tag_;
  o.layer_ = src.layer_;
  o.activeSelf_ = src.activeSelf_;
  o.transform_.localPosition_ = src.transform_.localPosition_;
  o.transform_.localRotation_ = src.transform_.localRotation_;
  o.transform_.localScale_ = src.transform_.localScale_;
  if (parent) {
    // The local pose is copied unchanged, so the clone's world pose follows from its new parent.
    o.transform_.parent_ = parent->object().ref();
    parent->children_.push_back(o.ref());
  }
  for (auto& c : src.components_) {
    if (c->destroyRequested_) continue;
    if (!c->type_->clone) {
      LogError(Format("{0} cannot be cloned (no copy constructor); left out of {1}", c->type_->name,
                      src.Path()));
      continue;
    }
    std::unique_ptr<Component> copy = c->type_->clone(*c);
    // Set before AddComponent, since RegisterComponent reads the type's phase bits.
    copy->type_ = c->type_;
    Component* raw = o.AddComponent(std::move(copy));
    compMap[c->id_.index] = raw->id_;
  }
  for (auto& child : src.transform_.children_)
    if (Object* ch = child.get())
      CloneTree(*ch, &o.transform_, objMap, compMap, made, dormant, scene);
}

namespace {
// Points handles that named something inside the source tree at the matching clone.
class RemapVisitor : public RefVisitor {
 public:
  RemapVisitor(const Runtime& rt, const std::unordered_map<uint32_t, Id>& objects,
               const std::unordered_map<uint32_t, Id>& comps,
               const std::unordered_set<uint32_t>& src,
               const std::unordered_set<uint32_t>& srcComps)
      : rt_(rt), objects_(objects), comps_(comps), src_(src), srcComps_(srcComps) {}
  using RefVisitor::Visit;
  void Visit(const char*, ObjectRef& r) override {
    // The maps are keyed by slot index alone. Resolving the full id rejects a stale handle whose
    // slot has since been reused by a source object; handles to things outside the tree are left
    // as they are.
    if (!src_.count(r.id().index) || !rt_.Resolve(r.id())) return;
    auto it = objects_.find(r.id().index);
    if (it != objects_.end()) r = ObjectRef(it->second);
  }
  void Visit(const char*, ComponentRefField f) override {
    Id id = f.ref->id();
    if (!srcComps_.count(id.index) || !rt_.ResolveComponent(id)) return;
    auto it = comps_.find(id.index);
    if (it != comps_.end()) f.ref->SetId(it->second);
  }

 private:
  // The maps and sets are borrowed from InstantiateInto, so the visitor must not outlive that
  // call.
  const Runtime& rt_;
  const std::unordered_map<uint32_t, Id>& objects_;
  const std::unordered_map<uint32_t, Id>& comps_;
  const std::unordered_set<uint32_t>& src_;
  const std::unordered_set<uint32_t>& srcComps_;
};
}  // namespace

Object& Runtime::Instantiate(const Object& source, Transform* parent) {
  // A parent decides the scene, so cloning under a template gives another dormant template.
  return InstantiateInto(source, parent ? parent->object().scene() : activeScene_, parent);
}

Object& Runtime::InstantiateInto(const Object& source, Id scene, Transform* parent) {
  bool dormant = scene == prototypeScene_;
  BeginConstruction();
  std::unordered_map<uint32_t, Id> objMap, compMap;
  std::vector<Object*> made;
  CloneTree(source, parent, objMap, compMap, made, dormant, scene);
  // Only handles that named a live member of the source tree move to the clone.
  std::unordered_set<uint32_t> srcObjects, srcComps;
  for (auto& [from, to] : objMap) srcObjects.insert(from);
  for (auto& [from, to] : compMap) srcComps.insert(from);
  RemapVisitor remap(*this, objMap, compMap, srcObjects, srcComps);
  // Remapping waits until the whole tree is cloned, because a handle may point at an object that
  // comes later in it, and it ends before EndConstruction, so Awake sees handles to the clones.
  for (Object* o : made)
    for (auto& c : o->components_) c->Reflect(remap);
  Object& root = *made.front();
  EndConstruction();
  return root;
}

Object& Runtime::Instantiate(const Object& source, Vec3 position, float rotationDeg,
                             Transform* parent) {
  // Place before waking, so Awake sees the final pose.
  BeginConstruction();
  // The depth is 2 inside this call, so its own EndConstruction only lowers it to 1 and nothing
  // wakes before the pose is set.
  Object& root = Instantiate(source, parent);
  root.transform().SetPosition(position);
  root.transform().SetRotation(rotationDeg);
  EndConstruction();
  return root;
}

void Runtime::SetSceneOfTree(Object& o, Id scene) {
  o.scene_ = scene;
  for (auto& c : o.transform_.children_)
    if (Object* ch = c.get()) SetSceneOfTree(*ch, scene);
}

void Runtime::DontDestroyOnLoad(Object& object) {
  // The whole tree moves, starting at its topmost ancestor, because a scene change destroys by
  // root and would otherwise take this object along with its parent.
  Object* root = &object;
  while (Object* p = root->transform_.parent_.get()) root = p;
  SetSceneOfTree(*root, persistentScene_);
}

// ---- finding ----

bool Runtime::InScope(const Object& o, Id scene) const {
  if (o.dormant_ || o.destroyRequested_) return false;
  if (!scene.IsNull()) return o.scene_ == scene;
  // A scene still being loaded is neither of these two, so its objects are found only when its id
  // is passed.
  return o.scene_ == activeScene_ || o.scene_ == persistentScene_;
}

bool Runtime::Searchable(const Component& c, bool includeInactive, Id scene) const {
  const Object& o = *c.owner_;
  return !c.destroyRequested_ && InScope(o, scene) && (includeInactive || o.activeInHierarchy());
}

Object* Runtime::Find(std::string_view nameOrPath, Id scene) const {
  bool path = nameOrPath.find('/') != std::string_view::npos;
  if (path) {
    std::string_view p = nameOrPath.front() == '/' ? nameOrPath.substr(1) : nameOrPath;
    // Without a scene the active one is tried first, then the persistent one. With a scene given,
    // the second entry is null and skipped.
    for (Id s : {scene.IsNull() ? activeScene_ : scene, scene.IsNull() ? persistentScene_ : Id{}}) {
      if (s.IsNull()) continue;
      if (Object* o = FindByPath(p, s); o && o->activeInHierarchy()) return o;
    }
    return nullptr;
  }
  for (Id id : order_) {
    Object* o = Resolve(id);
    if (o && InScope(*o, scene) && o->name_ == nameOrPath && o->activeInHierarchy()) return o;
  }
  return nullptr;
}

Object* Runtime::FindWithTag(std::string_view tag, Id scene) const {
  for (Id id : order_) {
    Object* o = Resolve(id);
    if (o && InScope(*o, scene) && o->tag_ == tag && o->activeInHierarchy()) return o;
  }
  return nullptr;
}

std::vector<Object*> Runtime::FindObjectsWithTag(std::string_view tag, Id scene) const {
  std::vector<Object*> out;
  for (Id id : order_) {
    Object* o = Resolve(id);
    if (o && InScope(*o, scene) && o->tag_ == tag && o->activeInHierarchy()) out.push_back(o);
  }
  return out;
}

std::vector<Object*> Runtime::RootObjects(Id scene) const {
  std::vector<Object*> out;
  for (Id id : order_) {
    Object* o = Resolve(id);
    if (o && o->scene_ == scene && !o->transform_.parent_.get() && !o->destroyRequested_)
      out.push_back(o);
  }
  return out;
}

Object* Runtime::FindByPath(std::string_view path, Id scene) const {
  // For "A/B/C" the head is "A" and the transform search gets "B/C". Roots may share a name, so
  // one that lacks the rest of the path does not end the search.
  size_t slash = path.find('/');
  std::string_view head = path.substr(0, slash);
  for (Object* root : RootObjects(scene)) {
    if (root->name_ != head) continue;
    if (slash == std::string_view::npos) return root;
    if (Transform* t = root->transform_.Find(path.substr(slash + 1))) return &t->object();
  }
  return nullptr;
}

// ---- scenes ----

Id Runtime::CreateScene(std::string name) {
  Id id = scenes_.Insert({std::move(name), true});
  if (activeScene_.IsNull() && !persistentScene_.IsNull() && !prototypeScene_.IsNull())
    activeScene_ = id;
  return id;
}

const std::string& Runtime::SceneName(Id scene) const {
  static const std::string none;
  const SceneRecord* r = scenes_.Get(scene);
  return r ? r->name : none;
}

bool Runtime::SceneLoaded(Id scene) const {
  const SceneRecord* r = scenes_.Get(scene);
  return r && r->loaded;
}

void Runtime::LoadScene(std::string name) {
  // A later request in the same frame replaces an earlier one.
  pendingScene_ = std::move(name);
}

std::string Runtime::LoadSceneNow(std::string_view name) {
  return DoSceneLoad(name);
}

std::optional<SceneLoadFailure> Runtime::TakeSceneLoadFailure() {
  std::optional<SceneLoadFailure> failure = std::move(failedLoad_);
  // A moved-from optional still counts as holding a value, so it needs the reset for the failure
  // to be reported once. The running count of failures is left alone.
  failedLoad_.reset();
  return failure;
}

std::string Runtime::DoSceneLoad(std::string_view name) {
  if (!sceneLoader_) {
    std::string err = Format("cannot load scene \"{0}\": no scene loader", name);
    LogError(err);
    return err;
  }
  // The new scene is built beside the current one, which stays untouched until the loader has
  // succeeded.
  Id staging = scenes_.Insert({std::string(name), false});

  BeginConstruction();
  std::string err = sceneLoader_(name, staging);
  if (!err.empty()) {
    // Nothing of a broken scene survives; the current scene plays on.
    for (Object* root : RootObjects(staging)) DestroyTree(*root, false);
    // These objects were just destroyed without having woken, so their ids are dropped and the
    // depth is lowered by hand instead of through EndConstruction.
    constructed_.clear();
    --constructionDepth_;
    scenes_.Remove(staging);
    LogError(Format("scene \"{0}\" not loaded: {1}", name, err));
    failedLoad_ = SceneLoadFailure{std::string(name), err, ++failedLoads_};
    return err;
  }

  Id old = activeScene_;
  // Systems hear of the unload while the old scene's objects still exist. Objects in the
  // persistent scene are not among its roots and live on.
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnSceneUnloading(old);
  for (Object* root : RootObjects(old)) DestroyTree(*root, true);
  if (scenes_.Contains(old)) scenes_.Remove(old);
  scenes_.Get(staging)->loaded = true;
  activeScene_ = staging;
  // Systems are told before EndConstruction, so they have handled the new scene by the time its
  // first Awake runs.
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->OnSceneLoaded(staging);
  Log(Format("Loaded scene \"{0}\"", name));
  EndConstruction();
  return {};
}

}  // namespace ink

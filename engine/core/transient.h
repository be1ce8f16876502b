#pragma once
// Run-time state that a copy must not share: a cloned component starts with a fresh T
// (a body id, a voice, a cache), so its class can keep the default copy constructor.
namespace ink {

template <class T>
struct Transient {
  T value{};
  Transient() = default;
  Transient(const Transient&) : value{} {}
  Transient& operator=(const Transient&) {
    value = T{};
    return *this;
  }
  T* operator->() { return &value; }
  const T* operator->() const { return &value; }
  T& operator*() { return value; }
  const T& operator*() const { return value; }
};

}  // namespace ink

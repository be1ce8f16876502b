/*
 * Type-checked access to parsed JSON values: a getter takes a value with its path, and either
 * returns the converted value or throws a Failure through Fail. The caller makes one Reader for a
 * file, extends the path as it goes down into the document, and catches Failure at the top to turn
 * it into a message.
 */
#pragma once
// Strict reading of the animation files: every failure names the file and the JSON path.
// Internal to engine/anim.
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace ink::anim_json {

// Not derived from std::exception, so only a handler that names this type, or a catch-all, stops
// it.
struct Failure {
  std::string text;
};

class Reader {
 public:
  explicit Reader(std::string_view file) : file_(file) {}

  // Being noreturn, it lets the checks below go on without an else branch. The root's empty path
  // prints as "/", so a wrong root gives "animations/idle.json: /: expected an object".
  [[noreturn]] void Fail(const std::string& path, std::string_view what) const {
    throw Failure{file_ + ": " + (path.empty() ? std::string("/") : path) + ": " +
                  std::string(what)};
  }

  const nlohmann::json& Object(const nlohmann::json& j, const std::string& path) const {
    if (!j.is_object()) Fail(path, "expected an object");
    return j;
  }
  const nlohmann::json& List(const nlohmann::json& j, const std::string& path) const {
    if (!j.is_array()) Fail(path, "expected a list");
    return j;
  }
  float Number(const nlohmann::json& j, const std::string& path) const {
    if (!j.is_number()) Fail(path, "expected a number");
    double v = j.get<double>();
    // Only NaN differs from itself. The limit lies just under the largest float, about 3.4e38, so
    // the cast below cannot overflow to infinity.
    if (!(v == v) || v > 3.0e38 || v < -3.0e38) Fail(path, "expected a finite number");
    return float(v);
  }
  int Integer(const nlohmann::json& j, const std::string& path) const {
    // A value written as 2.0 is refused too, because the JSON library stores it as a
    // floating-point number.
    if (!j.is_number_integer()) Fail(path, "expected a whole number");
    int64_t v = j.get<int64_t>();
    if (v < INT32_MIN || v > INT32_MAX) Fail(path, "number out of range");
    return int(v);
  }
  bool Bool(const nlohmann::json& j, const std::string& path) const {
    if (!j.is_boolean()) Fail(path, "expected true or false");
    return j.get<bool>();
  }
  std::string Text(const nlohmann::json& j, const std::string& path) const {
    if (!j.is_string()) Fail(path, "expected text");
    return j.get<std::string>();
  }
  // A key every object of this kind must have.
  const nlohmann::json& Required(const nlohmann::json& obj, const char* key,
                                 const std::string& path) const {
    // The result refers into obj, so obj must outlive it.
    auto it = obj.find(key);
    if (it == obj.end()) Fail(path + "/" + key, "missing");
    return *it;
  }
  // Fails on the first key that is neither allowed nor a '$' comment.
  void OnlyKeys(const nlohmann::json& obj, const std::string& path,
                std::initializer_list<std::string_view> allowed) const {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
      const std::string& k = it.key();
      if (!k.empty() && k[0] == '$') continue;
      bool ok = false;
      for (std::string_view a : allowed) ok = ok || a == k;
      if (!ok) Fail(path + "/" + k, "unknown field \"" + k + "\"");
    }
  }

 private:
  std::string file_;
};

}  // namespace ink::anim_json

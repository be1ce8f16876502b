#pragma once
// INK_CHECK(condition, "why"): a rule that only our own bug can break (an index out of range, a
// handle used after its end, a call from the wrong place). Errors that come from data or from
// outside are values or log lines instead, never checks.
//
// A failed check writes "Check failed: <condition>: <why> (file:line)" to stderr and to the log
// file, then aborts. Checks are cheap and stay in every build, the shipped one included; a
// build configured with -DINKFALL_CHECKS=OFF compiles them out (the condition is not run).
// Any thread may check.

#ifndef INKFALL_CHECKS
#define INKFALL_CHECKS 1
#endif

namespace ink::detail {
[[noreturn]] void CheckFailed(const char* condition, const char* why, const char* file, int line);
}  // namespace ink::detail

// The message is optional and must be a string literal.
#if INKFALL_CHECKS
#define INK_CHECK(condition, ...) \
  (static_cast<bool>(condition)   \
       ? void(0)                  \
       : ::ink::detail::CheckFailed(#condition, "" __VA_ARGS__, __FILE__, __LINE__))
#else
#define INK_CHECK(condition, ...) void(sizeof(static_cast<bool>(condition)))
#endif

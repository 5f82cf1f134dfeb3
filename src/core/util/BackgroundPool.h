#pragma once
// The threads of the background readers (RunInBackground), apart from Qt's global pool.
// A read that blocks (a hung network folder) holds its thread for as long as it blocks;
// so that such reads never hold back every later one, each job that has run longer than
// BackgroundStuckAfter adds a thread to the pool, up to BackgroundMaxThreads, and the
// pool shrinks back once they end.

#include <chrono>
#include <functional>

namespace qv {

inline constexpr int BackgroundBaseThreads = 4;
inline constexpr int BackgroundMaxThreads = 32;
inline constexpr std::chrono::milliseconds BackgroundStuckAfter{2000};

// Runs job on the pool. From any thread.
void StartInBackground(std::function<void()> job);
// The pool's present thread bound (for the tests).
int BackgroundPoolThreads();

}  // namespace qv

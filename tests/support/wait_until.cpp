/*
 * Polls a condition every 5 ms on the calling thread, until it holds or 30 seconds pass.
 */
#include "support/wait_until.h"

#include <chrono>
#include <thread>

namespace lumivex::test {

bool WaitUntil(const std::function<bool()>& condition) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace lumivex::test

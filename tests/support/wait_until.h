// Waiting in a test for something another thread or process does.
#pragma once

#include <functional>

namespace lumivex::test {

// True once `condition` holds; false when it still does not after 30 s. The
// bound guards against a hang; it is no measure of speed.
bool WaitUntil(const std::function<bool()>& condition);

}  // namespace lumivex::test

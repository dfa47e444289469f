/*
 * Sets environment variables for a scope with setenv and unsetenv and restores them afterwards.
 */
#include "support/scoped_env.h"

#include <cstdlib>
#include <utility>

namespace lumivex::test {
namespace {

void SetOrUnset(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

}  // namespace

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
  // If the variable is unset, previous_ stays empty, so the destructor unsets it again.
  if (const char* current = std::getenv(name_.c_str())) previous_ = current;
  SetOrUnset(name_, value);
}

ScopedEnv::~ScopedEnv() { SetOrUnset(name_, previous_); }

// dir_ is declared before env_, so the folder exists before the variable points at it and is
// removed only after the variable is restored.
ScopedHome::ScopedHome() : env_("LUMIVEX_HOME", dir_.path()) {}

}  // namespace lumivex::test

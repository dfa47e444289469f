// Environment variables set for the length of a scope, and a private program
// folder (LUMIVEX_HOME) for tests that run the engine.
#pragma once

#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace lumivex::test {

// Sets (or, with nullopt, unsets) one variable and puts back the earlier state
// at the end of the scope.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

// LUMIVEX_HOME pointed at a fresh temporary folder for the scope, so that the
// counter and list files never land in a real folder.
class ScopedHome {
 public:
  ScopedHome();
  const std::string& path() const { return dir_.path(); }
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
  ScopedEnv env_;
};

}  // namespace lumivex::test

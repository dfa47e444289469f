// Bytes as a saved page and stylesheet: link rewriting from the recorded spans.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "checks/rewrite_check.h"
#include "stop_on_fault.h"

namespace {

// One folder for the whole fuzzing process, removed when it exits normally
// (a crash leaves it, beside the crashing input, for a look).
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "rewrite_fuzz.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumivex::fuzz;
  static const ScratchFolder folder;
  StopOnFault(CheckRewrite(AsBytes(data, size), folder.path()));
  return 0;
}

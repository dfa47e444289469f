// Every seed input of the fuzz targets, and every crash case kept from a
// fuzzing run, fed to the check its target makes.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "checks/body_decoding_check.h"
#include "checks/charset_check.h"
#include "checks/module_lexer_check.h"
#include "checks/names_check.h"
#include "checks/page_scan_check.h"
#include "checks/rewrite_check.h"
#include "support/scoped_env.h"

namespace lumivex::fuzz {
namespace {

namespace fs = std::filesystem;

using Check = std::function<Fault(std::string_view input)>;

// The files of fuzz/<folder>/<target>/, in name order; none when it is missing.
std::vector<fs::path> InputsOf(const char* folder, const std::string& target) {
  // The folder is fuzz/<folder>/<target> under LUMIVEX_FUZZ_DIR. Subfolders are skipped, and
  // sorting gives the same replay order on every system.
  const fs::path dir = fs::path(LUMIVEX_FUZZ_DIR) / folder / target;
  std::vector<fs::path> files;
  if (!fs::is_directory(dir)) return files;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

void ReplayAll(const std::string& target, const Check& check) {
  const std::vector<fs::path> seeds = InputsOf("corpus", target);
  // A missing seed corpus fails the test, but EXPECT still lets the regressions run. A missing
  // regressions folder is allowed and adds nothing.
  EXPECT_FALSE(seeds.empty()) << "no seed corpus for " << target;
  std::vector<fs::path> inputs = seeds;
  for (fs::path& kept : InputsOf("regressions", target)) inputs.push_back(std::move(kept));
  for (const fs::path& input : inputs) {
    SCOPED_TRACE(input.string());
    const std::string bytes = test::ReadFileContents(input.string());
    const Fault fault = check(bytes);
    // googletest builds the message only when the expectation fails, so *fault is read only when
    // the check returned a fault.
    EXPECT_FALSE(fault.has_value()) << *fault;
  }
}

TEST(FuzzCorpus, PageScanKeepsItsRules) { ReplayAll("page_scan_fuzz", CheckPageScan); }

TEST(FuzzCorpus, NamesKeepTheirRules) { ReplayAll("names_fuzz", CheckNames); }

TEST(FuzzCorpus, ModuleLexerKeepsItsRules) { ReplayAll("module_lexer_fuzz", CheckModuleScan); }

TEST(FuzzCorpus, BodyDecodingKeepsItsRules) { ReplayAll("body_decoding_fuzz", CheckBodyDecoding); }

TEST(FuzzCorpus, CharsetConversionKeepsItsRules) { ReplayAll("charset_fuzz", CheckCharsetConversion); }

TEST(FuzzCorpus, RewritingKeepsEveryByteOutsideRecordedSpans) {
  // The rewrite check needs a home folder. It lives for the whole replay and is captured by
  // reference in the lambda.
  test::ScopedHome home;
  ReplayAll("rewrite_fuzz", [&](std::string_view input) { return CheckRewrite(input, home.path()); });
}

}  // namespace
}  // namespace lumivex::fuzz

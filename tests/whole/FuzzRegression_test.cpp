// Replays the inputs the fuzzers once failed on (fuzz/regressions/<target>/, one file each)
// through the same checks the fuzz targets run, so the ordinary test run keeps them fixed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "support/FuzzEntries.h"

namespace vantrix::fuzzing {
namespace {

namespace fs = std::filesystem;

struct Target {
  const char* folder;
  std::string (*entry)(const std::uint8_t*, std::size_t);
};

void PrintTo(const Target& target, std::ostream* os) { *os << target.folder; }

// VANTRIX_FUZZ_REGRESSIONS: fuzz/regressions/ of the source tree, given by the build.
fs::path regressionFolder(const char* target) { return fs::path(VANTRIX_FUZZ_REGRESSIONS) / target; }

std::vector<std::uint8_t> readBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<fs::path> savedInputs(const char* target) {
  const fs::path folder = regressionFolder(target);
  std::vector<fs::path> files;
  if (fs::is_directory(folder))
    for (const auto& e : fs::directory_iterator(folder))
      if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

const std::vector<Target>& allTargets() {
  static const std::vector<Target> all = {
      {"whole-run", wholeRun}, {"dialog", dialog}, {"field-format", fieldFormat}};
  return all;
}

// Only the targets that have saved inputs get a case: a target whose fuzzer never failed has
// nothing to replay.
std::vector<Target> targetsWithSavedInputs() {
  std::vector<Target> with;
  for (const Target& target : allTargets())
    if (!savedInputs(target.folder).empty()) with.push_back(target);
  return with;
}

// The cases above come from the folder: a wrong path, or a saved input in a folder that no target
// reads, would otherwise replay nothing and pass.
TEST(FuzzRegressionFolder, EverySavedInputIsReplayed) {
  const fs::path root(VANTRIX_FUZZ_REGRESSIONS);
  ASSERT_TRUE(fs::is_directory(root)) << root;
  std::size_t replayed = 0;
  for (const auto& e : fs::directory_iterator(root)) {
    if (!e.is_directory()) continue;  // the folder's README
    const std::string name = e.path().filename().string();
    const bool known = std::any_of(allTargets().begin(), allTargets().end(),
                                   [&](const Target& t) { return name == t.folder; });
    EXPECT_TRUE(known) << "no fuzz target reads " << e.path();
    if (known) replayed += savedInputs(name.c_str()).size();
  }
  EXPECT_GT(replayed, 0u) << "no saved input under " << root;
}

class FuzzRegression : public ::testing::TestWithParam<Target> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FuzzRegression);

TEST_P(FuzzRegression, SavedInputsPassEveryCheck) {
  const std::vector<fs::path> files = savedInputs(GetParam().folder);
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    const std::vector<std::uint8_t> input = readBytes(file);
    EXPECT_EQ(GetParam().entry(input.data(), input.size()), "") << file.filename();
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzRegression, ::testing::ValuesIn(targetsWithSavedInputs()),
                         [](const ::testing::TestParamInfo<Target>& test) {
                           std::string name = test.param.folder;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace vantrix::fuzzing

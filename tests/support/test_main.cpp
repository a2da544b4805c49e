// The test programs' entry: every test runs in a fresh temporary working directory, with
// SDL's dummy drivers, the fake clock off and no allocation failure armed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/engine_alloc.h"
#include "core/engine_clock.h"
#include "core/local_time.h"

namespace {

class WorkingDirectoryPerTest : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    home_ = std::filesystem::current_path();
    char pattern[] = "/tmp/tirnel-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) std::abort();
    dir_ = made;
    std::filesystem::current_path(dir_);
  }

  void OnTestEnd(const ::testing::TestInfo&) override {
    failAllocation(0);
    useRealClock();
    setLocalTimeSource(nullptr);
    std::error_code ignored;
    std::filesystem::current_path(home_, ignored);
    std::filesystem::remove_all(dir_, ignored);
  }

 private:
  std::filesystem::path home_;
  std::filesystem::path dir_;
};

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new WorkingDirectoryPerTest);
  return RUN_ALL_TESTS();
}

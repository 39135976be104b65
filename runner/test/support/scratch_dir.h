// A fresh directory for the files of one test, removed at its end, and a whole-file read.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>

#include "base/temp_dir.h"

namespace runner_test {

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A test fixture owning a scratch directory of its own.
class ScratchDirTest : public testing::Test {
 protected:
  void SetUp() override {
    auto made = base::make_temp_dir("runner_scratch_");
    ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(made));
    dir_ = std::get<std::filesystem::path>(made);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  // The path of `name` inside the directory.
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

}  // namespace runner_test

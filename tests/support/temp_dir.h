#pragma once
// A fresh directory under the system's temporary directory, removed with everything in it when
// the object goes.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace valkor::test {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "valkor-test-XXXXXX").string();
    if (char* p = mkdtemp(pattern.data())) path_ = p;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace valkor::test

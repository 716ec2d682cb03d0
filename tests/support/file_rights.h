#pragma once
// Permission bits as a player sees them. A test that runs with the rights to write any file (as
// root does) drops them for the calling thread while this object lives, so that a read-only file
// or directory refuses writes; a test without such rights is unaffected.

namespace valkor::test {

class WithoutFileOverride {
 public:
  WithoutFileOverride();
  ~WithoutFileOverride();
  WithoutFileOverride(const WithoutFileOverride&) = delete;
  WithoutFileOverride& operator=(const WithoutFileOverride&) = delete;

 private:
  bool dropped_ = false;
  unsigned effective_[2] = {};
};

}  // namespace valkor::test

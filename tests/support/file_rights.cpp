/*
 * Clears the calling thread's effective capabilities that bypass file permissions, and restores
 * the saved sets on destruction, which must therefore happen on the same thread.
 */
#include "support/file_rights.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <initializer_list>

namespace valkor::test {

namespace {

bool capabilities(__user_cap_data_struct (&data)[2]) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return syscall(SYS_capget, &header, data) == 0;
}

bool setCapabilities(__user_cap_data_struct (&data)[2]) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

WithoutFileOverride::WithoutFileOverride() {
  __user_cap_data_struct data[2]{};
  if (!capabilities(data)) return;
  effective_[0] = data[0].effective;
  effective_[1] = data[1].effective;
  // Each 32-bit word holds 32 capabilities: number 9 is bit 9 of word 0. Only the effective bits
  // are cleared; the permitted ones stay, which is what lets the destructor raise them again.
  for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER, CAP_LINUX_IMMUTABLE})
    data[cap / 32].effective &= ~(1u << (cap % 32));
  dropped_ = setCapabilities(data);
}

WithoutFileOverride::~WithoutFileOverride() {
  if (!dropped_) return;
  __user_cap_data_struct data[2]{};
  if (!capabilities(data)) return;
  data[0].effective = effective_[0];
  data[1].effective = effective_[1];
  setCapabilities(data);
}

}  // namespace valkor::test

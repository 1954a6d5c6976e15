// SHA-256 over bytes, written out so that it gives the same digests on any
// byte order and needs no other library.
#ifndef TZM_TESTS_SHA256_H
#define TZM_TESTS_SHA256_H

#include <stddef.h>
#include <stdint.h>

#include <array>
#include <string>

namespace tzm_test {

using Digest = std::array<uint8_t, 32>;

class Sha256 {
 public:
  Sha256();
  void Update(const void* data, size_t size);
  Digest Finish();

 private:
  void Block(const uint8_t* p);
  uint32_t state_[8];
  uint8_t buffer_[64];
  size_t buffered_;
  uint64_t length_;  // bytes so far
};

Digest Sha256Of(const void* data, size_t size);
std::string Hex(const uint8_t* bytes, size_t size);

}  // namespace tzm_test

#endif  // TZM_TESTS_SHA256_H

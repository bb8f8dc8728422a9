#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "items/keyvalue_table.h"
#include "test_support.h"

TEST(KeyValueTable, RandomBuffersReadOnlyTheirLength) {
  std::mt19937 rng(11);
  const int n = testsupport::fuzz_iterations(3000);
  for (int i = 0; i < n; ++i) {
    // An exact-size heap buffer, so a read past the end shows under AddressSanitizer.
    const size_t len = rng() % 200;
    std::unique_ptr<char[]> buf(new char[len]);
    for (size_t k = 0; k < len; ++k) buf[k] = "ab =\"\r\n\t 0-9"[rng() % 13];
    KeyValueTable t(buf.get(), len);
    int v = 0;
    t.GetInt("a", v);
  }
}

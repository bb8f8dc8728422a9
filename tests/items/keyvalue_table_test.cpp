/*
 * Checks how a KeyValueTable splits a byte buffer into keys and values, and how Find, GetInt and
 * ParseRect read them. Case tables send literal bytes through table() and compare what entries()
 * copies out, in the table's own order. Failed lookups count as much as good ones: there the
 * caller's variable has to keep the value it held before.
 */
#include <gtest/gtest.h>

#include <random>

#include "items/keyvalue_table.h"
#include "test_support.h"

namespace {
// Data and size are passed, not a C string, so a NUL inside the bytes reaches the parser: "k v",
// NUL, "w" reads as the value v.
KeyValueTable table(const std::string& s) { return KeyValueTable(s.data(), s.size()); }
using Entries = std::vector<std::pair<std::string, std::string>>;
Entries entries(const KeyValueTable& t) {
  Entries e;
  for (const auto& x : t.entries()) e.emplace_back(x.key, x.value);
  return e;
}
}  // namespace

TEST(KeyValueTable, SplitsLinesAndPairs) {
  struct Case {
    std::string bytes;
    Entries expect;
  } cases[] = {
      {"Name = \"Blue note\"\r\nSize=\"1\"\r\n", {{"Name", "Blue note"}, {"Size", "1"}}},
      {"a 1\rb 2\rc 3", {{"a", "1"}, {"b", "2"}, {"c", "3"}}},            // CR only, last line open
      {"a 1\r\n\rb 2\r\n", {{"a", "1"}, {"", ""}, {"b", "2"}}},          // lone CR is an empty line
      {"a 1\nb 2\n", {{"a", "1"}, {"b", "2"}}},                          // LF-only files read the same
      {"BorderMode 0 \r\n", {{"BorderMode", "0 "}}},                      // trailing blank kept
      {"=key v\r", {{"=key", "v"}}},
      {"k=\"open quote\r", {{"k", "open quote"}}},
      {"k  =  \"v\" tail\r", {{"k", "v"}}},
      {"\t key\r", {{"key", ""}}},
      {"k v=\"x\"\r", {{"k", "v=\"x\""}}},
      {std::string("k v\0w\r", 6), {{"k", "v"}}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(entries(table(c.bytes)), c.expect) << c.bytes;
}

TEST(KeyValueTable, FindTakesTheFirstExactKey) {
  const auto t = table("Color 1\r\ncolor 2\r\nColor 3\r\n");
  std::string v = "keep";
  EXPECT_TRUE(t.Find("Color", v));
  EXPECT_EQ(v, "1");
  EXPECT_TRUE(t.Find("color", v));
  EXPECT_EQ(v, "2");
  // Set back to a word that no line holds, so an unchanged v proves that a failed lookup writes
  // nothing.
  v = "keep";
  EXPECT_FALSE(t.Find("COLOR", v));
  EXPECT_EQ(v, "keep");
}

TEST(KeyValueTable, GetIntReadsDecimalPrefixes) {
  struct Case {
    std::string value;
    bool ok;
    int expect;
  } cases[] = {
      {"  -7", true, -7}, {"abc", false, 99}, {"5 6", true, 5},          {"12px", true, 12},
      {"0x10", true, 0},  {"+5", true, 5},    {"2147483647", true, 2147483647}, {"2147483648", false, 99},
      {"-2147483648", true, INT32_MIN},        {"", false, 99},
  };
  for (const auto& c : cases) {
    const auto t = table("v " + c.value + "\r\n");
    // 99 shows whether a refused value was written: 2147483648 is one past the largest int, so it
    // gives false and leaves 99.
    int out = 99;
    EXPECT_EQ(t.GetInt("v", out), c.ok) << c.value;
    EXPECT_EQ(out, c.expect) << c.value;
  }
  int out = 4;
  EXPECT_FALSE(table("x 1").GetInt("missing", out));
  EXPECT_EQ(out, 4);
}

TEST(KeyValueTable, ParseRect) {
  // Left unset because ParseRect fills all four even when the text is bad; one bad number also
  // discards those read before it.
  int32_t l, t, r, b;
  KeyValueTable::ParseRect("1 2\t3\r4 5", l, t, r, b);
  EXPECT_EQ((std::vector<int32_t>{l, t, r, b}), (std::vector<int32_t>{1, 2, 3, 4}));
  KeyValueTable::ParseRect("1 2 3", l, t, r, b);
  EXPECT_EQ((std::vector<int32_t>{l, t, r, b}), (std::vector<int32_t>{0, 0, 0, 0}));
  KeyValueTable::ParseRect("-1 -2 x 4", l, t, r, b);
  EXPECT_EQ(l, 0);
}


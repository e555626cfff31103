/*
 * Tests the compressed container that wraps record data: a 12-byte head of three little-endian
 * words, then the LZHUF stream. As Layout shows, the words are the coded stream's length, the
 * decoded size S, and the CRC-32 of the decoded data. The tests round-trip data of several sizes
 * and check that the first word is not used when decoding. They also check that each damaged
 * container fails with its own error kind and fixed message.
 */
#include "updates/container.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/le_bytes.h"
#include "updates/lzhuf.h"
#include "updates/tests/update_test_util.h"

namespace zlt {
namespace {

using testing::ErrorOf;

// A container of `text` with its size field (offset 4) or CRC field
// (offset 8) replaced.
std::string WithField(std::string container, size_t offset, uint32_t value) {
  // The container is taken by value, so only this copy has its field overwritten; the caller's
  // container is left untouched.
  PutU32(reinterpret_cast<uint8_t*>(container.data()) + offset, value);
  return container;
}

uint32_t Field(const std::string& container, size_t offset) {
  return GetU32(reinterpret_cast<const uint8_t*>(container.data()) + offset);
}

const std::string kText = "Programme text, programme text, programme text.";

TEST(ContainerTest, RoundTrips) {
  // 70000 bytes is more than 65535, so the size word must carry values wider than 16 bits.
  for (const std::string& data : {std::string(), std::string("x"), kText, std::string(70000, 'q')}) {
    EXPECT_EQ(DecompressContainer(CompressContainer(data)), data);
  }
}

TEST(ContainerTest, Layout) {
  const std::string data = "123456789";
  const std::string c = CompressContainer(data);
  const std::string coded = LzhufEncode(data);
  EXPECT_EQ(Field(c, 0), coded.size());
  EXPECT_EQ(Field(c, 4), 9u);
  EXPECT_EQ(Field(c, 8), 0xCBF43926u);  // the standard CRC-32 check value
  EXPECT_EQ(c.substr(12), coded);
}

TEST(ContainerTest, FirstWordIsNotInterpreted) {
  // Even with a wrong coded length in the first word, decoding still yields the text, so S and the
  // stream itself bound the decode.
  EXPECT_EQ(DecompressContainer(WithField(CompressContainer(kText), 0, 0xDEADBEEF)), kText);
}

TEST(ContainerTest, Errors) {
  const std::string good = CompressContainer(kText);
  const uint32_t size = static_cast<uint32_t>(kText.size());
  struct Case {
    const char* name;
    std::string container;
    UpdateError::Kind kind;
  };
  // Under 12 bytes, the head itself is missing. A stream that cannot yield S bytes is a size
  // mismatch. A decode that reaches S but yields different bytes fails its CRC, and the CRC is
  // checked even when S is 0.
  const std::vector<Case> cases = {
      {"empty", "", UpdateError::Kind::kTruncated},
      {"11 bytes", good.substr(0, 11), UpdateError::Kind::kTruncated},
      {"head only, S > 0", good.substr(0, 12), UpdateError::Kind::kSizeMismatch},
      {"S one more", WithField(good, 4, size + 1), UpdateError::Kind::kSizeMismatch},
      {"S of 4 GB", WithField(good, 4, 0xFFFFFFFF), UpdateError::Kind::kSizeMismatch},
      {"stream cut", good.substr(0, good.size() - 3), UpdateError::Kind::kSizeMismatch},
      // Fewer bytes than coded: a whole prefix decodes, then fails its CRC.
      {"S one less", WithField(good, 4, size - 1), UpdateError::Kind::kCrc},
      {"stored CRC wrong", WithField(good, 8, Field(good, 8) ^ 1), UpdateError::Kind::kCrc},
      {"empty data, CRC wrong", WithField(CompressContainer(""), 8, 1), UpdateError::Kind::kCrc},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto error = ErrorOf([&] { DecompressContainer(c.container); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), c.kind);
    if (c.kind == UpdateError::Kind::kSizeMismatch) {
      EXPECT_STREQ(error->what(), "Decompression Error: Size Mismatch !");
    }
    if (c.kind == UpdateError::Kind::kCrc) {
      EXPECT_STREQ(error->what(), "CRC Decompression Error !");
    }
  }
}

}  // namespace
}  // namespace zlt

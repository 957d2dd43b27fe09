#include "tests/support/Fixtures.h"

#include <cstdio>

#include <gtest/gtest.h>

#include "system/ArcFormat.h"
#include "tools/arcpack/ArcWriter.h"

namespace test {

void WriteEmptyArchive() {
    ArcKeys keys;
    std::string error;
    ASSERT_TRUE(ReadArcKeys(keys, error)) << error;
    ASSERT_TRUE(CArcWriter(keys).Write("Datas", error)) << error;
}

void WriteWindowedConfig() {
    std::FILE* file = std::fopen("config.dat", "wb");
    ASSERT_NE(file, nullptr);
    const unsigned char bytes[3] = {0, 0, 1};
    std::fwrite(bytes, 1, sizeof(bytes), file);
    std::fclose(file);
}

} // namespace test

// The sample song as the companion's tests feed it: the chart and the dance set built
// from the repository's sources, and the server's answer 3805 that carries a header.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "note/NoteFile.h"
#include "platform/net/Netvio.h"
#include "system/PasFile.h"
#include "tools/chartmaker/ChartWriter.h"
#include "tools/scenekit/PasWriter.h"

namespace comptest {

// Turns the text sources into binary images in memory on each call, so the tests need no prebuilt
// chart or dance file. Read and parse errors are reported with EXPECT, which marks the test as
// failed but lets the helper carry on and return. PlayAnswer reads no source: it packs a header
// given by the caller into a message.
inline std::string ReadSource(const std::string& relative) {
    std::string text;
    EXPECT_TRUE(chartmaker::ReadTextFile(std::string(ZOR_SOURCE_DIR) + "/" + relative, text))
        << relative;
    return text;
}

inline chartmaker::ChartImage SampleChart() {
    chartmaker::ChartSource source;
    std::string error;
    EXPECT_TRUE(chartmaker::ParseChartSource(ReadSource("sample/music/vktm0001.txt"), source,
                                             error))
        << error;
    return chartmaker::BuildChart(source);
}

inline std::unique_ptr<CPasFile> SampleDance() {
    std::vector<scenekit::PasSource> sources;
    std::string error;
    EXPECT_TRUE(scenekit::ParsePasSource(ReadSource("sample/Dance/vktm0001.txt"), sources, error))
        << error;
    auto dance = std::make_unique<CPasFile>();
    // Only the first set of the source is built; at(0) throws if the parse produced none.
    const std::vector<uint8_t> bytes = scenekit::BuildPasFile(sources.at(0));
    EXPECT_TRUE(dance->LoadFromMemory(bytes.data(), bytes.size()));
    return dance;
}

// Without a header the message ends after the result, and id and cut are ignored.
inline CMsg PlayAnswer(int32_t result, uint32_t id, const NoteHeader* header,
                       std::size_t cut = 0) {
    CMsg msg;
    msg.ID(3805) << result;
    if (header != nullptr) {
        msg << id;
        std::vector<uint8_t> rest(header->bytes, header->bytes + NoteHeader::kSize);
        rest.resize(rest.size() + 8 + 512, 0x5A);
        // Trims the tail: a cut of 1 drops the last of the 520 filler bytes and leaves the header
        // whole. It must not exceed the full size, or the unsigned subtraction wraps.
        rest.resize(rest.size() - cut);
        msg.WriteData(rest.data(), rest.size());
    }
    return msg;
}

} // namespace comptest

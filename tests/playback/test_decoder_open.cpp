// The decoder opens a song with the demuxer its name and first bytes agree on, as the
// scan does, and a file whose name lies is still opened by the full probe: either way it
// decodes the samples the same bytes give under a name that names no container.
#include <gtest/gtest.h>
#include <libavformat/avformat.h>
#include <string.h>

#include <string>
#include <vector>

#include "platform/ContainerSignature.h"
#include "platform/player/Decoder.h"
#include "tests/support/AudioFiles.h"
#include "tests/support/TestEnv.h"

namespace {

std::vector<unsigned char> decodeAll(const std::string& path, int* opened) {
    omxal::Decoder decoder;
    std::vector<unsigned char> out;
    *opened = decoder.open(path.c_str());
    if (*opened != 0) return out;
    std::vector<unsigned char> buf(4096 * size_t(decoder.format().bytesPerFrame()));
    int frames;
    while ((frames = decoder.read(buf.data(), 4096)) > 0)
        out.insert(out.end(), buf.begin(),
                   buf.begin() + long(frames) * decoder.format().bytesPerFrame());
    return out;
}

TEST(DecoderOpen, BySignatureOrByTheFullProbeTheSamplesAreTheSame) {
    struct Case {
        const char* fixture;
        const char* name;
        const char* signedDemuxer;  // null: the full probe decides
    } cases[] = {
        {"flac16.flac", "song.flac", "flac"}, {"mp3v24.mp3", "song.mp3", "mp3"},
        {"pcm.wav", "song.wav", "wav"},       {"mp3v24.mp3", "song.flac", nullptr},
        {"flac16.flac", "song.mp3", nullptr}, {"pcm.wav", "song.ogg", nullptr},
    };
    tavro::test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " as " + c.name);
        const std::string named = dir.path() + "/" + c.name;
        const std::string plain = dir.path() + "/plain.bin";
        ASSERT_TRUE(tavro::test::placeFixture(c.fixture, named));
        ASSERT_TRUE(tavro::test::placeFixture(c.fixture, plain));
        const AVInputFormat* format = tavro::signedFormatOf(named.c_str());
        if (c.signedDemuxer == nullptr)
            EXPECT_EQ(nullptr, format);
        else
            EXPECT_TRUE(format != nullptr && strcmp(format->name, c.signedDemuxer) == 0);
        int namedOpened = -1, plainOpened = -1;
        std::vector<unsigned char> byName = decodeAll(named, &namedOpened);
        std::vector<unsigned char> byProbe = decodeAll(plain, &plainOpened);
        ASSERT_EQ(0, namedOpened);
        ASSERT_EQ(0, plainOpened);
        EXPECT_FALSE(byName.empty());
        EXPECT_TRUE(byName == byProbe);
    }
}

}  // namespace

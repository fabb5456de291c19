#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dap/base64.h"
#include "dap/framing.h"
#include "dap/requests.h"

namespace {

using dap::FrameDecoder;

// Everything the decoder hands out for the input fed in pieces of `piece` bytes.
struct Decoded {
    std::vector<std::string> bodies;
    bool malformed = false;
    std::string error;
};
Decoded DecodeInPieces(const std::string& input, std::size_t piece) {
    FrameDecoder decoder;
    Decoded out;
    std::string body;
    for (std::size_t k = 0; k < input.size() && !out.malformed; k += piece) {
        decoder.Feed(std::string_view(input).substr(k, piece));
        for (;;) {
            const auto result = decoder.Next(body, out.error);
            if (result == FrameDecoder::Result::needMore) break;
            if (result == FrameDecoder::Result::malformed) {
                out.malformed = true;
                break;
            }
            out.bodies.push_back(body);
        }
    }
    return out;
}

TEST(FramingTest, BodiesComeOutWholeHoweverTheBytesArrive) {
    const std::string input = dap::Frame("{\"a\":1}") +
                              "content-length:  3 \r\nContent-Type: x\r\n\r\n[1]" + dap::Frame("") +
                              dap::Frame("{\"é\":2}");
    for (std::size_t piece : {1, 2, 7, 1000}) {
        const Decoded d = DecodeInPieces(input, piece);
        EXPECT_FALSE(d.malformed) << piece << d.error;
        EXPECT_EQ(d.bodies, (std::vector<std::string>{"{\"a\":1}", "[1]", "", "{\"é\":2}"}))
            << piece;
    }
}

TEST(FramingTest, HeadersThatAreNotTheProtocolAreMalformed) {
    struct Case {
        std::string input;
        std::string error;
    };
    for (const Case& c :
         {Case{"Content-Type: x\r\n\r\n{}", "without Content-Length"},
          Case{"Content-Length: -1\r\n\r\n", "not a number"},
          Case{"Content-Length: 1e3\r\n\r\n", "not a number"},
          Case{"Content-Length: 16777217\r\n\r\n", "not a number"},
          Case{"Content-Length 2\r\n\r\n{}", "without \":\""}, Case{"\r\n\r\n", "without \":\""},
          Case{std::string(5000, 'x'), "longer than"}}) {
        const Decoded d = DecodeInPieces(c.input, 3);
        EXPECT_TRUE(d.malformed) << c.input.substr(0, 30);
        EXPECT_NE(d.error.find(c.error), std::string::npos) << d.error;
        EXPECT_TRUE(d.bodies.empty());
    }
    // A body announced but not (yet) there is no error: more may come.
    EXPECT_FALSE(DecodeInPieces("Content-Length: 10\r\n\r\n{}", 100).malformed);
}

TEST(RequestsTest, MessagesAreSortedIntoRequestsIgnoredAndMalformed) {
    using Kind = dap::Decoded::Kind;
    struct Case {
        const char* body;
        Kind kind;
        int64_t seq;
    };
    for (const Case& c : {
             Case{R"({"seq":3,"type":"request","command":"threads"})", Kind::request, 3},
             Case{R"({"seq":4,"type":"request","command":"next","arguments":null})", Kind::request,
                  4},
             Case{R"({"seq":5,"type":"response","command":"runInTerminal","success":true})",
                  Kind::ignored, 5},
             Case{R"({"seq":6,"type":"event","event":"x"})", Kind::ignored, 6},
             Case{R"({"seq":7,"type":"request"})", Kind::malformed, 7},
             Case{R"({"seq":"8","type":"request","command":"threads"})", Kind::malformed, 0},
             Case{R"({"seq":9,"type":"request","command":"next","arguments":[1]})", Kind::malformed,
                  9},
             Case{R"({"seq":10,"command":"next"})", Kind::malformed, 10},
             Case{R"([])", Kind::malformed, 0},
             Case{R"({"seq":1,)", Kind::malformed, 0},
             Case{"", Kind::malformed, 0},
         }) {
        const dap::Decoded d = dap::DecodeMessage(c.body);
        EXPECT_EQ(d.kind, c.kind) << c.body;
        EXPECT_EQ(d.request.seq, c.seq) << c.body;
        EXPECT_EQ(d.kind == Kind::malformed, !d.error.empty()) << c.body;
    }
}

TEST(RequestsTest, ArgumentsOfTheWrongTypeAreRefusedByName) {
    const dap::Json json =
        dap::Json::parse(R"({"s":"x","i":5,"b":true,"a":[1],"o":{},"n":null,"f":1.5})");
    const dap::Arguments a(json);
    EXPECT_EQ(a.String("s"), "x");
    EXPECT_EQ(a.Integer("i"), 5);
    EXPECT_TRUE(a.Boolean("b", false));
    EXPECT_TRUE(a.Boolean("missing", true));
    EXPECT_FALSE(a.OptionalString("n"));  // null counts as absent
    EXPECT_TRUE(a.Array("missing").empty());
    for (const auto& wrong : std::vector<std::function<void()>>{
             [&] { a.String("i"); }, [&] { a.Integer("s"); }, [&] { a.Integer("f"); },
             [&] { a.Boolean("i", false); }, [&] { a.Array("o"); }, [&] { a.Object("a"); },
             [&] { a.String("missing"); }}) {
        EXPECT_THROW(wrong(), dap::BadRequest);
    }
    try {
        a.Integer("s");
    } catch (const dap::BadRequest& e) {
        EXPECT_NE(std::string(e.what()).find("\"s\""), std::string::npos);
    }
}

TEST(Base64Test, RoundTripsEveryLengthAndRefusesWhatIsNotBase64) {
    std::vector<uint8_t> bytes;
    for (int n = 0; n < 70; ++n) {
        const std::string text = dap::EncodeBase64(bytes.data(), bytes.size());
        EXPECT_EQ(text.size() % 4, 0u);
        EXPECT_EQ(dap::DecodeBase64(text), bytes) << n;
        bytes.push_back(static_cast<uint8_t>(n * 37 + 11));
    }
    EXPECT_EQ(dap::EncodeBase64(reinterpret_cast<const uint8_t*>("Z80"), 3), "Wjgw");
    for (const char* bad : {"A", "AB=C", "A===", "AB C", "AB\nC", "=AAA", "AA==AAAA", "AA*A"})
        EXPECT_FALSE(dap::DecodeBase64(bad)) << bad;
}

}  // namespace

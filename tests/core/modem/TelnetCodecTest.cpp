#include <gtest/gtest.h>

#include <string>

#include "modem/TelnetCodec.h"

namespace tarvu {
namespace {

using T = TelnetCodec;

std::string cmd(std::uint8_t verb, std::uint8_t option) {
    return {static_cast<char>(T::Iac), static_cast<char>(verb), static_cast<char>(option)};
}

const std::string ourAsk =
    cmd(T::Do, T::Binary) + cmd(T::Will, T::Binary) + cmd(T::Do, T::SuppressGoAhead) + cmd(T::Will, T::SuppressGoAhead);

struct Decoded {
    std::string data, replies;
};

Decoded decode(T& codec, const std::string& bytes) {
    Decoded d;
    codec.decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), d.data, d.replies);
    return d;
}

std::string encode(T& codec, const std::string& bytes) {
    std::string wire;
    codec.encode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), wire);
    return wire;
}

TEST(TelnetCodec, AsksForBinaryAndSuppressGoAheadAcceptsEchoAndRefusesTheRestAnsweringOnlyChanges) {
    T codec;
    const Decoded first = decode(codec, cmd(T::Will, T::Echo) + cmd(T::Will, T::SuppressGoAhead) + cmd(T::Do, 24) +
                                            cmd(T::Do, T::Binary) + cmd(T::Will, T::Binary) + cmd(T::Do, 31) +
                                            cmd(T::Will, 200) + cmd(T::Do, T::Echo));
    EXPECT_EQ(first.data, "");
    EXPECT_EQ(first.replies, ourAsk + cmd(T::Do, T::Echo) + cmd(T::Wont, 24) + cmd(T::Wont, 31) + cmd(T::Dont, 200) +
                                 cmd(T::Wont, T::Echo));
    EXPECT_EQ(codec.mode(), T::Mode::Telnet);
    EXPECT_TRUE(codec.hostBinary() && codec.ownBinary() && codec.hostEchoes());

    // The host repeating what is agreed gets no answer, so the two sides cannot loop.
    EXPECT_EQ(decode(codec, cmd(T::Will, T::Echo) + cmd(T::Do, T::Binary) + cmd(T::Will, T::SuppressGoAhead)).replies,
              "");
    // Taking an option back is acknowledged once.
    EXPECT_EQ(decode(codec, cmd(T::Wont, T::Echo) + cmd(T::Dont, T::Binary) + cmd(T::Dont, T::Binary)).replies,
              cmd(T::Dont, T::Echo) + cmd(T::Wont, T::Binary));
    EXPECT_FALSE(codec.hostEchoes());
    EXPECT_FALSE(codec.ownBinary());
    // A host refusing what was asked is not answered.
    T refused;
    EXPECT_EQ(decode(refused, cmd(T::Dont, T::Binary) + cmd(T::Wont, T::Binary)).replies, ourAsk);
    EXPECT_FALSE(refused.hostBinary() || refused.ownBinary());
}

TEST(TelnetCodec, DecodesTheSameWhereverTheBytesAreSplit) {
    const std::string ff(1, '\xff');
    // IAC IAC, a subnegotiation holding an escaped IAC, a no-operation, CR NUL before binary and after it.
    const std::string stream = cmd(T::Will, T::Echo) + "ab" + ff + ff + "c" + ff + "\xfa\x18\x01" + ff + ff + ff +
                               "\xf0" + "d\r" + std::string(1, '\0') + "e\r\n" + ff + "\xf1" + "f" +
                               cmd(T::Will, T::Binary) + "g\r" + std::string(1, '\0') + "h" + ff + ff;
    const std::string data = "ab\xff"
                             "cd\re\r\nfg\r" +
                             std::string(1, '\0') + "h\xff";
    T whole;
    const Decoded all = decode(whole, stream);
    EXPECT_EQ(all.data, data);
    EXPECT_EQ(all.replies, ourAsk + cmd(T::Do, T::Echo));
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        T codec;
        const Decoded a = decode(codec, stream.substr(0, cut));
        const Decoded b = decode(codec, stream.substr(cut));
        EXPECT_EQ(a.data + b.data, data) << "cut at " << cut;
        EXPECT_EQ(a.replies + b.replies, all.replies) << "cut at " << cut;
    }
    T bytewise;
    std::string bytes;
    for (char c : stream)
        bytes += decode(bytewise, std::string(1, c)).data;
    EXPECT_EQ(bytes, data);
}

TEST(TelnetCodec, EncodesIacDoubledAndABareCarriageReturnWithNulUntilBinary) {
    T codec;
    decode(codec, cmd(T::Will, T::Echo));
    EXPECT_EQ(encode(codec, "a\xff"
                            "b\rc\r\n\r"),
              std::string("a\xff\xff"
                          "b\r\0c\r\n\r\0",
                          11));
    decode(codec, cmd(T::Do, T::Binary));
    EXPECT_EQ(encode(codec, "\xff\r"), "\xff\xff\r");
}

TEST(TelnetCodec, AHostThatNeverSpeaksTelnetGetsAndGivesRawBytes) {
    T codec;
    // Before the terminal speaks, an IAC not followed by a negotiation is data; one at the end waits for its
    // next byte.
    EXPECT_EQ(decode(codec, "hi\xff\x01\xff").data, "hi\xff\x01");
    EXPECT_EQ(encode(codec, "x\xff\r"), "x\xff\r");
    EXPECT_EQ(codec.mode(), T::Mode::Raw);
    // From now on a would-be negotiation is data too, and nothing is answered.
    const Decoded later = decode(codec, cmd(T::Will, T::Echo).substr(1) + cmd(T::Do, T::Binary));
    EXPECT_EQ(later.data, "\xff" + cmd(T::Will, T::Echo).substr(1) + cmd(T::Do, T::Binary));
    EXPECT_EQ(later.replies, "");
}

} // namespace
} // namespace tarvu

#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

struct Case {
    const char* bytes;
    KeyCode key;
};

// Every key of the program as xterm sends it, and the other spellings of rxvt, the
// Linux console, screen and tmux, and application-cursor mode.
const Case SequenceCases[] = {
    {"\x1bOP", keys::F1},          {"\x1b[11~", keys::F1},         {"\x1b[[A", keys::F1},
    {"\x1bOQ", keys::F2},          {"\x1b[12~", keys::F2},         {"\x1b[[B", keys::F2},
    {"\x1bOR", keys::F3},          {"\x1b[13~", keys::F3},         {"\x1b[[C", keys::F3},
    {"\x1bOS", keys::F4},          {"\x1b[14~", keys::F4},         {"\x1b[[D", keys::F4},
    {"\x1b[15~", keys::F5},        {"\x1b[[E", keys::F5},          {"\x1b[17~", keys::F6},
    {"\x1b[18~", keys::F7},        {"\x1b[19~", keys::F8},         {"\x1b[20~", keys::F9},
    {"\x1b[21~", keys::F10},       {"\x1b[19;5~", keys::CtrlF8},   {"\x1b[19^", keys::CtrlF8},
    {"\x1b[20;5~", keys::CtrlF9},  {"\x1b[20^", keys::CtrlF9},     {"\x1b[A", keys::Up},
    {"\x1bOA", keys::Up},          {"\x1b[B", keys::Down},         {"\x1bOB", keys::Down},
    {"\x1b[C", keys::Right},       {"\x1bOC", keys::Right},        {"\x1b[D", keys::Left},
    {"\x1bOD", keys::Left},        {"\x1b[1;5D", keys::CtrlLeft},  {"\x1bOd", keys::CtrlLeft},
    {"\x1b[5D", keys::CtrlLeft},   {"\x1b[1;5C", keys::CtrlRight}, {"\x1bOc", keys::CtrlRight},
    {"\x1b[5C", keys::CtrlRight},  {"\x1b[H", keys::Home},         {"\x1bOH", keys::Home},
    {"\x1b[1~", keys::Home},       {"\x1b[7~", keys::Home},        {"\x1b[F", keys::End},
    {"\x1bOF", keys::End},         {"\x1b[4~", keys::End},         {"\x1b[8~", keys::End},
    {"\x1b[2~", keys::Ins},        {"\x1b[3~", keys::Del},         {"\x1b[5~", keys::PgUp},
    {"\x1b[6~", keys::PgDn},       {"\x1b[5;5~", keys::CtrlPgUp},  {"\x1b[5^", keys::CtrlPgUp},
    {"\x1b[6;5~", keys::CtrlPgDn}, {"\x1b[6^", keys::CtrlPgDn},
};

TEST(KeyDecoder, EscapeSequencesBecomeExtendedKeys) {
    for (const Case& c : SequenceCases) {
        const std::vector<KeyPress> expected = {{c.key, true}};
        EXPECT_EQ(DecodeKeys(c.bytes), expected) << KeyName(c.key) << " from ESC" << (c.bytes + 1);
    }
}

TEST(KeyDecoder, SequencesSplitAcrossReadsStillDecode) {
    // A slow link may deliver a sequence a byte at a time; without a pause no Esc
    // is produced early.
    for (const Case& c : SequenceCases) {
        KeyDecoder decoder;
        KeyPress key;
        std::vector<KeyPress> got;
        for (const char* p = c.bytes; *p; ++p) {
            decoder.Feed(reinterpret_cast<const uint8_t*>(p), 1);
            while (decoder.Next(key, false)) got.push_back(key);
        }
        EXPECT_EQ(got, (std::vector<KeyPress>{{c.key, true}})) << KeyName(c.key);
        EXPECT_FALSE(decoder.Pending());
    }
}

TEST(KeyDecoder, AltLettersAndDigitsFromTheEscPrefix) {
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        const std::string lower = std::string("\x1b") + letter;
        const std::string upper = std::string("\x1b") + static_cast<char>(letter - 'a' + 'A');
        const std::vector<KeyPress> expected = {{keys::AltLetter(letter), true}};
        EXPECT_EQ(DecodeKeys(lower), expected) << letter;
        EXPECT_EQ(DecodeKeys(upper), expected) << letter;
    }
    EXPECT_EQ(DecodeKeys("\x1b"
                         "1\x1b"
                         "2\x1b"
                         "3\x1b"
                         "4"),
              (std::vector<KeyPress>{
                  {keys::Alt1, true}, {keys::Alt2, true}, {keys::Alt3, true}, {keys::Alt4, true}}));
    // Other digits and signs after Esc are Esc and then the key itself.
    EXPECT_EQ(DecodeKeys("\x1b"
                         "5"),
              (std::vector<KeyPress>{{keys::Esc, false}, {'5', false}}));
}

TEST(KeyDecoder, LoneEscWaitsForThePauseThenIsEsc) {
    KeyDecoder decoder;
    KeyPress key;
    const uint8_t esc = 0x1B;
    decoder.Feed(&esc, 1);
    EXPECT_FALSE(decoder.Next(key, false));
    EXPECT_TRUE(decoder.Pending());
    ASSERT_TRUE(decoder.Next(key, true));
    EXPECT_EQ(key, (KeyPress{keys::Esc, false}));
    EXPECT_FALSE(decoder.Pending());

    // Esc then "O" or "[" typed slowly: the pause decides.
    EXPECT_EQ(DecodeKeys("\x1bO"), (std::vector<KeyPress>{{keys::AltO, true}}));
    EXPECT_EQ(DecodeKeys("\x1b["), (std::vector<KeyPress>{{keys::Esc, false}, {'[', false}}));
    EXPECT_EQ(DecodeKeys("\x1b\x1b"),
              (std::vector<KeyPress>{{keys::Esc, false}, {keys::Esc, false}}));
    EXPECT_EQ(DecodeKeys("\x1b\x1b[A"),
              (std::vector<KeyPress>{{keys::Esc, false}, {keys::Up, true}}));
}

TEST(KeyDecoder, ControlKeysAndPrintableAscii) {
    const std::vector<KeyPress> expected = {
        {keys::Enter, false},
        {keys::Enter, false},
        {keys::Tab, false},
        {keys::Backspace, false},
        {keys::Backspace, false},
        {keys::CtrlC, false},
        {keys::CtrlD, false},
        {keys::CtrlY, false},
        {' ', false},
        {'a', false},
        {'~', false},
        {'Z', false},
    };
    EXPECT_EQ(DecodeKeys("\r\n\t\x7f\x08\x03\x04\x19 a~Z"), expected);
    EXPECT_TRUE(DecodeKeys(std::string(1, '\0')).empty());
}

TEST(KeyDecoder, CyrillicLettersBecomeTheirCp866Bytes) {
    const std::vector<KeyPress> expected = {{0x80, false}, {0x9E, false}, {0xA0, false},
                                            {0xE0, false}, {0xEF, false}, {0xF1, false}};
    EXPECT_EQ(DecodeKeys("АЮаряё"), expected);
    // "Ю" has the code of Alt-A but is not an extended key.
    EXPECT_EQ(DecodeKeys("Ю")[0].code, keys::AltA);
    // Characters code page 866 lacks, and broken UTF-8, type nothing.
    EXPECT_EQ(DecodeKeys("€\x80x\xD0"), (std::vector<KeyPress>{{'x', false}}));
}

TEST(KeyDecoder, UnknownSequencesAreSwallowedWhole) {
    // Shift-Tab, Alt-Left, a mouse report start and an unknown SS3 key leave nothing
    // behind, and the keys around them survive.
    EXPECT_EQ(DecodeKeys("a\x1b[Z\x1b[1;3Db\x1b[200~c\x1bOxd"),
              (std::vector<KeyPress>{{'a', false}, {'b', false}, {'c', false}, {'d', false}}));
    // A sequence longer than the decoder's buffer does not wedge it.
    std::string longSequence = "\x1b[";
    longSequence += std::string(200, '1');
    longSequence += "~x";
    const std::vector<KeyPress> got = DecodeKeys(longSequence);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), (KeyPress{'x', false}));
    // One that fills the buffer exactly is dropped: it must not come out as a second
    // copy of the key before it (found by the fuzzer).
    EXPECT_EQ(DecodeKeys("q\x1b[" + std::string(KeyDecoder::Capacity - 2, '=')),
              (std::vector<KeyPress>{{'q', false}}));
}

TEST(KeyDecoder, KeysArrivingInOneReadNeedNoPause) {
    // tmux and a fast typist deliver several keys in one read: each ends where the
    // next Esc begins, with no wait for a timeout in between.
    KeyDecoder decoder;
    const std::string bytes =
        "\x1bO\x1b[A\x1b"
        "a\x1bOP";
    decoder.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    std::vector<KeyPress> got;
    KeyPress key;
    while (decoder.Next(key, false)) got.push_back(key);
    EXPECT_EQ(got,
              (std::vector<KeyPress>{
                  {keys::AltO, true}, {keys::Up, true}, {keys::AltA, true}, {keys::F1, true}}));
}

TEST(KeyDecoder, KeypadEnterInApplicationMode) {
    EXPECT_EQ(DecodeKeys("\x1bOM"), (std::vector<KeyPress>{{keys::Enter, false}}));
}

}  // namespace
}  // namespace platform

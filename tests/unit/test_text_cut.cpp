// Texts cut to byte fields end at their last whole UTF-8 character.
#include <gtest/gtest.h>

#include <string>

#include "library/cfs_util.h"
#include "platform/text_cut.h"

namespace {

// Characters of each width, each placed at every position around a limit:
// a cut inside one drops its first bytes too; a cut at its end or before
// it keeps everything before the cut.
TEST(TextCut, EndsAtTheLastWholeCharacter) {
    const std::string characters[] = {"\xC2\xB0", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
    for (const std::string &c : characters) {
        for (std::size_t limit : {1u, 2u, 3u, 4u, 8u, 20u, 72u}) {
            for (std::size_t at = limit > 5 ? limit - 5 : 0; at <= limit + 1; ++at) {
                const std::string text = std::string(at, 'a') + c + "bc";
                const std::size_t expected = at + c.size() <= limit ? limit
                                             : at < limit           ? at
                                                                    : limit;
                SCOPED_TRACE(std::to_string(c.size()) + "-byte character at " + std::to_string(at) +
                             ", limit " + std::to_string(limit));
                EXPECT_EQ(tolvexan::wholeCharacters(text.data(), limit), expected);
                // The library reading a field of `limit` bytes and writing a
                // buffer of `limit + 1` bytes cuts the same way.
                EXPECT_EQ(tolvexan::cfslib::fieldText(text.data(), limit),
                          text.substr(0, expected));
                char out[80];
                tolvexan::cfslib::putText(out, limit + 1, text);
                EXPECT_EQ(std::string(out), text.substr(0, expected));
            }
        }
    }
}

// Bytes that begin no UTF-8 character (a Latin-1 degree sign, stray
// continuation bytes, overlong or out-of-range leads) are cut as bytes; a
// lead byte left last by the cut is taken as a character cut short, as a
// Latin-1 letter there is too. Texts that fit are not cut.
TEST(TextCut, KeepsWhatIsNoUtf8AndWhatFits) {
    struct Case {
        std::string text;
        std::size_t limit, expected;
    };
    const Case cases[] = {
        {"pA per \xB0"
         "C",
         8, 8},
        {"Caf\xE9", 4, 3},
        {"ab\x80\x80\x80\x80", 6, 6},
        {"ab\xC0\x80", 3, 3},
        {"ab\xF5\x80", 3, 3},
        {"\xC2\xB0", 2, 2},
        {"x\xE2\x82\xAC", 3, 1},
        {"", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tolvexan::wholeCharacters(c.text.data(), c.limit), c.expected);
    }
    char out[16];
    tolvexan::cfslib::putText(out, 5, "Caf\xE9");
    EXPECT_EQ(std::string(out), "Caf\xE9") << "a text that fits is not cut";
    tolvexan::cfslib::putText(out, 9,
                              "Temp \xC2\xB0"
                              "C");
    EXPECT_EQ(std::string(out),
              "Temp \xC2\xB0"
              "C");
}

}  // namespace

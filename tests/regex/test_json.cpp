// The builder's JSON reader gives the values nlohmann's parser gives (member
// order, numbers, escapes, a repeated member's last value) and refuses what it
// refuses; its flat reading for the service gives the same values and
// failures.
#include "myregex/json_light.h"
#include "regex_fixture.h"

namespace {

TEST(JsonReader, ReadsAsNlohmannDoes) {
    std::string many = "{";
    for (int i = 0; i < 40; ++i) many += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    many += "\"k7\":\"again\",\"k39\":null}";
    const std::string texts[] = {
        R"({"a":1,"b":[1,2.5,-3,1e2,true,false,null],"c":{"d":"\u4e2d\ud83d\ude00\n\"\\\/","e":{}}})",
        R"("x")", "[]", "{}", " \t\r\n 12 \n", "-0", "0.5e-3", "18446744073709551615", "9223372036854775808",
        "-9223372036854775808", "-9223372036854775809", "1.5e308", R"({"a":1,"b":2,"a":3})", many,
        "\xEF\xBB\xBF{\"bom\":true}", "\"中文 and \xF0\x9F\x98\x80\"",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        ojson ours = regexjson::parse(text);
        ojson theirs = ojson::parse(text);
        EXPECT_EQ(ours, theirs);
        EXPECT_EQ(ours.dump(), theirs.dump());
        EXPECT_EQ(ours.type(), theirs.type());
        // the service's flat reading of the same text
        regexjson::LightDocument light(text);
        EXPECT_EQ(light.root().toJson().dump(), ours.dump());
        EXPECT_EQ(light.root().toJson().type(), ours.type());
    }
}

TEST(JsonReader, RefusesWhatIsNotJson) {
    const std::string texts[] = {"", "{", "[1,]", "{\"a\"}", "{\"a\":1,}", "tru", "nul", "\"\x01\"", R"("\ud800")",
                                 R"("\udc00")", R"("\x41")", "01", "1.", "-", ".5", "\"abc", "[1 2]", "1e400", "{1:2}",
                                 "[\"\xff\"]", "\"\xC0\xAF\""};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ojson::parse(text), ojson::exception);
        std::string message = rxtest::failureOf([&] { regexjson::parse(text); });
        EXPECT_EQ(message.rfind("JSON parse error", 0), 0u) << message;
        EXPECT_EQ(rxtest::failureOf([&] { regexjson::LightDocument light(text); }), message);
    }
}

}  // namespace

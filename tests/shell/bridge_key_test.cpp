// The bridge's key: only a message that begins with exactly the key of this start is taken.
#include <gtest/gtest.h>

#include <regex>

#include "shell/bridge_key.hpp"

namespace {

using quillmark::shell::make_bridge_key;
using quillmark::shell::strip_bridge_key;

TEST(BridgeKey, EachStartMakesAnotherKey) {
    const std::string key = make_bridge_key();
    EXPECT_TRUE(std::regex_match(key, std::regex("[0-9a-f]{64}"))) << key;
    EXPECT_NE(make_bridge_key(), key);
}

TEST(BridgeKey, OnlyAMessageBeginningWithTheKeyIsTaken) {
    const std::string key = make_bridge_key();
    const std::string body = R"({"kind":"invoke","id":1,"cmd":"plan_list_tasks","args":{}})";
    EXPECT_EQ(strip_bridge_key(key + body, key), body);
    EXPECT_EQ(strip_bridge_key(key, key), "");
    std::string other = key;
    other.back() = other.back() == '0' ? '1' : '0';
    for (const std::string& message : {body, other + body, key.substr(0, 63), std::string(),
                                       body + key, make_bridge_key() + body})
        EXPECT_FALSE(strip_bridge_key(message, key)) << message;
    EXPECT_FALSE(strip_bridge_key(body, ""));  // no key made: nothing is taken
}

}  // namespace

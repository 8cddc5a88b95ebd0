// The version is declared once, in the project's build; the compiled-in configuration, which the
// page's version query and the updater's comparison read, carries that declaration.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "lib/app_config.hpp"

namespace quillmark::app {
namespace {

// The version in the top-level CMakeLists.txt's project() call, read from the source tree.
std::string declared_version() {
    const auto root = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
    std::ifstream in(root / "CMakeLists.txt");
    std::ostringstream text;
    text << in.rdbuf();
    std::smatch m;
    const std::string cmake = text.str();
    if (!std::regex_search(cmake, m, std::regex(R"(project\(quillmark\s+VERSION\s+([0-9.]+))")))
        return "";
    return m[1].str();
}

TEST(AppVersion, IsTheVersionTheBuildDeclares) {
    const std::string declared = declared_version();
    ASSERT_TRUE(std::regex_match(declared, std::regex(R"(\d+\.\d+\.\d+)"))) << declared;
    EXPECT_EQ(build_app_context().version, declared);
}

}  // namespace
}  // namespace quillmark::app

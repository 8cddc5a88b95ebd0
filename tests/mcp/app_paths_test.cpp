/*
 * Checks where the database file is placed: under XDG_DATA_HOME if that is an absolute path, else
 * under .local/share of an absolute HOME, else nowhere. Each row sets both variables through
 * scopes before asking for the path. The scopes restore the old values before the next row starts.
 */
#include "common/app_paths.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "mcp/server.hpp"

namespace {

// Sets or clears one environment variable for the scope.
class EnvScope {
  public:
    EnvScope(const char* name, const char* value) : name_(name) {
        // Copied, because the setenv below may invalidate the text getenv points to.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~EnvScope() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
    // Borrowed: the name must outlive the scope, as a literal does.
    const char* name_;
    // No value means the variable was unset, which is restored differently from an empty one.
    std::optional<std::string> old_;
};

TEST(AppPaths, DataFolderFromXdgDataHomeElseHome) {
    struct Case {
        const char* xdg;
        const char* home;
        std::string path;  // empty: no folder can be named
    };
    const Case cases[] = {
        {"/data", "/home/u", "/data/com.brindlex.quillmark/quillmark.sqlite"},
        {"/data/", "/home/u", "/data/com.brindlex.quillmark/quillmark.sqlite"},
        {nullptr, "/home/u", "/home/u/.local/share/com.brindlex.quillmark/quillmark.sqlite"},
        {"", "/home/u", "/home/u/.local/share/com.brindlex.quillmark/quillmark.sqlite"},
        {"relative", "/home/u", "/home/u/.local/share/com.brindlex.quillmark/quillmark.sqlite"},
        {nullptr, nullptr, ""},
        {"relative", "home", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EnvScope xdg("XDG_DATA_HOME", c.xdg);
        EnvScope home("HOME", c.home);
        const auto path = quillmark::mcp::mcp_db_path();
        EXPECT_EQ(path ? path->lexically_normal().string() : "", c.path)
            << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
    }
}

}  // namespace

#pragma once
// What the application tells the shell about itself; fixed at build time by the application.
#include <nlohmann/json.hpp>

#include <set>
#include <string>

#include "shell/assets.hpp"

namespace quillmark::shell {

struct WindowConfig {
    std::string label;  // "main"
    std::string page;   // app-relative path of the page the window opens
    std::string title;
    std::string icon;  // key of the page asset drawn as the window's icon ("" for none)
    int width = 0;
    int height = 0;
    int min_width = 0;
    int min_height = 0;
};

struct AppConfig {
    std::string product_name;
    std::string version;
    std::string identifier;
    WindowConfig window;  // the one window
    // Plugin settings by plugin name ("updater" when the build has an updater).
    nlohmann::json plugins = nlohmann::json::object();
    // Framework commands ("service.command") the window may call.
    std::set<std::string> permissions;
    const AssetTable* assets = nullptr;
};

}  // namespace quillmark::shell

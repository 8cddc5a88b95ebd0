/*
 * Gives scripts their roles by elimination, then builds two orders from them. The main script is
 * matched by the address in the HTML, and the dialog, updater and process scripts by searching the
 * text of those still unassigned. Files without a role follow in sorted order, so the result does
 * not depend on the order of the incoming keys.
 */
#include "shell/page_layout.hpp"

#include <algorithm>
#include <optional>
#include <regex>

namespace quillmark::shell {

namespace {

// Whether a script names one of the service's commands ("dialog.open") as a string literal.
bool calls_service(const std::string& text, const std::string& service) {
    // The quote and the dot bound the name: for "dialog", a literal starting with "dialogs." does
    // not match.
    for (const char quote : {'"', '\'', '`'})
        if (text.find(quote + service + '.') != std::string::npos) return true;
    return false;
}

}  // namespace

PageLayout page_layout(std::vector<std::string> keys,
                       const std::function<std::string(const std::string&)>& read) {
    std::sort(keys.begin(), keys.end());
    std::vector<std::string> scripts;
    std::vector<std::string> sheets;
    for (const auto& k : keys) {
        if (k.ends_with(".js")) scripts.push_back(k);
        if (k.ends_with(".css")) sheets.push_back(k);
    }
    const bool has_shell = std::ranges::find(keys, "/index.html") != keys.end();

    // Each role takes at most one script, and a script fills at most one role.
    std::vector<std::string> unassigned = scripts;
    // Removes the first match from unassigned, so the order of calls matters: a script that names
    // both dialog and updater commands becomes the dialog script.
    auto take = [&](auto matches) -> std::optional<std::string> {
        const auto it = std::ranges::find_if(unassigned, matches);
        if (it == unassigned.end()) return std::nullopt;
        std::string key = *it;
        unassigned.erase(it);
        return key;
    };
    std::optional<std::string> main;
    std::smatch m;
    const std::string html = has_shell ? read("/index.html") : std::string();
    // Takes the first script tag whose src ends in .js. The src must equal a key exactly, so
    // "./assets/a.js" does not match "/assets/a.js" and leaves main empty.
    if (std::regex_search(html, m, std::regex(R"re(<script[^>]*src="([^"]+\.js)")re"))) {
        const std::string src = m[1].str();
        main = take([&](const std::string& k) { return k == src; });
    }
    auto service_script = [&](const std::string& service) {
        return take([&](const std::string& k) { return calls_service(read(k), service); });
    };
    const auto dialog = service_script("dialog");
    const auto updater = service_script("updater");
    const auto process = service_script("process");

    PageLayout layout;
    auto add = [](std::vector<std::string>& to, const std::optional<std::string>& key) {
        if (key) to.push_back(*key);
    };
    add(layout.entries, main);
    if (has_shell) layout.entries.emplace_back("/index.html");
    add(layout.entries, dialog);
    if (std::ranges::find(keys, "/favicon.svg") != keys.end())
        layout.entries.emplace_back("/favicon.svg");
    layout.entries.insert(layout.entries.end(), sheets.begin(), sheets.end());
    add(layout.entries, updater);
    add(layout.entries, process);
    for (const auto& k : keys)
        if (std::ranges::find(layout.entries, k) == layout.entries.end())
            layout.entries.push_back(k);

    // Updater comes before dialog here, unlike in entries. Empty roles are skipped: with only main
    // and process found, the list starts with those two.
    for (const auto& s : {main, updater, dialog, process}) add(layout.scripts, s);
    // By now unassigned holds just the scripts that no role took, still sorted.
    layout.scripts.insert(layout.scripts.end(), unassigned.begin(), unassigned.end());
    return layout;
}

}  // namespace quillmark::shell

// The order of the embedded asset table and of its script hashes: by what each file is, whatever
// names the page's build gave them.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "shell/assets.hpp"
#include "shell/page_layout.hpp"

const quillmark::shell::AssetTable& quillmark_page_assets();

namespace {

using quillmark::shell::AssetStore;
using quillmark::shell::csp_hash;
using quillmark::shell::page_layout;
using Files = std::map<std::string, std::string>;
using Keys = std::vector<std::string>;

quillmark::shell::PageLayout layout_of(const Files& files) {
    Keys keys;
    for (const auto& [key, text] : files) keys.push_back(key);
    return page_layout(keys, [&](const std::string& key) { return files.at(key); });
}

TEST(PageLayout, OrdersTheFilesByWhatTheyAre) {
    // Named so that by name they would sort in quite another order; the main script names a
    // dialog command too, and stays the main script.
    const Files page = {
        {"/index.html", R"(<script type="module" crossorigin src="/assets/index-Z.js"></script>)"},
        {"/assets/index-Z.js",
         R"(const d = () => import("./index-C.js"); d.name = "dialog.open";)"},
        {"/assets/index-A.js", R"(import{i as o}from"./index-Z.js";o("process.restart"))"},
        {"/assets/index-B.js", R"(o("updater.check",{}),o(`updater.download_and_install`))"},
        {"/assets/index-C.js", R"(o('dialog.open',{options:e}))"},
        {"/assets/index-D.css", ":root{}"},
        {"/favicon.svg", "<svg/>"},
        {"/assets/index-0.js", "console.log(1)"},
        {"/robots.txt", ""},
    };
    const auto layout = layout_of(page);
    EXPECT_EQ(layout.entries, (Keys{"/assets/index-Z.js", "/index.html", "/assets/index-C.js",
                                    "/favicon.svg", "/assets/index-D.css", "/assets/index-B.js",
                                    "/assets/index-A.js", "/assets/index-0.js", "/robots.txt"}));
    EXPECT_EQ(layout.scripts,
              (Keys{"/assets/index-Z.js", "/assets/index-B.js", "/assets/index-C.js",
                    "/assets/index-A.js", "/assets/index-0.js"}));
}

TEST(PageLayout, RolesThePageDoesNotFillAreLeftOut) {
    const Files page = {
        {"/index.html", R"(<script type="module" src="/assets/stand-in.js"></script>)"},
        {"/assets/stand-in.js", "document.body.textContent = 'Quillmark'"},
        {"/favicon.svg", "<svg/>"},
    };
    const auto layout = layout_of(page);
    EXPECT_EQ(layout.entries, (Keys{"/assets/stand-in.js", "/index.html", "/favicon.svg"}));
    EXPECT_EQ(layout.scripts, Keys{"/assets/stand-in.js"});
}

// The table the executable carries: the built page's seven files.
TEST(EmbeddedPage, TableAndHashesAreInThePagesOrder) {
    const AssetStore store(quillmark_page_assets());
    std::vector<std::string> keys;
    std::vector<std::string> texts;
    for (const auto& entry : store.asset_iter()) {
        keys.emplace_back(entry.key);
        texts.push_back(store.asset_get(entry.key).value_or(""));
    }
    ASSERT_EQ(keys.size(), 7u) << "the embedded page is not the page's production build";
    std::smatch m;
    ASSERT_TRUE(std::regex_search(texts[1], m, std::regex(R"re(src="([^"]+\.js)")re")));
    EXPECT_EQ(keys[0], m[1].str());  // the main script, as the HTML shell loads it
    EXPECT_EQ(keys[1], "/index.html");
    EXPECT_EQ(keys[3], "/favicon.svg");
    EXPECT_TRUE(keys[4].ends_with(".css")) << keys[4];
    // The on-demand scripts, each by the service whose commands it calls.
    for (const auto& [at, command] :
         {std::pair{2, "dialog.open"}, {5, "updater.check"}, {6, "process.restart"}}) {
        EXPECT_TRUE(keys[at].ends_with(".js")) << keys[at];
        EXPECT_NE(texts[at].find(command), std::string::npos) << keys[at] << " lacks " << command;
    }
    // Hashes: main, updater, dialog, process.
    const std::vector<std::string> expected = {csp_hash(texts[0]), csp_hash(texts[5]),
                                               csp_hash(texts[2]), csp_hash(texts[6])};
    EXPECT_EQ(store.asset_csp_hashes("/index.html"), expected);
}

}  // namespace

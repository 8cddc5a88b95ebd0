// The embedded page table: decoding, the serving rule and the script hashes.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "shell/assets.hpp"

// Tests the page files built into the program through an AssetStore laid over their table. Entries
// are stored Brotli-compressed: asset_get finds one by its exact key and decodes it, resolve turns
// a request path into a key, and asset_csp_hashes lists the hashes of the scripts.
const quillmark::shell::AssetTable& quillmark_page_assets();

namespace {

using quillmark::shell::AssetStore;
using quillmark::shell::brotli_decode;
using quillmark::shell::csp_hash;

TEST(EmbeddedPage, EveryEntryDecodesAndTheShellLoadsItsMainScript) {
    const AssetStore store(quillmark_page_assets());
    ASSERT_FALSE(store.asset_iter().empty());
    std::set<std::string> script_hashes;
    for (const auto& entry : store.asset_iter()) {
        const auto decoded = store.asset_get(entry.key);
        ASSERT_TRUE(decoded) << entry.key;
        if (entry.key.ends_with(".js")) script_hashes.insert(csp_hash(*decoded));
    }
    const auto shell = store.asset_get("/index.html");
    ASSERT_TRUE(shell);
    EXPECT_NE(shell->find("<div id=\"root\"></div>"), std::string::npos);

    // The hashes are those of the decoded scripts, the main script's first.
    const auto hashes = store.asset_csp_hashes("/index.html");
    // Compared as sets because the hashes have an order of their own, different from the table's;
    // the first place is checked separately below.
    EXPECT_EQ(std::set<std::string>(hashes.begin(), hashes.end()), script_hashes);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(*shell, m, std::regex(R"re(src="([^"]+\.js)")re")));
    EXPECT_EQ(hashes.front(), csp_hash(*store.asset_get(m[1].str())));
    EXPECT_EQ(hashes.front().size(), 53u);
}

TEST(EmbeddedPage, RequestPathsResolveWithTheShellAsFallback) {
    const AssetStore store(quillmark_page_assets());
    const struct {
        const char* path;
        const char* key;
    } cases[] = {
        {"", "/index.html"},
        {"/", "/index.html"},
        {"/index.html", "/index.html"},
        {"/favicon.svg", "/favicon.svg"},
        {"/favicon.svg/", "/favicon.svg"},
        {"/no/such/file.js", "/index.html"},
        {"/today", "/index.html"},
    };
    // A path that matches no file gives the shell, even one ending in .js, and a trailing slash is
    // dropped before matching.
    for (const auto& c : cases) EXPECT_EQ(store.resolve(c.path), c.key) << c.path;
    EXPECT_FALSE(store.asset_get("/no/such/file.js"));
    EXPECT_FALSE(store.asset_get("index.html"));  // keys match exactly
}

TEST(BrotliDecode, DamagedDataGivesNothing) {
    const AssetStore store(quillmark_page_assets());
    const auto stored = store.asset_iter().front().stored;
    // Keeps the cut below within bounds, as taking more than the span holds is undefined.
    ASSERT_GT(stored.size(), 4u);
    const std::uint8_t garbage[] = {0xff, 0xff, 0xff, 0xff, 0x00};
    EXPECT_FALSE(brotli_decode(garbage));
    EXPECT_FALSE(brotli_decode(stored.first(stored.size() - 2)));
    EXPECT_FALSE(brotli_decode({}));
    // The same bytes decode when whole, so the earlier failure comes from the two missing bytes.
    EXPECT_TRUE(brotli_decode(stored));
}

}  // namespace

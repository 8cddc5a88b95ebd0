// What the protocol-server process has mapped while it serves: the window toolkit, the web view and
// the network libraries belong to the desktop mode only, and mapping them makes every start slow.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "run_process.hpp"
#include "serving_process.hpp"
#include "support/plan_file.hpp"

namespace {

using namespace quillmark::plan::testing;
namespace fs = std::filesystem;

TEST(MappedLibraries, TheServerMapsNoDesktopLibrary) {
    PlanFile scratch;
    const std::string home = scratch.folder() + "/home";
    fs::create_directories(home);
    ServingProcess server(
        {"HOME=" + home, "XDG_DATA_HOME=" + scratch.folder() + "/data", "TZ=UTC0"});
    // A served request shows the start-up is over, so every library it loads is mapped by now.
    ASSERT_EQ(server.ask(R"({"jsonrpc":"2.0","id":1,"method":"ping"})"),
              R"({"id":1,"jsonrpc":"2.0","result":{}})");

    const std::string maps = read_file("/proc/" + std::to_string(server.pid()) + "/maps");
    // The store's own library is there, so the listing is the server's and is read whole.
    EXPECT_NE(maps.find("libsqlite3"), std::string::npos) << maps;
    for (const char* library :
         {"libgtk-3", "libgdk-3", "libwebkit2gtk", "libjavascriptcoregtk", "libsoup", "libnotify",
          "libcurl", "libsodium", "libgobject", "libbrotlidec", "quillmark-desktop"}) {
        EXPECT_EQ(maps.find(library), std::string::npos) << library << " is mapped:\n" << maps;
    }
    EXPECT_EQ(server.finish(), 0);
}

}  // namespace

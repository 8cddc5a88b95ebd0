// The page's updater calls: check the manifest, then download, verify and install the offered
// update, reporting progress on an ordered channel. Network work runs off the event loop.
#include <cstdlib>
#include <stop_token>

#include "common/error.hpp"
#include "common/json_optional.hpp"
#include "shell/args.hpp"
#include "shell/core.hpp"
#include "shell/updater/updater.hpp"

namespace quillmark::shell::detail {

using nlohmann::json;

namespace {

updater::UpdaterContext updater_context(const Core& core) {
    const json& section = core.config.plugins.at("updater");
    updater::UpdaterContext context;
    context.settings.endpoints = section.value("endpoints", std::vector<std::string>{});
    context.settings.pubkey = section.value("pubkey", std::string());
    context.settings.require_signed_version = section.value("requireSignedVersion", true);
    context.current_version = core.config.version;
#ifdef QUILLMARK_TEST_HOOKS
    // The suites serve updates from a loopback server under their own authority and install
    // them over a copy instead of the test build itself.
    if (const char* ca = std::getenv("QUILLMARK_TEST_UPDATER_CA")) context.ca_file = ca;
    if (const char* exe = std::getenv("QUILLMARK_TEST_UPDATER_EXECUTABLE"))
        context.executable = exe;
#endif
    return context;
}

// Runs `work(context)` off the event loop, its transfers stopped once the window has closed.
template <class Work>
void on_worker(Core& core, const Responder& responder, updater::UpdaterContext context, Work work) {
    core.calls.start([responder, context = std::move(context),
                      work = std::move(work)](std::stop_token stop) mutable {
        context.stop = std::move(stop);
        try {
            work(context);
        } catch (const std::exception& e) {
            responder.reject(e.what());
        }
    });
}

}  // namespace

bool handle_updater(Core& core, const std::string& cmd, const json& args,
                    const Responder& responder) {
    if (!core.config.plugins.contains("updater")) return false;  // no updater in this build
    if (cmd == "updater.check") {
        auto app = core.handle();
        on_worker(core, responder, updater_context(core),
                  [app, responder](const updater::UpdaterContext& context) {
                      const auto update = updater::check_for_update(context);
                      if (!update) return responder.resolve(json(nullptr));
                      const std::int64_t rid =
                          app.resources().add(std::make_shared<updater::Update>(*update));
                      responder.resolve(json{{"rid", rid},
                                             {"currentVersion", update->current_version},
                                             {"version", update->version},
                                             {"date", or_null(update->date)},
                                             {"body", or_null(update->body)},
                                             {"rawJson", update->raw_json}});
                  });
        return true;
    }
    if (cmd == "updater.download_and_install") {
        const std::int64_t rid = arg_integer(args, cmd, "rid");
        const std::int64_t channel = arg_integer(args, cmd, "onEvent");
        auto update = core.resources.get<updater::Update>(rid);
        if (!update) throw Error("resource id " + std::to_string(rid) + " is invalid");
        auto app = core.handle();
        auto context = updater_context(core);
        // An install over one not yet seen to start keeps the executable kept before it.
        context.keep_previous = !core.installed_update;
        on_worker(core, responder, std::move(context),
                  [app, core = core.self.lock(), update, channel,
                   responder](const updater::UpdaterContext& context) {
                      std::int64_t index = 0;
                      const auto kept = updater::download_and_install(
                          context, *update, [&](const updater::DownloadEvent& e) {
                              app.callback(channel, json{{"index", index++},
                                                         {"message", updater::to_json(e)}});
                          });
                      // The end marker names the index after the last message; a failure sends
                      // none.
                      app.callback(channel, json{{"index", index}, {"end", true}});
                      // Known to the restart before the page hears the install is done.
                      run_on_main([core, kept, responder] {
                          if (kept)
                              core->installed_update =
                                  InstalledUpdate{[kept = *kept] { updater::put_back(kept); },
                                                  [kept = *kept] { updater::let_go(kept); }};
                          responder.resolve(json(nullptr));
                      });
                  });
        return true;
    }
    return false;
}

}  // namespace quillmark::shell::detail

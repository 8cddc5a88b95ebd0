// Replays every fuzz corpus through its target's rig, so that each property is checked on every
// committed input (the seeds and the findings kept as regressions) without a fuzzing run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dispatch_checks.hpp"
#include "import_checks.hpp"
#include "json_checks.hpp"
#include "line_checks.hpp"
#include "relay_checks.hpp"
#ifdef FUZZ_HAS_UPDATER
#include "updater_checks.hpp"
#endif

namespace quillmark::fuzzing {
namespace {

std::string read_input(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string corpus_input(const char* corpus, const char* name) {
    return read_input(std::filesystem::path(FUZZ_CORPUS_DIR) / corpus / name);
}

template <class Rig>
void replay(const char* corpus) {
    Rig rig;
    bool replayed = false;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(FUZZ_CORPUS_DIR) / corpus)) {
        EXPECT_EQ(rig.check(read_input(entry.path())), "") << entry.path();
        replayed = true;
    }
    EXPECT_TRUE(replayed) << "the corpus " << corpus << " is empty";
}

TEST(FuzzCorpus, ProtocolLines) {
    replay<LineRig>("mcp_line");
}

TEST(FuzzCorpus, JsonReader) {
    replay<JsonReaderRig>("json_reader");
}

TEST(FuzzCorpus, LegacyImport) {
    replay<ImportRig>("legacy_import");
}

// A store failure at each step of a whole workspace's import in turn, from opening the transaction
// to its commit.
TEST(FuzzCorpus, LegacyImportFailingAtEveryStep) {
    ImportRig rig;
    for (const std::string& input : {std::string("{}"), corpus_input("legacy_import", "workspace")})
        EXPECT_EQ(rig.check_every_failure(input), "") << input.substr(0, 40);
}

// The store keeps its statements from one input to the next: the steps of an import checked after
// others must be numbered as in its counting run, or a failure meant for its last step falls past
// the end of the run.
TEST(FuzzCorpus, LegacyImportAfterOtherInputs) {
    const std::vector<std::vector<const char*>> orders = {
        {"numbers_as_text"}, {"workspace"}, {"numbers_as_text", "workspace"}};
    for (const auto& before : orders) {
        ImportRig rig;
        for (const char* name : before)
            EXPECT_EQ(rig.check(corpus_input("legacy_import", name)), "") << name;
        EXPECT_EQ(rig.check(corpus_input("legacy_import", "after_other_imports")), "")
            << "after " << before.back();
    }
}

TEST(FuzzCorpus, Dispatcher) {
    replay<DispatchRig>("dispatcher");
}

TEST(FuzzCorpus, RelayAnswer) {
    replay<RelayRig>("relay_answer");
}

#ifdef FUZZ_HAS_UPDATER
TEST(FuzzCorpus, Updater) {
    replay<UpdaterRig>("updater");
}

// The rig's releases as their manifests announce them: only the build key's newer releases, under
// the version they were signed for, are installed; so the property has something to hold for.
TEST(FuzzCorpus, UpdaterInstallsOnlyWhatTheBuildKeySigned) {
    UpdaterRig rig;
    for (const auto& release : UpdaterRig::kReleases) {
        const std::string announced = *release.version ? release.version : "0.4.0";
        EXPECT_EQ(rig.check(rig.genuine_input(release, announced)), "") << release.payload;
        const bool signed_by_build = release.signer == UpdaterRig::kBuildKey;
        EXPECT_EQ(rig.installed(), signed_by_build && release.newer && *release.version)
            << release.payload;
        // The same signature under a later version than it was signed for.
        EXPECT_EQ(rig.check(rig.genuine_input(release, "9.0.0")), "") << release.payload;
        EXPECT_FALSE(rig.installed()) << release.payload;
    }
}
#endif

}  // namespace
}  // namespace quillmark::fuzzing

// The two page commands and the search for the legacy data file.
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <stdexcept>

#include "desktop/app_state.hpp"
#include "desktop/legacy_commands.hpp"
#include "legacy/last_import.hpp"
#include "legacy/legacy_search.hpp"
#include "legacy_fixture.hpp"

namespace legacy_test {
namespace {

using quillmark::app::AppState;
using quillmark::legacy::find_legacy_data_file;

// Sets or clears environment variables for the scope and puts the old values back afterwards.
class EnvScope {
  public:
    void set(const std::string& name, const std::optional<std::string>& value) {
        // Only the first change of a name saves its value. A test that sets QUILLMARK_CONFIG_DIR
        // several times must get back what stood there before the first call, not one of its own
        // values.
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            // nullopt records that the variable was unset, so the destructor unsets it again
            // instead of leaving it set but empty. The text is copied because a later setenv may
            // invalidate the pointer that getenv returned.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
    ~EnvScope() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }

  private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// A home folder of its own, with neither configuration variable set.
class LegacySearchTest : public LegacyImportTest {
  protected:
    EnvScope env;
    fs::path home = fs::path(plan.folder()) / "home";
    // This is only a path: the file exists once a test writes it. It is built from `home`, so it
    // must stay declared after it.
    fs::path documents_file =
        home / "Documents" / "Quillmark Workspace" / "metadata" / "workspace-db.json";

    // HOME moves into the plan's folder and both variables are cleared before the test body runs,
    // so the search can't pick up the configuration or data of whoever runs the tests.
    void SetUp() override {
        fs::create_directories(home);
        env.set("HOME", home.string());
        env.set("QUILLMARK_CONFIG_DIR", std::nullopt);
        env.set("VELMOR_CONFIG_DIR", std::nullopt);
    }
    // A workspace root holding a data file; returns the data file.
    fs::path make_workspace(const fs::path& workspace_root) {
        // The search tests compare paths only, so an empty object is enough content.
        const fs::path file = workspace_root / "metadata" / "workspace-db.json";
        write_file(file, "{}");
        return file;
    }
    void configure(const fs::path& config_folder, const std::string& config_json) {
        write_file(config_folder / "config.json", config_json);
    }
    // Turns "no file" into a text of its own, so that a failed expectation prints what was found
    // instead of failing on an empty optional.
    std::string found() {
        const auto file = find_legacy_data_file();
        return file ? file->string() : "(none)";
    }
};

// Each source leads to a different workspace, so the path found tells which one was used:
// QUILLMARK_CONFIG_DIR, then VELMOR_CONFIG_DIR, then ~/.quillmark.
TEST_F(LegacySearchTest, ConfigurationFolderComesFromTheFirstVariableThatIsSet) {
    const fs::path configured = make_workspace(home / "configured");
    const fs::path velmor_configured = make_workspace(home / "velmor-ws");
    make_workspace(home / "Documents" / "Quillmark Workspace");
    configure(home / "velmor-config",
              json{{"workspacePath", (home / "velmor-ws").string()}}.dump());
    configure(home / ".quillmark", json{{"workspacePath", (home / "configured").string()}}.dump());
    env.set("VELMOR_CONFIG_DIR", (home / "velmor-config").string());

    // A set variable wins even when its folder is missing; the Documents root is still tried.
    env.set("QUILLMARK_CONFIG_DIR", (home / "missing").string());
    // The folder in VELMOR_CONFIG_DIR is usable at this point, yet it is not consulted: the choice
    // of variable is made before anyone looks at the disk.
    EXPECT_EQ(found(), documents_file.string());
    // Empty, or not UTF-8, counts as unset.
    env.set("QUILLMARK_CONFIG_DIR", "");
    EXPECT_EQ(found(), velmor_configured.string());
    env.set("QUILLMARK_CONFIG_DIR", "/tmp/\xFF");
    EXPECT_EQ(found(), velmor_configured.string());
    // QUILLMARK_CONFIG_DIR still holds the invalid bytes, so with this one cleared neither
    // variable counts and the profile folder decides.
    env.set("VELMOR_CONFIG_DIR", std::nullopt);
    EXPECT_EQ(found(), configured.string());
}

TEST_F(LegacySearchTest, ProfileFoldersAndCandidates) {
    // This workspace exists from the start but is found only through a configuration that names
    // it, which is why the first search below still gives nothing.
    const fs::path configured = make_workspace(home / "configured");
    const std::string config = json{{"workspacePath", (home / "configured").string()}}.dump();

    // Neither folder nor data file: nothing.
    EXPECT_EQ(found(), "(none)");
    make_workspace(home / "Documents" / "Quillmark Workspace");
    EXPECT_EQ(found(), documents_file.string());

    // ~/.velmor-workspace-organizer as a file does not count; ~/.quillmark is used.
    write_file(home / ".velmor-workspace-organizer", "not a folder");
    configure(home / ".quillmark", config);
    EXPECT_EQ(found(), configured.string());
    // As a folder it is used, and its missing config.json leaves only the Documents root.
    fs::remove(home / ".velmor-workspace-organizer");
    fs::create_directories(home / ".velmor-workspace-organizer");
    // ~/.quillmark still names the configured workspace. Getting the Documents file shows that the
    // search settles on one profile folder and doesn't go on to the next when config.json is
    // missing.
    EXPECT_EQ(found(), documents_file.string());
    configure(home / ".velmor-workspace-organizer", config);
    EXPECT_EQ(found(), configured.string());

    // Without a profile folder and without variables there is nothing to search.
    env.set("HOME", std::nullopt);
    // The Documents file is still on disk, but its path is derived from HOME.
    EXPECT_EQ(found(), "(none)");
}

TEST_F(LegacySearchTest, UnusableConfigurationsFallBackToDocuments) {
    make_workspace(home / "configured");
    make_workspace(home / "Documents" / "Quillmark Workspace");
    env.set("QUILLMARK_CONFIG_DIR", (home / "config").string());
    for (const std::string config :
         {"{\"workspacePath\": ", "{\"workspacePath\": 5}", "[\"x\"]", "{\"other\": \"x\"}",
          "\xEF\xBB\xBF{\"workspacePath\": \"x\"}", "{\"workspacePath\": null}"}) {
        // Each round overwrites the same config.json: broken JSON, a path of the wrong type, a
        // document that is no object, a missing key, a leading byte order mark and null.
        configure(home / "config", config);
        EXPECT_EQ(found(), documents_file.string()) << config;
    }
    // A folder named like the data file is passed over.
    configure(home / "config", json{{"workspacePath", (home / "odd").string()}}.dump());
    // The path exists, so a plain existence check would accept it; the candidate has to be a file.
    fs::create_directories(home / "odd" / "metadata" / "workspace-db.json");
    EXPECT_EQ(found(), documents_file.string());
}

TEST_F(LegacySearchTest, EmptyWorkspacePathIsRelativeToTheCurrentFolder) {
    const fs::path here = fs::path(plan.folder()) / "cwd";
    make_workspace(here);
    env.set("QUILLMARK_CONFIG_DIR", (home / "config").string());
    configure(home / "config", R"({"workspacePath": ""})");
    const fs::path before = fs::current_path();
    fs::current_path(here);
    const std::string result = found();
    // The current folder belongs to the whole process, so it is put back before the expectation
    // and later tests don't inherit it.
    fs::current_path(before);
    // Joining onto an empty path adds no leading separator, so the answer stays relative and means
    // something only while the current folder is `here`.
    EXPECT_EQ(result, "metadata/workspace-db.json");
}

class LegacyCommandsTest : public LegacySearchTest {
  protected:
    // The commands work on a connection of their own, while the tests look through `db`. What `db`
    // sees of an import has therefore been committed.
    AppState state{plan.open()};

    // Flattens a result into one text. Comparing the dump also checks the order of keys: "path"
    // comes before "imported_at", which sorted keys would reverse.
    std::string answer(const quillmark::app::CommandResult& result) {
        return result.ok() ? result.value.dump() : "error: " + *result.error;
    }
    // The exception passes through run_locked to the caller and leaves the lock poisoned, so later
    // commands that need it answer with an error.
    void poison() {
        EXPECT_THROW(state.run_locked([](SQLite::Database&) -> nlohmann::ordered_json {
            throw std::logic_error("a body that broke");
        }),
                     std::logic_error);
    }
};

TEST_F(LegacyCommandsTest, WithoutDataFileStatusStillReportsTheLastImport) {
    EXPECT_EQ(answer(quillmark::app::quillmark_status(state)),
              R"({"path":null,"imported_at":null})");
    EXPECT_EQ(answer(quillmark::app::quillmark_import(state)),
              "error: Couldn't find Quillmark's data on this computer.");
    // An import that finds no file must not record a time, or the status would report an import
    // that never took place.
    EXPECT_TRUE(rows(db, "SELECT * FROM plan_meta").empty());

    db.exec("INSERT INTO plan_meta (key, value) VALUES ('quillmark_imported_at', '1700000000')");
    EXPECT_EQ(answer(quillmark::app::quillmark_status(state)),
              R"({"path":null,"imported_at":1700000000})");
}

TEST_F(LegacyCommandsTest, ImportRunsUnderTheLockAndRecordsItsTime) {
    // f.txt is never created, yet the import below counts it: a file entry is recorded from its
    // path alone.
    write_file(documents_file, R"({"tasks": [{"id": "a", "title": "Alpha"}],
                                   "files": [{"linkedTaskId": "a", "workspacePath": "f.txt"}]})");
    EXPECT_EQ(answer(quillmark::app::quillmark_import(state)),
              R"({"tasks":1,"events":0,"notes":0,"routines":0,"files":1,"skipped":0})");
    EXPECT_EQ(answer(quillmark::app::quillmark_status(state)),
              R"({"path":")" + documents_file.string() + R"(","imported_at":)" +
                  std::to_string(NOW) + "}");

    clock.set(NOW + 60);
    // The known task counts as skipped, but its linked file counts neither as new nor as skipped.
    // The time moves on even though nothing was added.
    EXPECT_EQ(answer(quillmark::app::quillmark_import(state)),
              R"({"tasks":0,"events":0,"notes":0,"routines":0,"files":0,"skipped":1})");
    EXPECT_EQ(quillmark::legacy::read_last_import_time(db), NOW + 60);

    write_file(documents_file, "{\"tasks\": [}");
    // Columns count from 1: in {"tasks": [} the bracket that opens the list is column 11 and the
    // brace that can't start a value is column 12. The failed run leaves the earlier time in
    // place.
    EXPECT_EQ(answer(quillmark::app::quillmark_import(state)),
              "error: The Quillmark data file isn't valid: expected value at line 1 column 12");
    EXPECT_EQ(quillmark::legacy::read_last_import_time(db), NOW + 60);
}

TEST_F(LegacyCommandsTest, PoisonedLockStopsBothCommandsAfterTheSearch) {
    poison();
    // No data file: the import answers from its search and never reaches the lock.
    EXPECT_EQ(answer(quillmark::app::quillmark_import(state)),
              "error: Couldn't find Quillmark's data on this computer.");
    // The status needs the lock even without a data file, because it also reads the last import
    // time from the plan.
    EXPECT_EQ(answer(quillmark::app::quillmark_status(state)),
              "error: poisoned lock: another task failed inside");
    write_file(documents_file, R"({"tasks": [{"id": "a"}]})");
    EXPECT_EQ(answer(quillmark::app::quillmark_import(state)),
              "error: poisoned lock: another task failed inside");
    EXPECT_TRUE(rows(db, "SELECT * FROM tasks").empty());
}

TEST_F(LegacyCommandsTest, RecordedTimeReadsOnlyWholeDecimalNumbers) {
    // One sign and leading zeros are accepted; spaces, fractions, exponents and hexadecimal are
    // not. 9223372036854775808 is one more than INT64_MAX and gives no time instead of wrapping
    // round to a negative one.
    const struct {
        const char* value;
        std::optional<int64_t> time;
    } cases[] = {
        {"1700000000", 1700000000},
        {"+17", 17},
        {"007", 7},
        {"-5", -5},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"5.0", std::nullopt},
        {"1e3", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-5", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const auto& c : cases) {
        // Clears the previous case, so that the value read can only be the one inserted below.
        db.exec("DELETE FROM plan_meta");
        SQLite::Statement insert(
            db, "INSERT INTO plan_meta (key, value) VALUES ('quillmark_imported_at', ?1)");
        insert.bind(1, c.value);
        insert.exec();
        EXPECT_EQ(quillmark::legacy::read_last_import_time(db), c.time) << '"' << c.value << '"';
    }
    // A plan without the table reads as "never imported" and doesn't throw.
    db.exec("DROP TABLE plan_meta");
    EXPECT_EQ(quillmark::legacy::read_last_import_time(db), std::nullopt);
}

}  // namespace
}  // namespace legacy_test

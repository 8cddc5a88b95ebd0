// The records the page receives, as the command bodies answer them from a real plan file, reduced
// to their keys and the kinds of their values and compared with ui/test/nativeRecords.json. The
// page's suite holds its record types, its demo plan and its fixtures to that same file, so a key
// added, dropped or renamed on either side fails one of the two suites.
//
// After a deliberate change of a record, QUILLMARK_WRITE_RECORDS=1 makes this test write the file
// anew (then review its diff and bring the page along).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "desktop/commands.hpp"
#include "desktop/legacy_commands.hpp"
#include "plan/records.hpp"
#include "support/plan_file.hpp"

namespace quillmark::plan {
namespace {

namespace fs = std::filesystem;
using namespace quillmark::app;
using nlohmann::ordered_json;
using testing::FixedClock;
using testing::PlanFile;

constexpr int64_t NOW = 1'700'000'000;  // Tue 14 Nov 2023 22:13:20 UTC
constexpr int64_t HOUR = 3600;

// The file both suites read; found from this source's place in the tree.
fs::path records_file() {
    return fs::path(__FILE__).parent_path().parent_path().parent_path() / "ui" / "test" /
           "nativeRecords.json";
}

// Keys whose texts come from a value set, by the name the file gives the set.
const std::map<std::string, std::vector<std::string>>& value_sets() {
    static const auto sets = [] {
        const auto list = [](const auto& values) {
            return std::vector<std::string>(values.begin(), values.end());
        };
        return std::map<std::string, std::vector<std::string>>{
            {"status", list(TASK_STATUS_VALUES)},
            {"priority", list(PRIORITY_VALUES)},
            {"bucket", list(BUCKET_VALUES)},
        };
    }();
    return sets;
}

// The record held in an array under "<record>.<key>".
const std::map<std::string, std::string> NESTED = {
    {"task.files", "task_file"}, {"task.comments", "task_comment"}, {"report.done", "task"},
    {"report.overdue", "task"},  {"report.spans", "time_span"},
};

// Gathers samples of each record and the kinds seen under each key: "string", "number",
// "boolean", "null", a value set's name, a record's name, "<kind>[]" for an array.
class Shapes {
  public:
    void add(const std::string& record, const ordered_json& sample) {
        SCOPED_TRACE(record + ": " + sample.dump());
        ASSERT_TRUE(sample.is_object());
        std::vector<std::string> keys;
        for (const auto& item : sample.items()) keys.push_back(item.key());
        auto [entry, first] = records_.try_emplace(record);
        if (first) {
            entry->second.keys = keys;
        } else {
            EXPECT_EQ(keys, entry->second.keys) << "two samples of one record differ in keys";
        }
        for (const auto& item : sample.items()) {
            auto& kinds = entry->second.kinds[item.key()];
            if (auto kind = kind_of(record, item.key(), item.value())) kinds.insert(*kind);
        }
    }

    // Every record with its keys in the native order, each key's kinds joined by "|" (null last).
    ordered_json contract() const {
        ordered_json values = ordered_json::object();
        for (const auto& [name, set] : value_sets()) values[name] = set;
        ordered_json records = ordered_json::object();
        for (const auto& [name, record] : records_) {
            ordered_json shape = ordered_json::object();
            for (const std::string& key : record.keys) {
                const auto& kinds = record.kinds.at(key);
                EXPECT_FALSE(kinds.empty())
                    << name << "." << key << ": no sample shows what its arrays hold";
                std::vector<std::string> sorted(kinds.begin(), kinds.end());
                std::stable_partition(sorted.begin(), sorted.end(),
                                      [](const std::string& kind) { return kind != "null"; });
                std::string joined;
                for (const auto& kind : sorted) joined += (joined.empty() ? "" : "|") + kind;
                shape[key] = joined;
            }
            records[name] = shape;
        }
        return {{"values", values}, {"records", records}};
    }

  private:
    struct Record {
        std::vector<std::string> keys;
        std::map<std::string, std::set<std::string>> kinds;
    };

    // The kind of one value; nothing for an empty array, which shows no kind.
    std::optional<std::string> kind_of(const std::string& record, const std::string& key,
                                       const ordered_json& value) {
        if (value.is_null()) return "null";
        if (value.is_boolean()) return "boolean";
        if (value.is_number()) return "number";
        if (value.is_string()) {
            const auto set = value_sets().find(key);
            if (set == value_sets().end()) return "string";
            EXPECT_NE(std::find(set->second.begin(), set->second.end(), value.get<std::string>()),
                      set->second.end())
                << record << "." << key << " holds " << value << ", outside its set";
            return set->first;
        }
        if (value.is_array()) {
            std::set<std::string> elements;
            for (const auto& element : value) {
                if (element.is_object()) {
                    const auto nested = NESTED.find(record + "." + key);
                    if (nested == NESTED.end()) {
                        ADD_FAILURE() << record << "." << key << " holds records of no known kind";
                        continue;
                    }
                    add(nested->second, element);
                    elements.insert(nested->second);
                } else if (auto kind = kind_of(record, key, element)) {
                    elements.insert(*kind);
                }
            }
            if (elements.empty()) return std::nullopt;
            EXPECT_EQ(elements.size(), 1u) << record << "." << key << " mixes kinds";
            return *elements.begin() + "[]";
        }
        ADD_FAILURE() << record << "." << key << " holds an object outside an array";
        return "object";
    }

    std::map<std::string, Record> records_;
};

class WireRecordsTest : public ::testing::Test {
  protected:
    PlanFile file;
    FixedClock clock{NOW};
    testing::ZoneScope zone{"UTC0"};
    AppState state{file.open()};
    Shapes shapes;

    // The answer as the page reads it.
    ordered_json ok(CommandResult result) {
        EXPECT_TRUE(result.ok()) << result.error.value_or("");
        return result.ok() ? ordered_json::parse(answer_text(std::move(result))) : ordered_json();
    }
    void add_each(const std::string& record, const ordered_json& list) {
        ASSERT_TRUE(list.is_array()) << list;
        ASSERT_FALSE(list.empty()) << "no " << record << " to sample";
        for (const auto& sample : list) shapes.add(record, sample);
    }
    int64_t new_task(const std::string& title) {
        return ok(plan_create_task(title, std::nullopt, std::nullopt, state))["id"].get<int64_t>();
    }
    static TaskPatch patch_of(const std::string& status) {
        TaskPatch patch;
        patch.status = status;
        return patch;
    }
};

TEST_F(WireRecordsTest, EveryRecordTheCommandsAnswerHasTheKeysAndKindsOfTheSharedFile) {
    // A task with every optional field set, its timer run once and running again, a file that
    // exists and one that does not, and a comment.
    const int64_t full = new_task("Review the estimate");
    TaskPatch fields;
    fields.estimate_minutes = Cleared(90);
    fields.due_at = Cleared(NOW - HOUR);
    fields.remind_at = Cleared(NOW + HOUR);
    fields.priority = "high";
    fields.bucket = "this_week";
    ok(plan_update_task(full, fields, state));
    ok(plan_toggle_timer(full, state));
    clock.set(NOW + 600);
    ok(plan_toggle_timer(full, state));
    ok(plan_toggle_timer(full, state));
    const fs::path attached = fs::path(file.folder()) / "estimate.pdf";
    std::ofstream(attached) << "pdf";
    ok(plan_attach_file(full, attached.string(), state));
    ok(plan_attach_file(full, (fs::path(file.folder()) / "gone.txt").string(), state));
    ok(plan_add_comment(full, "Survey numbers updated.", state));
    // A bare task, a finished one, and one deleted (its activity entry loses the task).
    new_task("Call the bank");
    ok(plan_update_task(new_task("Renew the domain"), patch_of("done"), state));
    ASSERT_TRUE(plan_delete_task(new_task("Spam"), state).ok());
    // Two routines: one due every day (it makes today's task, with its routine id) and one with
    // every optional field empty.
    Routine daily;
    daily.title = "Check site emails";
    daily.project = "Office";
    daily.estimate_minutes = 15;
    daily.days = {0, 1, 2, 3, 4, 5, 6};
    daily.remind_minute = 540;
    ok(plan_save_routine(daily, state));
    Routine idle;
    idle.title = "Back up the drive";
    idle.days = {1};
    idle.active = false;
    ok(plan_save_routine(idle, state));
    // Notes: the lists hold only open notes.
    ok(plan_add_note("Ask Dana about the culverts", state));
    ok(plan_add_note("Idea: a monthly summary", state));

    add_each("task", ok(plan_list_tasks(state)));
    add_each("note", ok(plan_list_notes(state)));
    add_each("routine", ok(plan_list_routines(state)));
    add_each("activity_entry", ok(plan_activity(std::nullopt, state)));
    shapes.add("report", ok(plan_report(NOW - 24 * HOUR, NOW + 24 * HOUR, state)));

    // Import status before any import and after one (of an empty workspace).
    shapes.add("import_status", ok(read_import_status_locked(state, std::nullopt)));
    const fs::path data_file = fs::path(file.folder()) / "metadata" / "workspace-db.json";
    fs::create_directories(data_file.parent_path());
    std::ofstream(data_file) << "{}";
    shapes.add("import_summary", ok(import_legacy_locked(state, data_file)));
    shapes.add("import_status", ok(read_import_status_locked(state, data_file.string())));

    const ordered_json built = shapes.contract();
    if (const char* write = std::getenv("QUILLMARK_WRITE_RECORDS"); write && *write == '1') {
        std::ofstream(records_file()) << built.dump(2) << "\n";
        GTEST_SKIP() << "wrote " << records_file();
    }
    std::ifstream in(records_file());
    ASSERT_TRUE(in) << "cannot read " << records_file();
    const nlohmann::json expected = nlohmann::json::parse(in);
    const nlohmann::json actual = nlohmann::json::parse(built.dump());
    EXPECT_TRUE(actual == expected) << "the native records differ from " << records_file()
                                    << "; the changes that would make the file match:\n"
                                    << nlohmann::json::diff(expected, actual).dump(2);
}

}  // namespace
}  // namespace quillmark::plan

#pragma once
// What must hold for any bytes given to the legacy import as its data file:
// - an import that reports a failure leaves the plan exactly as it was, every row and counter;
// - the counts of a successful import are the rows it wrote;
// - importing the same file again brings in no task, event, note or routine, and counts every
//   element of those four lists as skipped;
// - a store failure at any step of the run (injected at a step the input chooses) is reported, and
//   leaves the plan exactly as it was.
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "common/json_reader.hpp"
#include "fuzz_plan.hpp"
#include "legacy/import_run.hpp"

namespace quillmark::fuzzing {

class ImportRig {
  public:
    ImportRig() {
        // Files that the workspace's materials and file list may name.
        for (const char* file : {"docs/report.xlsx", "slides/deck.key", "notes/review.md"}) {
            std::filesystem::create_directories((root_ / file).parent_path());
            std::ofstream(root_ / file) << file;
        }
        std::filesystem::create_directories(data_file_.parent_path());
    }

    std::string check(std::string_view input) {
        const auto before = start(input);
        fail_at_ = 0;
        const Outcome first = run_counting_steps();
        if (std::string fault = check_outcome(first, before); !fault.empty()) return fault;
        if (const auto* summary = std::get_if<legacy::ImportSummary>(&first)) {
            if (std::string fault = check_counts(*summary); !fault.empty()) return fault;
            if (std::string fault = check_again(input); !fault.empty()) return fault;
        }
        return steps_ == 0 ? "" : check_failure_at(1 + fnv1a(input) % steps_, before);
    }

    // The same failure property at every step of the run, one run per step.
    std::string check_every_failure(std::string_view input) {
        const auto before = start(input);
        fail_at_ = 0;
        run_counting_steps();
        for (uint64_t step = 1, steps = steps_; step <= steps; ++step)
            if (std::string fault = check_failure_at(step, before); !fault.empty()) return fault;
        return "";
    }

  private:
    using Outcome = std::variant<legacy::ImportSummary, std::string>;

    static constexpr int kStride = 4;  // SQLite steps between two calls of the progress handler

    Outcome run() {
        try {
            return legacy::import_legacy_file(db_, data_file_, kFuzzNow);
        } catch (const Error& e) {
            return std::string(e.what());
        } catch (const SQLite::Exception& e) {
            return std::string(e.what());
        }
    }

    // Runs the import with the progress handler counting its steps, and interrupting the step
    // numbered fail_at_ when that is set.
    Outcome run_counting_steps() {
        // The store keeps its statements from one run to the next, each with its count of steps
        // so far, and the handler's calls fall where that count says: counted from zero again,
        // the steps of every run are numbered alike.
        sqlite3* handle = db_.getHandle();
        for (sqlite3_stmt* kept = sqlite3_next_stmt(handle, nullptr); kept != nullptr;
             kept = sqlite3_next_stmt(handle, kept))
            sqlite3_stmt_status(kept, SQLITE_STMTSTATUS_VM_STEP, 1);
        sqlite3_progress_handler(
            handle, kStride,
            [](void* self) -> int {
                auto& rig = *static_cast<ImportRig*>(self);
                return ++rig.steps_ == rig.fail_at_ ? 1 : 0;
            },
            this);
        steps_ = 0;
        Outcome outcome = run();
        sqlite3_progress_handler(handle, 0, nullptr, nullptr);
        return outcome;
    }

    // Writes the data file and puts the plan back; the plan's rows.
    std::vector<std::string> start(std::string_view input) {
        std::ofstream(data_file_, std::ios::binary | std::ios::trunc)
            .write(input.data(), static_cast<std::streamsize>(input.size()));
        image_.restore(db_);
        return snapshot(db_);
    }

    std::string check_failure_at(uint64_t step, const std::vector<std::string>& before) {
        image_.restore(db_);
        fail_at_ = step;
        const Outcome failing = run_counting_steps();
        if (std::holds_alternative<legacy::ImportSummary>(failing))
            return "a store failure at step " + std::to_string(step) + " was not reported";
        return check_outcome(failing, before);
    }

    std::string check_outcome(const Outcome& outcome, const std::vector<std::string>& before) {
        if (sqlite3_get_autocommit(db_.getHandle()) == 0) return "a transaction was left open";
        const auto* error = std::get_if<std::string>(&outcome);
        if (error && snapshot(db_) != before)
            return "the failed import (" + *error + ") changed the plan";
        return "";
    }

    std::string check_counts(const legacy::ImportSummary& summary) {
        const auto imported = [&](const char* sql) {
            SQLite::Statement query(db_, sql);
            query.executeStep();
            return static_cast<uint64_t>(query.getColumn(0).getInt64());
        };
        // The seeded plan has no imported rows, so every row with an external id is new.
        if (imported("SELECT COUNT(*) FROM tasks WHERE external_id IS NOT NULL") !=
                summary.tasks + summary.events ||
            imported("SELECT COUNT(*) FROM quick_notes WHERE external_id IS NOT NULL") !=
                summary.notes ||
            imported("SELECT COUNT(*) FROM routines WHERE external_id IS NOT NULL") !=
                summary.routines)
            return "the summary's counts are not the rows written";
        return "";
    }

    std::string check_again(std::string_view input) {
        const Outcome again = run();
        const auto* summary = std::get_if<legacy::ImportSummary>(&again);
        if (!summary) return "the same file failed a second time: " + std::get<std::string>(again);
        if (summary->tasks + summary->events + summary->notes + summary->routines != 0)
            return "a second import of the same file brought something in again";
        const nlohmann::json document = read_json(input);
        const auto elements = [](const nlohmann::json& value, const char* key) -> uint64_t {
            if (!value.is_object()) return 0;
            const auto found = value.find(key);
            return found != value.end() && found->is_array() ? found->size() : 0;
        };
        const uint64_t expected = elements(document, "tasks") + elements(document, "events") +
                                  elements(document, "dumps") +
                                  (document.is_object() && document.contains("settings")
                                       ? elements(document["settings"], "routines")
                                       : 0);
        if (summary->skipped != expected)
            return "a second import skipped " + std::to_string(summary->skipped) + " of " +
                   std::to_string(expected) + " elements";
        return "";
    }

    static uint64_t fnv1a(std::string_view bytes) {
        uint64_t hash = 14695981039346656037ULL;
        for (const unsigned char byte : bytes) hash = (hash ^ byte) * 1099511628211ULL;
        return hash;
    }

    PlanImage image_ = seeded_plan_image();
    plan::Connection db_ = image_.open();
    TempFolder folder_;
    std::filesystem::path root_ = folder_.path() / "Quillmark Workspace";
    std::filesystem::path data_file_ = root_ / "metadata" / "workspace-db.json";
    uint64_t steps_ = 0;
    uint64_t fail_at_ = 0;
};

}  // namespace quillmark::fuzzing

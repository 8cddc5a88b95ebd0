#pragma once
// Loading, creating and editing tasks on the caller's connection. An operation that writes runs in
// one transaction that holds the write lock (or in its caller's) and writes nothing when it fails;
// each throws quillmark::Error with its own sentence, or lets SQLite::Exception through with
// SQLite's message.
#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plan/connection.hpp"
#include "plan/records.hpp"
#include "plan/task_patch.hpp"

namespace quillmark::plan {

// One task with its files and comments; "That task no longer exists." when no row has the id.
Task load_task(Connection& db, int64_t id);

// Every task not done, plus the done tasks completed at or after the cut-off, by sort order then
// id, each with its files and comments.
std::vector<Task> load_tasks(Connection& db, int64_t cutoff);

// The tasks load_tasks lists, in its order, each handed to `visit` as its row is read and without
// its files and comments: for callers that show neither, or that load them task by task with a
// DetailReader. Nothing is kept once `visit` returns.
void scan_tasks(Connection& db, int64_t cutoff, const std::function<void(Task&)>& visit);

// Whether a caller shows the files and comments of the tasks it reads.
enum class WithDetails : bool { No, Yes };

// Reads the files and comments of one task after another, in the order load_task gives them (files
// by time of attaching, updates by time), through the indexes on task_id; its two statements are
// prepared once.
class DetailReader {
  public:
    explicit DetailReader(Connection& db);
    // Replaces the task's files and comments with what the database holds.
    void load(Task& task);

  private:
    KeptStatement files_;
    KeptStatement comments_;
};

// Replaces the files and comments of every task in the list with what the database holds.
void load_task_details(Connection& db, std::vector<Task>& tasks);

// A task about to be made. new_task checks its title, bucket and project; the other fields are
// checked when it is made.
struct NewTask {
    std::string title;    // trimmed, not blank
    std::string bucket;   // one of the set
    std::string project;  // trimmed
    // Notes, priority, status, estimate, due and reminder instants, when given; a field to clear
    // stays empty. The patch's title, bucket, project and sort order are not read.
    TaskPatch fields;
};

// Trims the title ("Give the task a name." when blank) and the project, and checks the bucket,
// which defaults to "today".
NewTask new_task(std::string_view title, const std::optional<std::string>& bucket,
                 const std::optional<std::string>& project);

// Checks the priority, then the status, and makes the task at the end of the plan in one insert: a
// task made in progress has its timer running, one made done is completed now. Logs its "Added"
// sentence, and its "Moved" one when it starts in a status other than "todo". Returns the task as
// read back.
Task create_task(Connection& db, const NewTask& task);

// create_task of new_task(title, bucket, project).
Task insert_task(Connection& db, std::string_view title, const std::optional<std::string>& bucket,
                 const std::optional<std::string>& project);

// Checks the fields present in the patch in a fixed order (title, priority, bucket, status), then
// writes them with updated_at in one statement; all or nothing: the first refused field is the
// error and nothing of the patch stays written. Returns the task as read back.
Task apply_task_patch(Connection& db, int64_t id, const TaskPatch& patch);

}  // namespace quillmark::plan

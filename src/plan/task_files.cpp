/*
 * Names attached paths and writes the changes to a task's files and comments, up to deleting the
 * task. Input is checked before the write lock is taken, so a blank comment or nameless path never
 * reaches the database. The adding and detaching operations then write and read the task back
 * under that one lock. Since load_task throws for a task that is gone, the read-back doubles as
 * the existence check and undoes the write.
 */
#include "plan/task_files.hpp"

#include <SQLiteCpp/Statement.h>

#include <vector>

#include "common/clock.hpp"
#include "common/error.hpp"
#include "common/text.hpp"
#include "plan/activity.hpp"
#include "plan/tasks.hpp"
#include "plan/write_lock.hpp"

namespace quillmark::plan {

namespace {

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

// Length of a leading drive ("C:") or network share ("\\server\share") prefix, which is no
// component of the path.
std::size_t prefix_length(std::string_view path) {
    // For "\\server\share\a.txt" the first round stops at 8 and steps over the separator to 9, the
    // second stops at 14, leaving "\a.txt". A bare "\\server" ends at its own length, so the
    // result never exceeds the path and remove_prefix stays in range.
    if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
        std::size_t pos = 2;
        for (int part = 0; part < 2; ++part) {
            while (pos < path.size() && !is_separator(path[pos])) ++pos;
            if (part == 0 && pos < path.size()) ++pos;
        }
        return pos;
    }
    const bool letter = path.size() >= 2 &&
                        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    // The drive needs no separator after it: "C:a.txt" leaves "a.txt".
    return letter && path[1] == ':' ? 2 : 0;
}

}  // namespace

std::optional<std::string> file_name_from_path(std::string_view path) {
    path.remove_prefix(prefix_length(path));
    std::string_view last;
    std::size_t pos = 0;
    // The bound includes the size itself: there the component is empty and pos then moves past the
    // end, which stops the loop.
    while (pos <= path.size()) {
        std::size_t end = pos;
        while (end < path.size() && !is_separator(path[end])) ++end;
        const std::string_view component = path.substr(pos, end - pos);
        // Keeps the latest real component: "/docs/./plan.txt/" yields docs, then plan.txt, and the
        // empty piece after the last slash changes nothing.
        if (!component.empty() && component != ".") last = component;
        pos = end + 1;
    }
    // ".." is refused only at the end, since its folder's name can't be told from the text:
    // "a/../b" gives "b", "a/.." gives none.
    if (last.empty() || last == "..") return std::nullopt;
    return std::string(last);
}

Task add_comment(Connection& db, int64_t task_id, std::string_view body) {
    const std::string clean_body = trim(body);
    if (clean_body.empty()) throw Error("Write something first.");
    return with_write_lock(db, [&] {
        {
            SQLite::Statement insert(
                db, "INSERT INTO task_comments (task_id, body, created_at) VALUES (?1, ?2, ?3)");
            insert.bind(1, static_cast<int64_t>(task_id));
            insert.bind(2, clean_body);
            insert.bind(3, static_cast<int64_t>(now_seconds()));
            insert.exec();
        }
        return load_task(db, task_id);
    });
}

Task attach_file(Connection& db, int64_t task_id, std::string_view path) {
    const std::optional<std::string> name = file_name_from_path(path);
    if (!name) throw Error("That isn't a file.");
    // The file, its sentence and the task read back stand or fall together.
    return with_write_lock(db, [&] {
        {
            SQLite::Statement insert(db,
                                     "INSERT OR IGNORE INTO task_files (task_id, path, name, "
                                     "added_at) VALUES (?1, ?2, ?3, ?4)");
            insert.bind(1, static_cast<int64_t>(task_id));
            // Stored untrimmed and unnormalised, so two spellings of one file are different paths
            // here.
            insert.bind(2, std::string(path));
            insert.bind(3, *name);
            insert.bind(4, static_cast<int64_t>(now_seconds()));
            insert.exec();
        }
        log_activity(db, task_id, attached_sentence(*name));
        return load_task(db, task_id);
    });
}

// An id that matches no file of this task deletes nothing and is no error; the task comes back
// unchanged.
Task detach_file(Connection& db, int64_t task_id, int64_t file_id) {
    return with_write_lock(db, [&] {
        {
            SQLite::Statement remove(db, "DELETE FROM task_files WHERE id = ?1 AND task_id = ?2");
            remove.bind(1, static_cast<int64_t>(file_id));
            remove.bind(2, static_cast<int64_t>(task_id));
            remove.exec();
        }
        return load_task(db, task_id);
    });
}

void delete_task(Connection& db, int64_t task_id) {
    // All or nothing: a failure part-way must not leave a task stripped of its files and updates.
    // The write lock is held from the read, so a task deleted meanwhile is not logged twice.
    with_write_lock(db, [&] {
        // Read first because the title is needed after the row is gone, and a missing task throws
        // here before anything is deleted or logged.
        const Task loaded = load_task(db, task_id);
        for (const char* sql :
             {"DELETE FROM task_files WHERE task_id = ?1",
              "DELETE FROM task_comments WHERE task_id = ?1", "DELETE FROM tasks WHERE id = ?1"}) {
            SQLite::Statement remove(db, sql);
            remove.bind(1, static_cast<int64_t>(task_id));
            remove.exec();
        }
        // Logged without a task id, as the task no longer exists.
        log_activity(db, std::nullopt, deleted_sentence(loaded.title));
    });
}

}  // namespace quillmark::plan

#include "plan/quick_notes.hpp"

#include <SQLiteCpp/Statement.h>

#include <string>

#include "common/clock.hpp"
#include "common/error.hpp"
#include "common/text.hpp"
#include "plan/columns.hpp"
#include "plan/database.hpp"
#include "plan/row_readers.hpp"
#include "plan/tasks.hpp"
#include "plan/value_sets.hpp"
#include "plan/write_lock.hpp"

namespace quillmark::plan {
namespace {

// The body up to its first line feed, without a carriage return just before it.
std::string_view first_line(std::string_view body) {
    std::string_view line = body.substr(0, body.find('\n'));
    if (line.size() < body.size() && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

}  // namespace

std::vector<QuickNote> list_open_notes(Connection& db) {
    SQLite::Statement query(db,
                            "SELECT id, body, created_at, done_at FROM quick_notes "
                            "WHERE done_at IS NULL ORDER BY created_at DESC, id DESC LIMIT ?1");
    query.bind(1, OPEN_NOTES_LIMIT);
    std::vector<QuickNote> notes;
    while (query.executeStep()) notes.push_back(read_quick_note_row(query));
    return notes;
}

void add_note(Connection& db, std::string_view body) {
    const std::string trimmed = trim(body);
    if (trimmed.empty()) throw Error("Write something first.");
    SQLite::Statement insert(db, "INSERT INTO quick_notes (body, created_at) VALUES (?1, ?2)");
    insert.bind(1, trimmed);
    insert.bind(2, now_seconds());
    insert.exec();
}

void finish_note(Connection& db, int64_t id) {
    SQLite::Statement update(db, "UPDATE quick_notes SET done_at = ?1 WHERE id = ?2");
    update.bind(1, now_seconds());
    update.bind(2, id);
    update.exec();
}

Task note_to_task(Connection& db, int64_t id) {
    // The task, its notes and the finished note stand or fall together: a failure part-way leaves
    // the note open and makes no task, so trying again makes one task, not two.
    return with_write_lock(db, [&] {
        std::string body;
        {
            SQLite::Statement query(db, "SELECT body FROM quick_notes WHERE id = ?1");
            query.bind(1, id);
            require_row(query);
            body = column_text(query, 0);
        }
        const std::string title = take_chars(first_line(body), NOTE_TITLE_MAX_CHARS);
        NewTask made = new_task(title, std::string(to_text(Bucket::Today)), std::nullopt);
        if (trim(body) != trim(title)) made.fields.notes = body;
        Task task = create_task(db, made);
        finish_note(db, id);
        return task;
    });
}

}  // namespace quillmark::plan

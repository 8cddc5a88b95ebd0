#pragma once
// Quick notes: lines jotted down before deciding what they are; open until finished or turned into
// a task on Today.
#include <cstdint>
#include <string_view>
#include <vector>

#include "plan/connection.hpp"
#include "plan/records.hpp"

namespace quillmark::plan {

inline constexpr int64_t OPEN_NOTES_LIMIT = 200;
inline constexpr size_t NOTE_TITLE_MAX_CHARS = 140;

// The open notes, newest first (the later of two notes made in one second first), at most
// OPEN_NOTES_LIMIT.
std::vector<QuickNote> list_open_notes(Connection& db);

// Stores the trimmed body ("Write something first." when blank).
void add_note(Connection& db, std::string_view body);

// Stamps the note finished; an unknown id changes nothing and is no error.
void finish_note(Connection& db, int64_t id);

// Makes a Today task from the note's first line (cut to NOTE_TITLE_MAX_CHARS characters), keeps the
// whole body as the task's notes when it says more than the title, and finishes the note, all or
// nothing. Returns the new task as read back.
Task note_to_task(Connection& db, int64_t id);

}  // namespace quillmark::plan

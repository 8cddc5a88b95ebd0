// Legacy quick-note dumps (typed or recorded) become quick notes.
#include <SQLiteCpp/Statement.h>

#include "legacy/legacy_values.hpp"
#include "legacy/walk_context.hpp"
#include "legacy/workspace_paths.hpp"

namespace quillmark::legacy {

void import_legacy_dump(WalkContext& walk, const nlohmann::json& dump) {
    const auto external_id = new_external_id(walk, dump, ImportedTable::QuickNotes);
    if (!external_id) return;
    const int64_t created_at = parse_timestamp(get_text(dump, "createdAt")).value_or(walk.now);
    const std::string title = get_text(dump, "title");
    const std::string audio_path = get_text(dump, "audioPath");

    std::string body;
    // An audio path alone makes a dump a voice note. The title "Standup" gives "Voice note:
    // Standup", a line break and the resolved path; the dump's "text" is not carried over.
    if (get_text(dump, "kind") == "voice" || !audio_path.empty()) {
        body = (title.empty() ? std::string("Voice note") : "Voice note: " + title) + "\n" +
               resolve_workspace_path(walk.root, audio_path);
    } else {
        body = join_texts(collect_note_parts({title, get_text(dump, "text")}), "\n");
    }
    // Only a typed dump can end here, as a voice body always has its label.
    if (body.empty()) {
        ++walk.summary.skipped;
        return;
    }

    std::optional<int64_t> done_at;
    const std::string status = get_text(dump, "status");
    if (status == "Dismissed" || status == "Converted") {
        // A closed dump always gets a done time: without a readable dismissal time it takes the
        // creation time, because a missing done_at is what dumps of any other status get.
        done_at = parse_timestamp(read_dismissed_at(dump)).value_or(created_at);
    }

    SQLite::Statement insert(
        walk.db,
        "INSERT INTO quick_notes (body, created_at, done_at, external_id) VALUES (?1, ?2, ?3, ?4)");
    insert.bind(1, body);
    insert.bind(2, created_at);
    bind_optional(insert, 3, done_at);
    insert.bind(4, *external_id);
    insert.exec();
    ++walk.summary.notes;
}

}  // namespace quillmark::legacy

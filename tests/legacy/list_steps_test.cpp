// What one element of each legacy list becomes: task, history, event, dump and routine rows.
#include <ctime>

#include "legacy_fixture.hpp"

namespace legacy_test {
namespace {

using ::testing::ElementsAre;

// "YYYY-MM-DDTHH:MM:SSZ" of an instant.
std::string rfc3339(int64_t instant) {
    const std::time_t t = static_cast<std::time_t>(instant);
    std::tm fields{};
    // Breaking the instant down in UTC makes the literal Z in the format true, whatever zone the
    // process runs in.
    gmtime_r(&t, &fields);
    // A four-digit year needs 20 characters plus the terminator, so 32 bytes leave room. If the
    // text ever outgrew the buffer, strftime would return 0 and leave its contents unspecified.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &fields);
    return text;
}

// Looks an imported row up by external_id, which is the legacy id behind a "quillmark:" prefix.
// All arguments are pasted into the SQL text unescaped, so a test id must not contain a single
// quote. The columns come back joined with "|" in the order asked for, and that order must match
// the expected strings in the case tables.
std::string row_of(SQLite::Database& db, const std::string& columns, const std::string& table,
                   const std::string& id) {
    const auto found = rows(
        db, "SELECT " + columns + " FROM " + table + " WHERE external_id = 'quillmark:" + id + "'");
    // Calling front() on an empty vector is undefined, so an absent row becomes a text that no
    // expected row equals, and the comparison fails readably.
    return found.empty() ? "(no row)" : found.front();
}

TEST_F(LegacyImportTest, TaskFieldsMapToTheTaskRow) {
    const std::string long_title(301 * 2, 'x');  // 301 two-byte characters below
    std::string accented;
    // Builds 301 characters of two bytes each, 602 bytes in all. Case t1 expects the first 600
    // bytes back, which shows that the title limit is 300 characters rather than bytes and that no
    // character is split.
    for (int i = 0; i < 301; ++i) accented += "\xC3\xA9";
    // The import is given NOW as its current time, so this is what created and updated hold when
    // the legacy task has no dates. With only createdAt, as in s4, updated and completed take that
    // value too.
    const std::string n = std::to_string(NOW);
    // An alternative key is tried when the first is absent or blank, not when it is unusable: d3
    // has a blank dueDate and uses deadline, while d2 has the unreadable "2024-6-30" and gets no
    // due time. A null counts as present, so e1 ignores estimatedMinutes. Due dates land at 17:00
    // on their day: 2024-06-30 starts at 1719705600, and 61200 seconds more give 1719766800.
    // Minutes round before they become seconds, so 90.5 gives 91 * 60 = 5460, and 1e30 is held at
    // the int64 maximum.
    const struct {
        json task;
        std::string row;  // title|notes|status|priority|bucket|estimate|tracked|timer|due|created|
                          // updated|completed
    } cases[] = {
        {{{"id", "s1"}, {"status", " Done "}},
         "Untitled task||done|normal|backlog|NULL|0|NULL|NULL|" + n + "|" + n + "|" + n},
        {{{"id", "s2"}, {"status", "done"}, {"title", "lower"}},
         "lower||todo|normal|backlog|NULL|0|NULL|NULL|" + n + "|" + n + "|NULL"},
        {{{"id", "s3"}, {"status", "In progress"}},
         "Untitled task||todo|normal|backlog|NULL|0|NULL|NULL|" + n + "|" + n + "|NULL"},
        {{{"id", "s4"}, {"status", "Closed"}, {"createdAt", "2025-02-20T08:00:00Z"}},
         "Untitled task||done|normal|backlog|NULL|0|NULL|NULL|1740038400|1740038400|1740038400"},
        {{{"id", "s5"},
          {"status", "Waiting/Blocked"},
          {"updatedAt", "2025-02-25T10:00:00Z"},
          {"workSessions", {{{"startedAt", "2025-02-24T09:00:00Z"}}}}},
         "Untitled task||waiting|normal|backlog|NULL|0|NULL|NULL|" + n + "|1740477600|NULL"},
        {{{"id", "s6"},
          {"status", "In Progress"},
          {"workSessions", {{{"startedAt", "2024-05-02T11:00:00+02:00"}}}}},
         "Untitled task||in_progress|normal|backlog|NULL|0|1714640400|NULL|" + n + "|" + n +
             "|NULL"},
        {{{"id", "s7"},
          {"status", "In Progress"},
          {"workSessions",
           {{{"startedAt", "2024-05-02T08:00:00Z"}, {"endedAt", "soon"}},
            {{"startedAt", "yesterday"}},
            {{"startedAt", "2024-05-02T09:00:00Z"}}}}},
         "Untitled task||in_progress|normal|backlog|NULL|0|NULL|NULL|" + n + "|" + n + "|NULL"},
        {{{"id", "s8"},
          {"status", "In Progress"},
          {"workSessions",
           {"not a session", {{"startedAt", " "}, {"start", "2024-05-02T09:00:00Z"}}}}},
         "Untitled task||in_progress|normal|backlog|NULL|0|NULL|NULL|" + n + "|" + n + "|NULL"},
        {{{"id", "s9"},
          {"status", "In Progress"},
          {"workSessions",
           {{{"end", "x"}}, {{"startedAt", " "}, {"start", "2024-05-02T09:00:00Z"}}}}},
         "Untitled task||in_progress|normal|backlog|NULL|0|1714640400|NULL|" + n + "|" + n +
             "|NULL"},
        {{{"id", "d1"}, {"dueDate", "2024-06-30T23:59:59Z"}, {"priority", "P1"}},
         "Untitled task||todo|high|backlog|NULL|0|NULL|1719766800|" + n + "|" + n + "|NULL"},
        {{{"id", "d2"}, {"dueDate", "2024-6-30"}, {"deadline", "2024-07-01"}, {"priority", "P3"}},
         "Untitled task||todo|low|backlog|NULL|0|NULL|NULL|" + n + "|" + n + "|NULL"},
        {{{"id", "d3"}, {"dueDate", " "}, {"deadline", "2024-07-01"}, {"priority", "p1"}},
         "Untitled task||todo|normal|backlog|NULL|0|NULL|1719853200|" + n + "|" + n + "|NULL"},
        {{{"id", "e1"}, {"estimateMinutes", nullptr}, {"estimatedMinutes", 30}, {"priority", "P2"}},
         "Untitled task||todo|normal|backlog|NULL|0|NULL|NULL|" + n + "|" + n + "|NULL"},
        {{{"id", "e2"}, {"estimatedMinutes", "45"}, {"actualMinutes", 90.5}},
         "Untitled task||todo|normal|backlog|45|5460|NULL|NULL|" + n + "|" + n + "|NULL"},
        {{{"id", "e3"}, {"estimateMinutes", 0.4}, {"actualMinutes", -3}},
         "Untitled task||todo|normal|backlog|NULL|0|NULL|NULL|" + n + "|" + n + "|NULL"},
        {{{"id", "e4"}, {"estimateMinutes", -5}, {"actualMinutes", 1e30}},
         "Untitled task||todo|normal|backlog|NULL|9223372036854775807|NULL|NULL|" + n + "|" + n +
             "|NULL"},
        {{{"id", "e5"}, {"estimateMinutes", 0.5}},
         "Untitled task||todo|normal|backlog|1|0|NULL|NULL|" + n + "|" + n + "|NULL"},
        {{{"id", "n1"},
          {"notes", " Call "},
          {"nextStep", "Email"},
          {"owner", "Bo"},
          {"responsiblePerson", "Cy"},
          {"sprintBucket", "someday"},
          {"bucket", "today"}},
         "Untitled task|Call\n\nNext step: Email\n\nOwner: Bo|todo|normal|backlog|NULL|0|NULL|"
         "NULL|" +
             n + "|" + n + "|NULL"},
        {{{"id", "n2"}, {"responsiblePerson", "Cy"}, {"sprintBucket", "This-Week"}},
         "Untitled task|Owner: Cy|todo|normal|backlog|NULL|0|NULL|NULL|" + n + "|" + n + "|NULL"},
        {{{"id", "n3"}, {"nextStep", "  "}, {"sprint", "next-week"}, {"title", 5}},
         "Untitled task||todo|normal|next_week|NULL|0|NULL|NULL|" + n + "|" + n + "|NULL"},
        {{{"id", "t1"}, {"title", accented}, {"bucket", "today"}},
         accented.substr(0, 600) + "||todo|normal|today|NULL|0|NULL|NULL|" + n + "|" + n + "|NULL"},
        {{{"id", "t2"}, {"title", " "}, {"action", " Act "}, {"sprintBucket", "this-week"}},
         "Act||todo|normal|this_week|NULL|0|NULL|NULL|" + n + "|" + n + "|NULL"},
    };
    // The s cases pin the running timer. It is set only for "In Progress", from the first session
    // without an end. In s9 the first entry has an end, so the second supplies 1714640400. In s7
    // the first open session starts "yesterday", which cannot be read, and the valid one after it
    // is not tried. In s8 a plain string takes that first place, with the same result.
    json document = {{"tasks", json::array()}};
    for (const auto& c : cases) document["tasks"].push_back(c.task);
    // The numbers are tasks, events, notes, routines, files and skipped, in that order. An
    // unreadable field falls back to a default and does not make its task count as skipped.
    EXPECT_THAT(counts(import(document)), ElementsAre(std::size(cases), 0, 0, 0, 0, 0));
    // The lookup uses operator[] on a const json, which is undefined for a missing key, so every
    // case must carry an id.
    for (const auto& c : cases) {
        EXPECT_EQ(row_of(db,
                         "title, notes, status, priority, bucket, estimate_minutes, "
                         "tracked_seconds, timer_started_at, due_at, created_at, updated_at, "
                         "completed_at",
                         "tasks", c.task["id"]),
                  c.row)
            << c.task.dump();
    }
    // Open or unreadable work sessions give no time entries.
    EXPECT_TRUE(rows(db, "SELECT * FROM time_entries").empty());
}

// Covers the lists nested in a task and the top-level files linked to it. Logged minutes from
// timeEntries become comments, while only workSessions fill the time_entries table. Entries that
// cannot be used are dropped one by one without losing the task.
TEST_F(LegacyImportTest, TaskHistoryKeepsOnlyUsableEntries) {
    const json document = json::parse(R"({
      "tasks": [{
        "id": "h", "createdAt": "2025-02-20T08:00:00Z",
        "workSessions": [
          {"start": "2025-02-24T09:00:00Z", "end": "2025-02-24T09:30:00Z"},
          {"startedAt": " ", "start": "2025-02-24T10:00:00Z", "endedAt": "2025-02-24T10:15:00Z"},
          {"startedAt": "10am", "start": "2025-02-24T11:00:00Z", "end": "2025-02-24T12:00:00Z"},
          {"startedAt": "2025-02-24T13:00:00Z", "endedAt": "2025-02-24T13:00:00Z"},
          {"startedAt": "2025-02-24T14:00:00Z", "endedAt": "2025-02-24T13:59:59Z"},
          {"startedAt": "2025-02-24T15:00:00Z"}],
        "comments": [{"text": "   "}, {"text": "  padded  "}, {"text": 7},
                     {"text": "dated", "createdAt": "2025-02-21T09:00:00Z"}],
        "timeEntries": [{"minutes": 0.4}, {"minutes": 0.5}, {"minutes": "30", "note": "  "},
                        {"minutes": " 30"}, {"minutes": -5}, {"minutes": 1e30},
                        {"minutes": "inf", "note": "forever"}, {"note": "none"}],
        "materials": [{"path": "docs/plan.pdf"}, {"path": "docs//plan.pdf", "addedAt": "2025-02-22T00:00:00Z"},
                      {"path": "/abs/notes.txt", "addedAt": "2025-02-22T00:00:00Z"}, {"path": " "},
                      {"path": "docs/..", "addedAt": "2025-02-22T00:00:00Z"}]
      }],
      "files": [{"linkedTaskId": " h ", "workspacePath": "docs/plan.pdf"},
                {"linkedTaskId": "h", "workspacePath": "shared/brief.md"},
                {"linkedTaskId": "", "workspacePath": "x.md"},
                {"linkedTaskId": "h", "workspacePath": "  "},
                {"linkedTaskId": "nobody", "workspacePath": "y.md"}]
    })");
    // Four files remain from five materials and five links. Both spellings of docs/plan.pdf and
    // the link to it share one row, and blank paths, a blank task id and the unknown task "nobody"
    // drop out. Skipped stays 0, so dropped nested entries and links are not counted there.
    EXPECT_THAT(counts(import(document)), ElementsAre(1, 0, 0, 0, 4, 0));
    // Two of six sessions survive. A blank startedAt gives way to start, but "10am" is not blank
    // and loses its session although start is valid. A session must also end after it starts, so
    // equal times, a reversed pair and an open end leave no row.
    EXPECT_THAT(rows(db, "SELECT started_at, ended_at FROM time_entries ORDER BY id"),
                ElementsAre("1740387600|1740389400", "1740391200|1740392100"));
    // Comments without a date take the task's createdAt, 1740038400. Logged minutes round first
    // and are kept only if above zero: 0.4 becomes 0 and disappears, 0.5 becomes 1. The text "30"
    // is read as a number, but " 30" with its leading space is not. Both 1e30 and "inf" are held
    // at the int64 maximum.
    EXPECT_THAT(rows(db, "SELECT body, created_at FROM task_comments ORDER BY id"),
                ElementsAre("padded|1740038400", "dated|1740128400", "Logged 1 min|1740038400",
                            "Logged 30 min|1740038400", "Logged 9223372036854775807 min|1740038400",
                            "Logged 9223372036854775807 min: forever|1740038400"));
    // Relative paths are resolved against the workspace folder, and absolute ones are kept. For
    // the duplicate plan.pdf the first entry wins, so its added_at is the task's creation time and
    // not the later addedAt. A linked file without a date gets NOW instead.
    const std::string r = root.string();
    EXPECT_THAT(
        rows(db, "SELECT path, name, added_at FROM task_files ORDER BY id"),
        ElementsAre(r + "/docs/plan.pdf|plan.pdf|1740038400", "/abs/notes.txt|notes.txt|1740182400",
                    // No last component: the whole path names the file.
                    r + "/docs/..|" + r + "/docs/..|1740182400",
                    r + "/shared/brief.md|brief.md|" + std::to_string(NOW)));
    // The imported update takes its place among the task's updates by its time.
    EXPECT_EQ(rows(db, "SELECT body FROM task_comments ORDER BY created_at, id LIMIT 1").front(),
              "padded");
}

TEST_F(LegacyImportTest, EventsBecomeTasksDueAtTheirStart) {
    // Start times are offsets from NOW written with whole seconds, so the due_at read back must
    // equal the offset exactly.
    const auto at = [](int64_t offset) { return rfc3339(NOW + offset); };
    const std::string n = std::to_string(NOW);
    const auto s = [](int64_t offset) { return std::to_string(NOW + offset); };
    // Without reminderMinutes the reminder comes 4500 seconds (75 minutes) before the start, or
    // 86400 for a major event. A given value replaces either default: 2.5 rounds to 3 minutes, so
    // 1728000 - 180 = 1727820, while null, true, " 30" and negative numbers mean no lead at all.
    // Once the reminder time has passed, reminded_at is set to NOW, so no old reminder is left
    // pending. A notificationSentAt does the same even when its text is not a date.
    const struct {
        json event;
        std::string row;  // status|priority|bucket|due|remind|reminded|completed
    } cases[] = {
        {{{"id", "past"}, {"startsAt", at(-1)}},
         "done|normal|today|" + s(-1) + "|" + s(-4501) + "|" + n + "|" + s(-1)},
        {{{"id", "running"}, {"startsAt", at(-3600)}, {"endsAt", at(3600)}},
         "todo|normal|today|" + s(-3600) + "|" + s(-8100) + "|" + n + "|NULL"},
        {{{"id", "ends-now"}, {"startsAt", at(-60)}, {"endsAt", at(0)}},
         "todo|normal|today|" + s(-60) + "|" + s(-4560) + "|" + n + "|NULL"},
        {{{"id", "b1"}, {"startsAt", at(86399)}},
         "todo|normal|today|" + s(86399) + "|" + s(81899) + "|NULL|NULL"},
        {{{"id", "b2"}, {"startsAt", at(86400)}, {"type", "Major"}},
         "todo|normal|this_week|" + s(86400) + "|" + s(81900) + "|NULL|NULL"},
        {{{"id", "b3"}, {"startsAt", at(604800)}},
         "todo|normal|next_week|" + s(604800) + "|" + s(600300) + "|NULL|NULL"},
        {{{"id", "b4"}, {"startsAt", at(1209600)}},
         "todo|normal|backlog|" + s(1209600) + "|" + s(1205100) + "|NULL|NULL"},
        {{{"id", "major"}, {"startsAt", at(3 * 86400)}, {"type", " major "}},
         "todo|high|this_week|" + s(259200) + "|" + s(172800) + "|NULL|NULL"},
        {{{"id", "r30"}, {"startsAt", at(1728000)}, {"reminderMinutes", 30}},
         "todo|normal|backlog|" + s(1728000) + "|" + s(1726200) + "|NULL|NULL"},
        {{{"id", "r30t"}, {"startsAt", at(1728000)}, {"reminderMinutes", "30"}},
         "todo|normal|backlog|" + s(1728000) + "|" + s(1726200) + "|NULL|NULL"},
        {{{"id", "r30s"}, {"startsAt", at(1728000)}, {"reminderMinutes", " 30"}},
         "todo|normal|backlog|" + s(1728000) + "|" + s(1728000) + "|NULL|NULL"},
        {{{"id", "rneg"}, {"startsAt", at(1728000)}, {"reminderMinutes", -10}},
         "todo|normal|backlog|" + s(1728000) + "|" + s(1728000) + "|NULL|NULL"},
        {{{"id", "rnull"},
          {"startsAt", at(1728000)},
          {"reminderMinutes", nullptr},
          {"type", "major"}},
         "todo|high|backlog|" + s(1728000) + "|" + s(1728000) + "|NULL|NULL"},
        {{{"id", "rtrue"}, {"startsAt", at(1728000)}, {"reminderMinutes", true}},
         "todo|normal|backlog|" + s(1728000) + "|" + s(1728000) + "|NULL|NULL"},
        {{{"id", "r2.5"}, {"startsAt", at(1728000)}, {"reminderMinutes", 2.5}},
         "todo|normal|backlog|" + s(1728000) + "|" + s(1727820) + "|NULL|NULL"},
        {{{"id", "rlong"}, {"startsAt", at(3600)}, {"reminderMinutes", 120}},
         "todo|normal|today|" + s(3600) + "|" + s(-3600) + "|" + n + "|NULL"},
        {{{"id", "sent"}, {"startsAt", at(1728000)}, {"notificationSentAt", "long ago"}},
         "todo|normal|backlog|" + s(1728000) + "|" + s(1723500) + "|" + n + "|NULL"},
    };
    json document = {{"events", json::array()}};
    for (const auto& c : cases) document["events"].push_back(c.event);
    // An event needs a start with a time of day. A missing start, a bare date and a blank one are
    // each counted as skipped, unlike bad optional fields, which only fall back.
    document["events"].push_back({{"id", "no-start"}});
    document["events"].push_back({{"id", "day-only"}, {"startsAt", "2025-03-04"}});
    document["events"].push_back({{"id", "blank-start"}, {"startsAt", " "}});
    // Events are counted in their own slot, so the task count is 0 although their rows are read
    // from the tasks table below.
    EXPECT_THAT(counts(import(document)), ElementsAre(0, std::size(cases), 0, 0, 0, 3));
    for (const auto& c : cases) {
        EXPECT_EQ(
            row_of(db, "status, priority, bucket, due_at, remind_at, reminded_at, completed_at",
                   "tasks", c.event["id"]),
            c.row)
            << c.event.dump();
    }
}

// Checks how an event's time, place and notes are folded into the task's notes. The clock text
// depends on the UTC zone set by the fixture; in another zone the same instants would print other
// hours.
TEST_F(LegacyImportTest, EventTitlesNotesAndTimes) {
    // Event titles of 500 characters are kept whole, whereas the task test cuts a title at 300.
    const std::string long_title(500, 'e');
    import(
        {{ "events",
           { {{"id", "full"},
              {"title", " Review "},
              {"startsAt", "2025-03-04T14:05:00Z"},
              {"location", " Room 4 "},
              {"notes", " Bring slides "},
              { "createdAt",
                "2025-02-20T08:00:00Z" }},
             {{"id", "bare"},
              {"title", long_title},
              {"startsAt", "2025-03-04T00:30:00Z"},
              {"type", "major"},
              {"location", " "},
              { "updatedAt",
                "2025-02-25T10:00:00Z" }},
             { {"id", "untitled"},
               { "startsAt",
                 "2025-03-04T12:00:00Z" } } } }});
    EXPECT_EQ(row_of(db, "title, notes, created_at, updated_at", "tasks", "full"),
              "Review|Meeting at Tue 4 Mar, 2:05 PM\n\nWhere: Room 4\n\nBring slides|1740038400|"
              "1740038400");
    // The 12-hour clock is checked at both ends: 00:30 must print as 12:30 AM, and 12:00 in the
    // next check as 12:00 PM. The blank location adds no "Where" line.
    EXPECT_EQ(
        row_of(db, "title, notes, created_at, updated_at", "tasks", "bare"),
        long_title + "|Deadline at Tue 4 Mar, 12:30 AM|" + std::to_string(NOW) + "|1740477600");
    EXPECT_EQ(
        row_of(db, "title, notes, project, estimate_minutes, tracked_seconds", "tasks", "untitled"),
        "Untitled event|Meeting at Tue 4 Mar, 12:00 PM||NULL|0");
}

// A dump is a voice note if its kind is exactly "voice" or it has an audioPath; "Voice" alone
// makes it plain text. A voice note's body is its heading and the audio path, and its text is left
// out, as "gone" shows in v2. Without an audioPath the path line is the workspace folder itself.
TEST_F(LegacyImportTest, DumpsBecomeQuickNotes) {
    const std::string r = root.string();
    const std::string n = std::to_string(NOW);
    // Only "Dismissed" and "Converted" close a note, after trimming but with exact case, so t3
    // stays open. done_at is dismissedAt if readable, otherwise the creation time: "later" in d2
    // gives 1740726000, and d3, with no dates, gets NOW in both columns.
    const struct {
        json dump;
        std::string row;  // body|created_at|done_at
    } cases[] = {
        {{{"id", "v1"}, {"kind", "voice"}}, "Voice note\n" + r + "|" + n + "|NULL"},
        {{{"id", "v2"}, {"title", "  Call  "}, {"audioPath", "audio/call.m4a"}, {"text", "gone"}},
         "Voice note: Call\n" + r + "/audio/call.m4a|" + n + "|NULL"},
        {{{"id", "v3"}, {"audioPath", "/rec/a.m4a"}, {"createdAt", "2025-02-28T07:00:00Z"}},
         "Voice note\n/rec/a.m4a|1740726000|NULL"},
        {{{"id", "t1"}, {"kind", "Voice"}, {"title", "Heading"}}, "Heading|" + n + "|NULL"},
        {{{"id", "t2"}, {"title", "Heading"}, {"text", " Body "}}, "Heading\nBody|" + n + "|NULL"},
        {{{"id", "t3"}, {"text", "Body only"}, {"status", "dismissed"}},
         "Body only|" + n + "|NULL"},
        {{{"id", "d1"},
          {"text", "x"},
          {"status", " Dismissed "},
          {"dismissedAt", "2025-03-01T08:00:00Z"},
          {"createdAt", "2025-02-28T07:00:00Z"}},
         "x|1740726000|1740816000"},
        {{{"id", "d2"},
          {"text", "y"},
          {"status", "Converted"},
          {"dismissedAt", "later"},
          {"createdAt", "2025-02-28T07:00:00Z"}},
         "y|1740726000|1740726000"},
        {{{"id", "d3"}, {"text", "z"}, {"status", "Dismissed"}}, "z|" + n + "|" + n},
    };
    json document = {{"dumps", json::array()}};
    for (const auto& c : cases) document["dumps"].push_back(c.dump);
    // Three entries that must be skipped: one with neither title nor text, one whose id is a
    // number, and one that is not an object.
    document["dumps"].push_back({{"id", "empty"}, {"title", " "}, {"text", ""}});
    document["dumps"].push_back({{"id", 42}, {"text", "numeric id"}});
    document["dumps"].push_back("just text");
    EXPECT_THAT(counts(import(document)), ElementsAre(0, 0, std::size(cases), 0, 0, 3));
    for (const auto& c : cases) {
        EXPECT_EQ(row_of(db, "body, created_at, done_at", "quick_notes", c.dump["id"]), c.row)
            << c.dump.dump();
    }
}

// Frequency, day list and window are each reduced to a fixed default when not understood: every
// day, day 1 for weekly, and minute 540, which is 9:00. "Monthly" with a capital is therefore
// imported as daily, while exact "monthly" is skipped.
TEST_F(LegacyImportTest, RoutinesTakeDaysWindowsAndEstimates) {
    const std::string n = std::to_string(NOW);
    // Weekly days keep their order and repeats, so 5,1,5 is stored as is, but 7, "3" and 3.0 are
    // all refused and leave day 1. Only the first preferred window counts: in p4 the 5 comes first
    // and the "pm" behind it is not tried. Only a real false turns a routine off; the text "false"
    // leaves it active.
    const struct {
        json routine;
        std::string row;  // title|days|remind_minute|active|estimate|created_at
    } cases[] = {
        {{{"id", "Mo"}, {"frequency", "Monthly"}}, "Routine|0,1,2,3,4,5,6|540|1|NULL|" + n},
        {{{"id", "w1"}, {"frequency", "weekly"}, {"days", {5, 1, 5}}},
         "Routine|5,1,5|540|1|NULL|" + n},
        {{{"id", "w2"}, {"frequency", "weekly"}}, "Routine|1|540|1|NULL|" + n},
        {{{"id", "w3"}, {"frequency", " weekly "}, {"days", "1,2"}}, "Routine|1|540|1|NULL|" + n},
        {{{"id", "w4"}, {"frequency", "weekly"}, {"days", json::array()}},
         "Routine|1|540|1|NULL|" + n},
        {{{"id", "w5"}, {"frequency", "weekly"}, {"days", {7, "3", 3.0}}},
         "Routine|1|540|1|NULL|" + n},
        {{{"id", "wd"}, {"frequency", "weekdays"}, {"preferredWindows", {"noon"}}},
         "Routine|1,2,3,4,5|660|1|NULL|" + n},
        {{{"id", "p1"}, {"preferredWindows", {"morning", "evening"}}},
         "Routine|0,1,2,3,4,5,6|540|1|NULL|" + n},
        {{{"id", "p2"}, {"preferredWindows", {" pm"}}}, "Routine|0,1,2,3,4,5,6|540|1|NULL|" + n},
        {{{"id", "p3"}, {"preferredWindows", {"PM"}}}, "Routine|0,1,2,3,4,5,6|540|1|NULL|" + n},
        {{{"id", "p4"}, {"preferredWindows", {5, "pm"}}}, "Routine|0,1,2,3,4,5,6|540|1|NULL|" + n},
        {{{"id", "p5"}, {"preferredWindows", "pm"}}, "Routine|0,1,2,3,4,5,6|540|1|NULL|" + n},
        {{{"id", "p6"}, {"preferredWindows", {"afternoon"}}},
         "Routine|0,1,2,3,4,5,6|840|1|NULL|" + n},
        {{{"id", "p7"}, {"preferredWindows", {"late-day"}}},
         "Routine|0,1,2,3,4,5,6|960|1|NULL|" + n},
        {{{"id", "t1"}, {"title", " "}, {"name", " Gym "}, {"active", "false"}},
         "Gym|0,1,2,3,4,5,6|540|1|NULL|" + n},
        {{{"id", "t2"}, {"title", "Read"}, {"name", "Other"}, {"active", false}},
         "Read|0,1,2,3,4,5,6|540|0|NULL|" + n},
        {{{"id", "m1"}, {"durationMinutes", 25}, {"createdAt", "2025-01-01T00:00:00Z"}},
         "Routine|0,1,2,3,4,5,6|540|1|25|1735689600"},
        {{{"id", "m2"}, {"durationMinutes", "25"}}, "Routine|0,1,2,3,4,5,6|540|1|25|" + n},
        {{{"id", "m3"}, {"durationMinutes", " 25"}}, "Routine|0,1,2,3,4,5,6|540|1|NULL|" + n},
        {{{"id", "m4"}, {"durationMinutes", 0.4}}, "Routine|0,1,2,3,4,5,6|540|1|NULL|" + n},
        {{{"id", "m5"}, {"durationMinutes", 0.5}}, "Routine|0,1,2,3,4,5,6|540|1|1|" + n},
        {{{"id", "m6"}, {"durationMinutes", -10}}, "Routine|0,1,2,3,4,5,6|540|1|NULL|" + n},
        {{{"id", "m7"}, {"durationMinutes", 1e30}},
         "Routine|0,1,2,3,4,5,6|540|1|9223372036854775807|" + n},
    };
    json document = {{"settings", {{"routines", json::array()}}}};
    for (const auto& c : cases) document["settings"]["routines"].push_back(c.routine);
    document["settings"]["routines"].push_back({{"id", "rent"}, {"frequency", "monthly"}});
    document["settings"]["routines"].push_back({{"id", 3}});
    // The two skipped entries are the monthly routine and the one with a numeric id.
    EXPECT_THAT(counts(import(document)), ElementsAre(0, 0, 0, std::size(cases), 0, 2));
    for (const auto& c : cases) {
        EXPECT_EQ(row_of(db, "title, days, remind_minute, active, estimate_minutes, created_at",
                         "routines", c.routine["id"]),
                  c.row)
            << c.routine.dump();
    }
    // Imported routines start with no last run. The import that follows finds every routine
    // already present, so each counts as skipped along with the two refused before, and none is
    // added twice.
    EXPECT_EQ(rows(db, "SELECT COUNT(*) FROM routines WHERE last_run_on IS NOT NULL").front(), "0");
    // A monthly routine stays out on every run.
    EXPECT_THAT(counts(import(document)), ElementsAre(0, 0, 0, 0, 0, std::size(cases) + 2));
}

}  // namespace
}  // namespace legacy_test

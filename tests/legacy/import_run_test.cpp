// Whole import runs: what a first run writes, what a second run over a grown workspace adds, and
// that a failed run keeps nothing.
#include <sqlite3.h>

#include "legacy/workspace_walk.hpp"
#include "legacy_fixture.hpp"

namespace legacy_test {
namespace {

using ::testing::ElementsAre;

// The entries mix usable items with ones the import must pass over. The blank task id and the
// monthly routine count as skipped; the two file links without a task yet and the entry that is no
// object are dropped without being counted.
json first_workspace() {
    return json::parse(R"({
      "version": 3,
      "tasks": [
        {"id": "t-report", "title": "Quarterly report", "status": "Done", "priority": "P1",
         "sprintBucket": "this-week", "createdAt": "2025-02-20T08:00:00Z",
         "updatedAt": "2025-02-25T10:00:00Z", "completedAt": "2025-02-26T16:30:00Z",
         "notes": "Numbers from finance", "nextStep": "Send to board", "owner": "Ann",
         "dueDate": "2025-02-28", "estimateMinutes": 120, "actualMinutes": 95,
         "workSessions": [
           {"startedAt": "2025-02-24T09:00:00Z", "endedAt": "2025-02-24T10:30:00Z"},
           {"start": "2025-02-25T13:00:00Z", "end": "2025-02-25T13:20:00Z"},
           {"startedAt": "2025-02-25T14:00:00Z"}],
         "comments": [{"text": " Draft sent ", "createdAt": "2025-02-24T11:00:00Z"}, {"text": "  "}],
         "timeEntries": [{"minutes": 45, "note": "charts", "createdAt": "2025-02-24T12:00:00Z"},
                         {"minutes": "30"}, {"minutes": 0.4}],
         "materials": [{"path": "docs/report.xlsx", "addedAt": "2025-02-21T09:00:00Z"},
                       {"path": "docs\\report.xlsx"}]},
        {"id": "t-deck", "action": "Board deck", "status": "In Progress", "priority": "P3",
         "bucket": "today", "createdAt": "2025-03-01T09:00:00Z",
         "workSessions": [{"startedAt": "2025-03-03T08:00:00Z"}]},
        {"id": "  ", "title": "No identity"}
      ],
      "files": [
        {"linkedTaskId": "t-deck", "workspacePath": "slides/deck.key",
         "importedAt": "2025-03-01T10:00:00Z"},
        {"linkedTaskId": "e-review", "workspacePath": "notes/review.md"},
        {"linkedTaskId": "t-missing", "workspacePath": "x.txt"},
        "not an entry"
      ],
      "events": [
        {"id": "e-review", "title": "Design review", "type": "meeting",
         "startsAt": "2025-03-05T14:00:00Z", "endsAt": "2025-03-05T15:00:00Z", "location": "Room 4"},
        {"id": "e-launch", "title": "Launch", "type": "major", "startsAt": "2025-02-27T17:00:00Z"}
      ],
      "dumps": [
        {"id": "d-idea", "title": "Idea", "text": "Weekly digest", "createdAt": "2025-02-28T07:00:00Z"},
        {"id": "d-call", "kind": "voice", "title": "Call back", "audioPath": "audio/call.m4a",
         "status": "Dismissed", "createdAt": "2025-02-28T08:00:00Z",
         "dismissedAt": "2025-03-01T08:00:00Z"}
      ],
      "settings": {"theme": "dark", "routines": [
        {"id": "r-standup", "title": "Standup", "frequency": "weekdays",
         "preferredWindows": ["morning"], "durationMinutes": 15, "createdAt": "2025-01-01T00:00:00Z"},
        {"id": "r-rent", "title": "Pay rent", "frequency": "monthly"}
      ]}
    })");
}

TEST_F(LegacyImportTest, FirstRunWritesEveryListAndSecondRunOnlyWhatIsNew) {
    const std::string r = root.string();
    // The counts are tasks, events, notes, routines, files and skipped, in that order. Two files
    // are the one under "materials" and the deck; the backslash spelling of the report is the same
    // path and is stored once.
    EXPECT_THAT(counts(import(first_workspace())), ElementsAre(2, 2, 2, 1, 2, 2));

    // Tasks are walked from the back, so t-deck gets id 1. Tracked time comes from actualMinutes,
    // 95 * 60 = 5700, not from the sessions, which add up to 6600. A due date without a time means
    // 17:00 UTC. Launch began before NOW, so it arrives done and already reminded. Its reminder
    // lies 86400 seconds before the start, the meeting's 4500.
    EXPECT_THAT(
        rows(db,
             "SELECT id, external_id, title, notes, status, priority, bucket, estimate_minutes, "
             "tracked_seconds, timer_started_at, due_at, sort_order, created_at, updated_at, "
             "completed_at, remind_at, reminded_at FROM tasks ORDER BY id"),
        ElementsAre(
            "1|quillmark:t-deck|Board deck||in_progress|low|today|NULL|0|1740988800|NULL|1.0|"
            "1740819600|1740819600|NULL|NULL|NULL",
            "2|quillmark:t-report|Quarterly report|Numbers from finance\n\nNext step: Send to "
            "board\n\nOwner: Ann|done|high|this_week|120|5700|NULL|1740762000|2.0|1740038400|"
            "1740477600|1740587400|NULL|NULL",
            "3|quillmark:e-launch|Launch|Deadline at Thu 27 Feb, 5:00 PM|done|high|today|NULL|0|"
            "NULL|1740675600|3.0|1741000000|1741000000|1740675600|1740589200|1741000000",
            "4|quillmark:e-review|Design review|Meeting at Wed 5 Mar, 2:00 PM\n\nWhere: Room "
            "4|todo|normal|this_week|NULL|0|NULL|1741183200|4.0|1741000000|1741000000|NULL|"
            "1741178700|NULL"));
    // Both spellings of a session's bounds are read. Sessions without an end give no row here: the
    // one on t-deck became its running timer above, while the finished t-report gets no timer.
    EXPECT_THAT(rows(db, "SELECT task_id, started_at, ended_at FROM time_entries ORDER BY id"),
                ElementsAre("2|1740387600|1740393000", "2|1740488400|1740489600"));
    // Logged time becomes a comment. Minutes may be a number or a numeric string, 0.4 is too
    // little to log, and blank comments are dropped. The entry without a time of its own takes the
    // task's creation time, 1740038400.
    EXPECT_THAT(rows(db, "SELECT task_id, body, created_at FROM task_comments ORDER BY id"),
                ElementsAre("2|Draft sent|1740394800", "2|Logged 45 min: charts|1740398400",
                            "2|Logged 30 min|1740038400"));
    // notes/review.md is absent because files are linked before events are written, so its event
    // has no task yet.
    EXPECT_THAT(rows(db, "SELECT task_id, path, name, added_at FROM task_files ORDER BY id"),
                ElementsAre("2|" + r + "/docs/report.xlsx|report.xlsx|1740128400",
                            "1|" + r + "/slides/deck.key|deck.key|1740823200"));
    // Dumps are walked from the back too, so the call comes first. Its dismissal time becomes
    // done_at, and the audio path is made absolute under the workspace root.
    EXPECT_THAT(rows(db, "SELECT id, body, created_at, done_at, external_id FROM quick_notes"),
                ElementsAre("1|Voice note: Call back\n" + r +
                                "/audio/call.m4a|1740729600|1740816000|quillmark:d-call",
                            "2|Idea\nWeekly digest|1740726000|NULL|quillmark:d-idea"));
    // "weekdays" turns into days 1 to 5 and "morning" into minute 540, which is 9:00. The monthly
    // routine is not written.
    EXPECT_THAT(rows(db,
                     "SELECT title, project, priority, estimate_minutes, days, remind_minute, "
                     "active, last_run_on, created_at, external_id FROM routines"),
                ElementsAre("Standup||normal|15|1,2,3,4,5|540|1|NULL|1735689600|"
                            "quillmark:r-standup"));
    EXPECT_THAT(rows(db, "SELECT at, task_id, summary FROM plan_activity"),
                ElementsAre("1741000000|NULL|Brought in 2 tasks, 2 events, 2 notes and 1 routines "
                            "from Quillmark"));
    EXPECT_EQ(imported_at(), "1741000000");

    // The organizer went on: a new task, event, dump and routine, and a comment on an old task.
    json grown = first_workspace();
    // Inserting at the front shifts t-report from index 0 to 1, which the next line relies on.
    grown["tasks"].insert(grown["tasks"].begin(),
                          json::parse(R"({"id": "t-invoice", "title": "Invoice"})"));
    grown["tasks"][1]["comments"].push_back(json::parse(R"({"text": "Late comment"})"));
    grown["events"].push_back(
        json::parse(R"({"id": "e-demo", "title": "Demo", "startsAt": "2025-03-20T09:00:00Z"})"));
    grown["dumps"].push_back(json::parse(R"({"id": "d-new", "text": "Buy stamps"})"));
    grown["settings"]["routines"].push_back(
        json::parse(R"({"id": "r-gym", "name": "Gym", "frequency": "weekly", "days": [1, 3]})"));
    clock.set(NOW + 3600);
    // Nine skipped are the blank id and two known tasks, two known events, two known dumps, the
    // known routine and the monthly one.
    EXPECT_THAT(counts(import(grown, NOW + 3600)), ElementsAre(1, 1, 1, 1, 1, 9));

    // Sort orders carry on from the 4.0 of the first run. The demo is more than two weeks away, so
    // it lands in the backlog and not in this week.
    EXPECT_THAT(rows(db, "SELECT id, external_id, sort_order, bucket FROM tasks WHERE id > 4"),
                ElementsAre("5|quillmark:t-invoice|5.0|backlog", "6|quillmark:e-demo|6.0|backlog"));
    // The file linked to an event finds the event's task on this second run.
    EXPECT_THAT(rows(db, "SELECT task_id, path, added_at FROM task_files ORDER BY id"),
                ElementsAre("2|" + r + "/docs/report.xlsx|1740128400",
                            "1|" + r + "/slides/deck.key|1740823200",
                            "4|" + r + "/notes/review.md|1741003600"));
    // The late comment is not brought in: a task that is already in the plan is skipped together
    // with everything below it.
    EXPECT_EQ(rows(db, "SELECT COUNT(*) FROM task_comments").front(), "3");
    EXPECT_THAT(rows(db, "SELECT body, external_id FROM quick_notes WHERE id > 2"),
                ElementsAre("Buy stamps|quillmark:d-new"));
    EXPECT_THAT(rows(db, "SELECT title, days, external_id FROM routines WHERE id > 1"),
                ElementsAre("Gym|1,3|quillmark:r-gym"));
    EXPECT_THAT(rows(db, "SELECT at, summary FROM plan_activity ORDER BY id DESC LIMIT 1"),
                ElementsAre("1741003600|Brought in 1 tasks, 1 events, 1 notes and 1 routines "
                            "from Quillmark"));
    EXPECT_EQ(imported_at(), "1741003600");

    // Nothing new: every item is skipped, no sentence, but the time is recorded again.
    EXPECT_THAT(counts(import(grown, NOW + 7200)), ElementsAre(0, 0, 0, 0, 0, 13));
    EXPECT_EQ(rows(db, "SELECT COUNT(*) FROM plan_activity").front(), "2");
    // The four items added by the second run now count as skipped as well, 9 + 4 = 13. The
    // recorded time is the one passed to the import.
    EXPECT_EQ(imported_at(), "1741007200");
}

// An item counts as known for as long as a row carries its external id. Deleting the task removes
// that id, so it is imported again; the finished note keeps its row and is skipped.
TEST_F(LegacyImportTest, DeletedImportedTaskComesBackButNoteDoesNot) {
    const json document = json::parse(R"({
      "tasks": [{"id": "a", "title": "Alpha"}],
      "dumps": [{"id": "n", "text": "Note"}]})");
    import(document);
    db.exec("DELETE FROM tasks");
    db.exec("UPDATE quick_notes SET done_at = 1");
    EXPECT_THAT(counts(import(document)), ElementsAre(1, 0, 0, 0, 0, 1));
}

TEST_F(LegacyImportTest, DocumentsWithoutListsStillRecordTheTime) {
    // Valid JSON of the wrong shape counts as empty lists, not as an error: a document that is no
    // object, an object or a string in place of a list, and settings without routines.
    for (const char* text : {"{}", "[1, 2]", "null", R"({"tasks": {"a": 1}, "settings": [1]})",
                             R"({"settings": {"theme": "dark"}, "events": "none"})"}) {
        EXPECT_THAT(counts(import_text(text, NOW + 5)), ElementsAre(0, 0, 0, 0, 0, 0)) << text;
        EXPECT_EQ(imported_at(), std::to_string(NOW + 5)) << text;
        // Removes the recorded time, so that the next case can't pass on the value this one left.
        db.exec("DELETE FROM plan_meta");
    }
    EXPECT_TRUE(rows(db, "SELECT * FROM plan_activity").empty());
}

TEST_F(LegacyImportTest, ListsAreWalkedInOrderFromTheLargestSortOrder) {
    // The task already in the plan has id 1 and the largest sort order, so the first imported one
    // gets 4.5 + 1 = 5.5.
    db.exec(
        "INSERT INTO tasks (title, sort_order, created_at, updated_at) VALUES ('Mine', 4.5, 1, 1)");
    import(json::parse(R"({
      "tasks": [{"id": "a"}, {"id": "b"}, {"id": "mid"}, {"id": ""}, {"id": "c"}],
      "events": [{"id": "e1", "startsAt": "2025-03-04T09:00:00Z"},
                 {"id": "a", "startsAt": "2025-03-04T09:00:00Z"},
                 {"id": "e2", "startsAt": "2025-03-04T09:00:00Z"}]})"));
    // Both lists run from back to front, tasks before events. The blank id uses up no number, so
    // "mid" follows "c" directly. Event "a" is skipped because tasks and events share one space of
    // external ids and task "a" already holds quillmark:a.
    EXPECT_THAT(rows(db, "SELECT external_id, sort_order FROM tasks WHERE id > 1 ORDER BY id"),
                ElementsAre("quillmark:c|5.5", "quillmark:mid|6.5", "quillmark:b|7.5",
                            "quillmark:a|8.5", "quillmark:e2|9.5", "quillmark:e1|10.5"));
}

// Ids are trimmed, so " 7" and "7 " are the same. Tasks, events and dumps are walked from the
// back, so the last entry wins; routines are walked from the front, so the first does.
TEST_F(LegacyImportTest, SameIdWithinOneListKeepsTheOneWalkedFirst) {
    const auto summary = import(json::parse(R"({
      "tasks": [{"id": " 7", "title": "Front"}, {"id": "7 ", "title": "Back"}, {"id": 42}],
      "events": [{"id": 42, "title": "First numeric", "startsAt": "2025-03-04T09:00:00Z"},
                 {"title": "No id", "startsAt": "2025-03-04T09:00:00Z"},
                 {"id": "x", "startsAt": "2025-03-04"}],
      "dumps": [{"id": "d", "text": "front"}, {"id": "d", "text": "back"}],
      "settings": {"routines": [{"id": "r", "title": "first"}, {"id": "r", "title": "second"}]}})"));
    // Six skipped: the numeric task id and the second "7", the event whose start has no time of
    // day and the one with id 42, one dump and one routine. For an event a numeric id counts as
    // none, so 42 meets the bare prefix that "No id" has just taken.
    EXPECT_THAT(counts(summary), ElementsAre(1, 1, 1, 1, 0, 6));
    EXPECT_THAT(rows(db, "SELECT external_id, title FROM tasks ORDER BY id"),
                ElementsAre("quillmark:7|Back", "quillmark:|No id"));
    EXPECT_THAT(rows(db, "SELECT body FROM quick_notes"), ElementsAre("back"));
    EXPECT_THAT(rows(db, "SELECT title FROM routines"), ElementsAre("first"));
    // Every later event without an id meets the bare prefix and is skipped.
    EXPECT_THAT(counts(import(json::parse(
                    R"({"events": [{"title": "Again", "startsAt": "2025-03-09T09:00:00Z"}]})"))),
                ElementsAre(0, 0, 0, 0, 0, 1));
}

TEST_F(LegacyImportTest, UnreadableOrInvalidFilesLeaveThePlanAsItWas) {
    import(first_workspace());
    // Taken after a successful import, so that a failed run which removed or changed rows would
    // show up as well as one that added some.
    const auto before = snapshot(db);
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"", "The Quillmark data file isn't valid: EOF while parsing a value at line 1 column 0"},
        {"\xEF\xBB\xBF{}",
         "The Quillmark data file isn't valid: expected value at line 1 column 1"},
        {"{\"tasks\": [{\"id\": \"n\"},]}",
         "The Quillmark data file isn't valid: trailing comma at line 1 column 24"},
        {"{} {}", "The Quillmark data file isn't valid: trailing characters at line 1 column 4"},
        {"{\"tasks\": [\xFF]}",
         "Couldn't read the Quillmark data: stream did not contain valid UTF-8"},
    };
    for (const auto& c : cases) {
        // Columns count from 1, as in the trailing comma case, where the bracket after the comma
        // is character 24. Invalid UTF-8 is reported as a failure to read, before the text is
        // judged as JSON.
        EXPECT_EQ(import_error(c.text), c.error);
        EXPECT_EQ(snapshot(db), before);
    }
    fs::remove(data_file);
    EXPECT_EQ(import_error_at(data_file),
              "Couldn't read the Quillmark data: No such file or directory (os error 2)");
    // A folder in the file's place gives a different system error from a missing file, and both
    // must reach the user as a failure to read.
    fs::create_directories(data_file);
    EXPECT_EQ(import_error_at(data_file),
              "Couldn't read the Quillmark data: Is a directory (os error 21)");
    EXPECT_EQ(snapshot(db), before);
}

TEST_F(LegacyImportTest, FailureHalfWayKeepsNothingOfTheRun) {
    import(json::parse(R"({"tasks": [{"id": "old"}]})"));
    const auto before = snapshot(db);
    // Notes come after tasks, files and events: by then the run has written rows of its own.
    db.exec(
        "CREATE TRIGGER refuse_notes BEFORE INSERT ON quick_notes "
        "BEGIN SELECT RAISE(ABORT, 'notes are closed'); END");
    // Known task "old" is skipped, while "new" with its comment and file, and event "e", are
    // written before the dump sets off the trigger.
    const std::string grown = json::parse(R"({
      "tasks": [{"id": "old"}, {"id": "new", "comments": [{"text": "c"}],
                 "materials": [{"path": "a.txt"}]}],
      "events": [{"id": "e", "startsAt": "2025-03-04T09:00:00Z"}],
      "dumps": [{"id": "d", "text": "note"}]})")
                                  .dump();
    EXPECT_EQ(import_error(grown), "notes are closed");
    // RAISE(ABORT) undoes only the failing statement and keeps the transaction open, so the
    // earlier rows disappear only because the import rolls back the whole run.
    EXPECT_EQ(snapshot(db), before);
    // SQLite reports autocommit as non-zero when no transaction is open. One left behind would
    // hold its lock and make the next BEGIN on this connection fail.
    EXPECT_NE(sqlite3_get_autocommit(db.getHandle()), 0) << "the transaction was left open";

    db.exec("DROP TRIGGER refuse_notes");
    // A row left over from the failed run would show here as skipped; only "old" is.
    EXPECT_THAT(counts(import_text(grown)), ElementsAre(1, 1, 1, 0, 1, 1));
}

TEST_F(LegacyImportTest, DatabaseLockedByAnotherWriterKeepsNothing) {
    import(json::parse(R"({"tasks": [{"id": "old"}]})"));
    const auto before = snapshot(db);
    // Shortens the wait for the lock to 50 ms, since the other writer doesn't let go until the
    // import has failed.
    db.setBusyTimeout(50);
    quillmark::plan::Connection other = plan.open();
    // IMMEDIATE takes the write lock at once, not at the first write. The row inserted next stays
    // uncommitted, so `db` doesn't see it and the snapshots can be equal.
    other.exec("BEGIN IMMEDIATE");
    other.exec("INSERT INTO plan_meta (key, value) VALUES ('other', 'x')");

    const std::string grown =
        R"({"tasks": [{"id": "old"}, {"id": "new"}], "dumps": [{"id": "d", "text": "n"}]})";
    EXPECT_EQ(import_error(grown), "database is locked");
    EXPECT_EQ(snapshot(db), before);
    EXPECT_NE(sqlite3_get_autocommit(db.getHandle()), 0);

    // Gives up the lock and drops the other writer's row, after which the same import succeeds on
    // the same connection.
    other.exec("ROLLBACK");
    EXPECT_THAT(counts(import_text(grown)), ElementsAre(1, 0, 1, 0, 0, 1));
}

TEST_F(LegacyImportTest, WalkWritesTheClosingSentenceOnlyForItems) {
    // import_workspace is called directly here, so the test supplies the transaction around the
    // three calls. SQLite doesn't nest BEGIN, so the walk can't start one with it.
    db.exec("BEGIN");
    const json only_files = json::parse(R"({
      "tasks": [{"id": "a"}],
      "files": [{"linkedTaskId": "a", "workspacePath": "f.txt"}]})");
    EXPECT_THAT(counts(quillmark::legacy::import_workspace(db, only_files, root, NOW)),
                ElementsAre(1, 0, 0, 0, 1, 0));
    // The file is linked to the task that the previous call wrote. The two notes are what earns
    // this call its sentence, which doesn't mention files.
    EXPECT_THAT(counts(quillmark::legacy::import_workspace(
                    db, json::parse(R"({"files": [{"linkedTaskId": "a", "workspacePath": "g.txt"}],
                                        "dumps": [{"id": "x", "text": "n"}, {"id": "y", "text": "m"}]})"),
                    root, NOW)),
                ElementsAre(0, 0, 2, 0, 1, 0));
    EXPECT_THAT(
        counts(quillmark::legacy::import_workspace(
            db, json::parse(R"({"files": [{"linkedTaskId": "a", "workspacePath": "h.txt"}]})"),
            root, NOW)),
        ElementsAre(0, 0, 0, 0, 1, 0));
    db.exec("COMMIT");
    // Three calls leave two sentences: the last one added a file but no task, event, note or
    // routine.
    EXPECT_THAT(rows(db, "SELECT summary FROM plan_activity ORDER BY id"),
                ElementsAre("Brought in 1 tasks, 0 events, 0 notes and 0 routines from Quillmark",
                            "Brought in 0 tasks, 0 events, 2 notes and 0 routines from Quillmark"));
}

}  // namespace
}  // namespace legacy_test

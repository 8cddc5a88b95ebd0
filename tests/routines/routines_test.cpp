// Routines: checking and storing, their JSON forms, listing and deleting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/error.hpp"
#include "desktop/commands.hpp"
#include "desktop/routine_arg.hpp"
#include "routines/routines.hpp"
#include "support/instants.hpp"
#include "support/plan_file.hpp"

namespace quillmark::plan {
namespace {

using namespace quillmark::app;

using nlohmann::json;
using nlohmann::ordered_json;
using testing::FixedClock;
using testing::PlanFile;
using testing::scalar;
using testing::SUNDAY_NOON;
using testing::ZoneScope;

// Checks how a routine gets in and out of the plan: through save_routine and the save, list and
// delete commands, as the days text in its row, and as a JSON argument. Commands work on the
// connection inside state, while probe is a second connection to the same file, used to set up
// rows and to read what the commands left behind. The clock stands on a Sunday, so the Monday to
// Friday routine from weekdays() is not due when the save command runs the day's routines. Members
// are built in order, so file has to come before both connections.
class RoutinesTest : public ::testing::Test {
  protected:
    ZoneScope zone{"UTC0"};
    PlanFile file;
    FixedClock clock{SUNDAY_NOON};
    AppState state{file.open()};
    Connection probe = file.open();

    static Routine weekdays(std::string title) {
        Routine routine;
        routine.title = std::move(title);
        routine.days = {1, 2, 3, 4, 5};
        return routine;
    }
};

TEST_F(RoutinesTest, SaveChecksItsFieldsInOrder) {
    struct Case {
        const char* name;
        Routine routine;
        const char* error;  // nullptr: stored
        const char* days_text;
    };
    // Starts from a routine that would be stored as it is and applies one change, so a case's
    // outcome comes from that change alone.
    const auto with = [](auto change) {
        Routine routine = weekdays("Stretch");
        change(routine);
        return routine;
    };
    const std::vector<Case> cases = {
        {"days sorted, repeats and non-days dropped", with([](Routine& r) {
             // 9 is past Saturday's 6 and goes, the second 3 goes as a repeat, and the rest is
             // sorted into "1,3".
             r.days = {3, 1, 3, 9};
         }),
         nullptr, "1,3"},
        {"no day left", with([](Routine& r) {
             // Days are filtered before the check for an empty list, so a list holding only
             // non-days is refused like an empty one.
             r.days = {7, 8};
         }),
         "Pick at least one day.", nullptr},
        {"last minute of the day", with([](Routine& r) { r.remind_minute = 1439; }), nullptr,
         "1,2,3,4,5"},
        {"minute past the day", with([](Routine& r) { r.remind_minute = 1440; }),
         "Pick a reminder time within the day.", nullptr},
        {"negative minute", with([](Routine& r) { r.remind_minute = -1; }),
         "Pick a reminder time within the day.", nullptr},
        {"priority with a capital", with([](Routine& r) { r.priority = "High"; }),
         "Unknown priority \"High\".", nullptr},
        {"blank title reported before a bad priority", with([](Routine& r) {
             // Both fields are wrong, and the title is checked first, after trimming, so only its
             // error is reported.
             r.title = " \t ";
             r.priority = "top";
         }),
         "Give the routine a name.", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves the table empty, so the count after a refusal shows that this case stored
        // nothing.
        probe.exec("DELETE FROM routines");
        if (c.error) {
            try {
                save_routine(probe, c.routine);
                ADD_FAILURE() << "saved";
            } catch (const Error& error) {
                EXPECT_STREQ(error.what(), c.error);
            }
            EXPECT_EQ(scalar(probe, "SELECT COUNT(*) FROM routines"), 0);
        } else {
            const Routine saved = save_routine(probe, c.routine);
            SQLite::Statement days(probe, "SELECT days FROM routines WHERE id = ?1");
            days.bind(1, *saved.id);
            ASSERT_TRUE(days.executeStep());
            EXPECT_EQ(days.getColumn(0).getString(), c.days_text);
        }
    }
}

TEST_F(RoutinesTest, SaveCommandAnswersTheStoredRoutineAndLogsANewOne) {
    // Title and project carry outer spaces, which saving trims; the answer shows the stored form,
    // not the argument.
    Routine routine = weekdays("  Water the plants ");
    routine.project = " Home ";
    routine.priority = "high";
    routine.estimate_minutes = 15;
    routine.remind_minute = 540;
    routine.last_run_on = "2020-01-01";  // read, never written
    const CommandResult saved = plan_save_routine(routine, state);
    ASSERT_TRUE(saved.ok()) << *saved.error;
    // Compares the whole text, so the names, the order of the fields and the explicit null are all
    // fixed here.
    EXPECT_EQ(saved.value.dump(),
              R"({"id":1,"title":"Water the plants","project":"Home","priority":"high",)"
              R"("estimate_minutes":15,"days":[1,2,3,4,5],"remind_minute":540,"active":true,)"
              R"("last_run_on":null})");
    // The entry for a new routine belongs to no task, so its task_id is NULL.
    SQLite::Statement activity(probe, "SELECT summary, task_id IS NULL FROM plan_activity");
    ASSERT_TRUE(activity.executeStep());
    EXPECT_EQ(activity.getColumn(0).getString(), "Added the routine \u201cWater the plants\u201d");
    EXPECT_EQ(activity.getColumn(1).getInt(), 1);
    // A SELECT that has not run to its end keeps a read open on probe, which could hold up the
    // next command's write or hide it from later queries; the reset ends it.
    activity.reset();

    Routine update = routine;
    // With an id the save updates that row instead of adding one.
    update.id = 1;
    update.title = "Water the ferns";
    update.active = false;
    const CommandResult updated = plan_save_routine(update, state);
    ASSERT_TRUE(updated.ok()) << *updated.error;
    EXPECT_EQ(updated.value["title"], "Water the ferns");
    EXPECT_EQ(updated.value["active"], false);
    EXPECT_EQ(scalar(probe, "SELECT COUNT(*) FROM plan_activity"), 1);  // updates are not logged

    // An update whose row has gone must fail and must not fall back to inserting the routine
    // again.
    probe.exec("DELETE FROM routines");
    const CommandResult vanished = plan_save_routine(update, state);
    EXPECT_EQ(vanished.error, "That routine no longer exists.");
    EXPECT_EQ(scalar(probe, "SELECT COUNT(*) FROM routines"), 0);
}

TEST_F(RoutinesTest, ListIsByTitleIgnoringCaseAndDeleteLeavesTheTasks) {
    for (const char* title : {"beta", "Alpha", "gamma", "Beta"}) {
        Routine routine = weekdays(title);
        routine.days = {1};  // not due on this Sunday
        save_routine(probe, routine);
    }
    const CommandResult listed = plan_list_routines(state);
    ASSERT_TRUE(listed.ok());
    std::vector<std::string> titles;
    for (const auto& routine : listed.value) titles.push_back(routine["title"]);
    // Only the first and last places are checked: "beta" and "Beta" are equal when case is
    // ignored, so their order between themselves is left open.
    ASSERT_EQ(titles.size(), 4u);
    EXPECT_EQ(titles[0], "Alpha");
    EXPECT_EQ(titles[3], "gamma");

    // Routine 2 is "Alpha", the second one saved, and this task points to it.
    probe.exec(
        "INSERT INTO tasks (title, created_at, updated_at, routine_id) VALUES ('Made', 1, 1, 2)");
    // The second round finds no such routine and still succeeds, so deleting can be repeated
    // without harm.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const CommandResult deleted = plan_delete_routine(2, state);
        ASSERT_TRUE(deleted.ok());
        EXPECT_EQ(deleted.value, nullptr);
    }
    EXPECT_EQ(scalar(probe, "SELECT COUNT(*) FROM routines"), 3);
    // The task keeps the number of the deleted routine, so routine_id may name a row that no
    // longer exists.
    EXPECT_EQ(scalar(probe, "SELECT routine_id FROM tasks"), 2);
}

TEST_F(RoutinesTest, StoredDaysTextIsReadLeniently) {
    // Reading trims each part, accepts a plus sign and skips what is blank, not a number or
    // outside 0 to 255. It neither sorts, drops repeats nor limits days to 6, so 7 and 255 come
    // through; those checks belong to saving.
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> cases = {
        {"1, 3,,x,+5,300", {1, 3, 5}},
        {" 2 ,2, 0", {2, 2, 0}},
        {"-1,7,255,256", {7, 255}},
        {"", {}},
    };
    for (const auto& [text, days] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parse_days(text), days);
    }
    // Inserted by SQL to get past the clean-up done on saving, so the list has to show the stored
    // order and the repeat as they are.
    SQLite::Statement insert(
        probe, "INSERT INTO routines (title, days, created_at) VALUES ('Old', ?1, 1)");
    insert.bind(1, " 1 , 3,1");
    insert.exec();
    const CommandResult listed = plan_list_routines(state);
    ASSERT_TRUE(listed.ok());
    EXPECT_EQ(listed.value[0]["days"].dump(), "[1,3,1]");
}

TEST_F(RoutinesTest, ArgumentIsReadFromAnObjectOrAnArray) {
    struct Case {
        const char* text;
        const char* error;  // nullptr: read
        const char* read;   // the routine read, as JSON
    };
    // In an array the fields go by position, from id to last_run_on, and the three after days may
    // be left out. The length in an error is the place, counted from 0, of the first required
    // element that is absent: 1 for title in an empty array, 5 for days after four elements. In an
    // object, unknown names are ignored and an absent active means true, but a null one is
    // refused. 9223372036854775808 is one more than a signed 64-bit number can hold.
    const std::vector<Case> cases = {
        {R"({"title":"T","days":[1],"other":5})", nullptr,
         R"({"id":null,"title":"T","project":"","priority":"normal","estimate_minutes":null,)"
         R"("days":[1],"remind_minute":null,"active":true,"last_run_on":null})"},
        {R"([4,"T","P","low",30,[0,6]])", nullptr,
         R"({"id":4,"title":"T","project":"P","priority":"low","estimate_minutes":30,)"
         R"("days":[0,6],"remind_minute":null,"active":true,"last_run_on":null})"},
        {R"([null,"T","","normal",null,[2],600,false,"2026-01-01"])", nullptr,
         R"({"id":null,"title":"T","project":"","priority":"normal","estimate_minutes":null,)"
         R"("days":[2],"remind_minute":600,"active":false,"last_run_on":"2026-01-01"})"},
        {R"({"days":[1]})", "missing field `title`", nullptr},
        {R"({"title":"T"})", "missing field `days`", nullptr},
        {R"({"title":null,"days":[1]})", "invalid type: null, expected a string", nullptr},
        {R"({"title":"T","days":[1],"active":null})", "invalid type: null, expected a boolean",
         nullptr},
        {R"({"title":"T","days":[256]})",
         "invalid value: integer 256, expected a whole number from 0 to 255", nullptr},
        {R"({"title":"T","days":null})", "invalid type: null, expected an array of days", nullptr},
        {R"({"title":"T","days":[1],"estimate_minutes":1.5})",
         "invalid type: floating point 1.5, expected a 64-bit whole number", nullptr},
        {R"({"title":"T","days":[1],"remind_minute":9223372036854775808})",
         "invalid value: integer 9223372036854775808, expected a 64-bit whole number", nullptr},
        {R"([])", "invalid length 1, expected struct Routine with 9 elements", nullptr},
        {R"([null,"T","","normal"])", "invalid length 5, expected struct Routine with 9 elements",
         nullptr},
        {R"([null,"T","","normal",null,[1],null,true,null,1])",
         "invalid length 10, expected fewer elements in array", nullptr},
        {R"("routine")", "invalid type: string \"routine\", expected struct Routine", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            const Routine routine = routine_from_json(json::parse(c.text));
            // Reached only when reading succeeded, so a case that expects an error fails here.
            ASSERT_EQ(c.error, nullptr) << "read";
            // The ordered form keeps the fields in the order they are written, which the plain
            // json type would sort by name.
            EXPECT_EQ(ordered_json(routine).dump(), c.read);
        } catch (const Error& error) {
            // Stops at an error the case did not expect, before its null text could be compared.
            ASSERT_NE(c.error, nullptr) << error.what();
            EXPECT_STREQ(error.what(), c.error);
        }
    }
}

}  // namespace
}  // namespace quillmark::plan

/*
 * Checks the plan's activity log: the wording of its sentences, and how entries are stamped,
 * pruned and listed. The sentence test needs no database. The others write through log_activity,
 * read back through list_activity or direct SQL, and rely on a clock that reads kNow unless a test
 * overrides it.
 */
#include <gtest/gtest.h>

#include "plan/activity.hpp"
#include "store_fixture.hpp"

namespace quillmark::plan {
namespace {

using testing::kNow;
using testing::StoreTest;

using ActivityTest = StoreTest;

TEST(ActivitySentences, ExactBytes) {
    // The escapes are the UTF-8 bytes of the curly quotes. "Call the bank" starts a new literal
    // because a hex escape takes in every hex digit after it, and the C and a would join \x9C. The
    // import sentence has no singular, hence "1 routines".
    const struct {
        std::string sentence;
        std::string bytes;
    } cases[] = {
        {added_sentence("Call the bank"),
         "Added \xE2\x80\x9C"
         "Call the bank\xE2\x80\x9D"},
        {moved_sentence("Old name", "In progress"),
         "Moved \xE2\x80\x9COld name\xE2\x80\x9D to In progress"},
        {attached_sentence("q3.xlsx"), "Attached q3.xlsx"},
        {deleted_sentence("Say \"hi\"\n\xF0\x9F\x8E\x89"),
         "Deleted \xE2\x80\x9CSay \"hi\"\n\xF0\x9F\x8E\x89\xE2\x80\x9D"},
        {routine_added_sentence("Standup"), "Added the routine \xE2\x80\x9CStandup\xE2\x80\x9D"},
        {import_sentence(3, 0, 12, 1),
         "Brought in 3 tasks, 0 events, 12 notes and 1 routines from Quillmark"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.sentence, c.bytes);
}

TEST_F(ActivityTest, AppendStampsTheClockAndKeepsTheTaskId) {
    log_activity(db(), 7, "first");
    log_activity(db(), std::nullopt, "second");
    const std::vector<ActivityEntry> entries = list_activity(db(), 50);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].summary, "second");
    EXPECT_EQ(entries[0].task_id, std::nullopt);
    EXPECT_EQ(entries[1].summary, "first");
    EXPECT_EQ(entries[1].task_id, 7);
    EXPECT_EQ(entries[1].at, kNow);
}

// The log keeps the newest 2000 entries by id, whatever their times say.
TEST_F(ActivityTest, PruneKeepsTheNewestTwoThousandById) {
    // With 2500 old rows the new one gets id 2501, and keeping 2000 leaves 502 to 2501. At 1999
    // the log is just full and nothing is dropped.
    const struct {
        int before;
        int64_t oldest_kept;
    } cases[] = {{0, 1}, {1999, 1}, {2000, 2}, {2500, 502}};
    for (const auto& c : cases) {
        // Clearing sqlite_sequence restarts the automatic ids at 1, which the expected ids count
        // on.
        db().exec("DELETE FROM plan_activity; DELETE FROM sqlite_sequence");
        // The recursive query yields its first row even for a size of 0, so the outer WHERE has to
        // drop it.
        db().exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                  std::to_string(c.before) +
                  ") INSERT INTO plan_activity (at, task_id, summary) SELECT 1, NULL, 'old' FROM n "
                  "WHERE " +
                  std::to_string(c.before) + " > 0");
        set_now_override(0);  // clock set back: still the newest by id
        log_activity(db(), 1, "new");
        set_now_override(kNow);
        EXPECT_EQ(number("SELECT count(*) FROM plan_activity"), std::min(c.before + 1, 2000));
        EXPECT_EQ(number("SELECT min(id) FROM plan_activity"), c.oldest_kept) << c.before;
        EXPECT_EQ(list_activity(db(), 1).front().summary, "new");
    }
}

TEST_F(ActivityTest, ListIsNewestFirstUpToTheLimit) {
    // The clock does not move between these calls, so the times are equal and the order has to
    // come from the ids.
    for (int i = 1; i <= 5; ++i) log_activity(db(), i, "s" + std::to_string(i));
    std::vector<std::string> summaries;
    for (const ActivityEntry& entry : list_activity(db(), 3)) summaries.push_back(entry.summary);
    EXPECT_EQ(summaries, (std::vector<std::string>{"s5", "s4", "s3"}));
}

}  // namespace
}  // namespace quillmark::plan

/*
 * Feeds JSON argument texts to parse_task_fields and compares the result, flattened to one string,
 * with tables of expected texts. The first test covers arguments that parse, the second those that
 * are refused. Both go through the same describe helper, so each table is a list of string pairs,
 * and both tests set the zone to UTC so that dates become fixed second counts.
 */
#include "mcp/task_fields.hpp"

#include <gtest/gtest.h>

#include <string>

#include "common/error.hpp"
#include "common/json_reader.hpp"
#include "support/plan_file.hpp"
#include "support/task_patch_text.hpp"

namespace {

using quillmark::mcp::parse_task_fields;

// The parsed patch as a short text (see describe_patch), or "error: " and the refusal.
std::string describe(const std::string& arguments) {
    // The JSON is read inside the try as well, so an Error from read_json would look like a
    // refusal by the parser. Other exception types escape and fail the test.
    try {
        return quillmark::plan::testing::describe_patch(
            parse_task_fields(quillmark::read_json(arguments)));
    } catch (const quillmark::Error& e) {
        return std::string("error: ") + e.what();
    }
}

TEST(TaskFields, EachKeyFillsItsFieldOrIsPassedOver) {
    quillmark::plan::testing::ZoneScope zone("UTC0");
    // Midnight UTC on 2025-03-01. A due date means 17:00 that day (61200 s later), while a
    // reminder at 09:30 adds 34200 s and one at 09:30:45 adds 34245 s.
    const int64_t march_first = 1740787200;
    // An empty patch text means nothing was set. null clears estimate_minutes but is passed over
    // for the two dates, which an empty string clears instead. Texts are neither checked nor
    // trimmed at this stage, so "finished", "High" and " x " go through.
    const std::pair<std::string, std::string> cases[] = {
        {R"({})", ""},
        {R"({"id":1,"sort_order":2,"due_at":3,"Title":"x"})", ""},
        {R"({"estimate_minutes":45})", "estimate_minutes=45|"},
        {R"({"estimate_minutes":-10})", "estimate_minutes=-10|"},
        {R"({"estimate_minutes":null})", "estimate_minutes=null|"},
        {R"({"due_date":""})", "due_at=null|"},
        {R"({"due_date":null,"remind_at":null})", ""},
        {R"({"due_date":5,"remind_at":false})", ""},
        {R"({"due_date":"2025-03-01"})", "due_at=" + std::to_string(march_first + 61200) + "|"},
        {R"({"due_date":" 2025-03-01 "})", "due_at=" + std::to_string(march_first + 61200) + "|"},
        {R"({"remind_at":""})", "remind_at=null|"},
        {R"({"remind_at":"2025-03-01T09:30"})",
         "remind_at=" + std::to_string(march_first + 34200) + "|"},
        {R"({"remind_at":" 2025-03-01 09:30 "})",
         "remind_at=" + std::to_string(march_first + 34200) + "|"},
        {R"({"remind_at":"2025-03-01T09:30:45"})",
         "remind_at=" + std::to_string(march_first + 34245) + "|"},
        {R"({"title":"","status":"finished","priority":"High","notes":"é 😀","bucket":" x ","project":""})",
         "title=|notes=é 😀|status=finished|priority=High|bucket= x |project=|"},
        {R"({"title":null,"notes":42,"status":[],"priority":{},"bucket":true})", ""},
    };
    for (const auto& [arguments, patch] : cases) EXPECT_EQ(describe(arguments), patch) << arguments;
}

TEST(TaskFields, OnlyTheFirstRefusalIsReported) {
    quillmark::plan::testing::ZoneScope zone("UTC0");
    const std::string whole = "error: estimate_minutes must be a whole number.";
    // Only integer notation within signed 64 bits is accepted, so 45.0 and 3e1 are refused though
    // their values are whole. estimate_minutes is reported ahead of due_date, and due_date ahead
    // of remind_at. A blank due date is quoted as given, a blank reminder after trimming.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"estimate_minutes":45.0})", whole},
        {R"({"estimate_minutes":3e1})", whole},
        {R"({"estimate_minutes":"45"})", whole},
        {R"({"estimate_minutes":true})", whole},
        {R"({"estimate_minutes":[45]})", whole},
        {R"({"estimate_minutes":9223372036854775808})", whole},
        {R"({"estimate_minutes":-9223372036854775809})", whole},
        {R"({"estimate_minutes":"x","due_date":"x","remind_at":"x"})", whole},
        {R"({"due_date":"x","remind_at":"x"})", "error: \"x\" isn't a YYYY-MM-DD date."},
        {R"({"due_date":" "})", "error: \" \" isn't a YYYY-MM-DD date."},
        {R"({"remind_at":"2025-03-01"})", "error: \"2025-03-01\" isn't a YYYY-MM-DDTHH:MM time."},
        {R"({"remind_at":"2025-03-01T09:30Z"})",
         "error: \"2025-03-01T09:30Z\" isn't a YYYY-MM-DDTHH:MM time."},
        {R"({"remind_at":" \t "})", "error: \"\" isn't a YYYY-MM-DDTHH:MM time."},
    };
    for (const auto& [arguments, message] : cases)
        EXPECT_EQ(describe(arguments), message) << arguments;
}

}  // namespace

/*
 * Pins down how JSON becomes a TaskPatch, in two shapes: an object keyed by field name, or an
 * array of ten elements taken by position. The tables run JSON text through parsing and reading,
 * then compare a text form of the resulting patch, or the error message. Null clears the estimate,
 * due time and reminder, while for the other fields it means the same as leaving them out. No
 * database is involved.
 */
#include <gtest/gtest.h>

#include "desktop/task_patch_arg.hpp"
#include "store_fixture.hpp"
#include "support/task_patch_text.hpp"

namespace quillmark::plan {
namespace {

using namespace quillmark::app;

// Folds success and refusal into one string so a table column can hold either. Fields that are set
// appear as name=value|, and unset ones leave nothing. Only quillmark::Error is caught, so
// malformed JSON in a case would escape and fail the test.
std::string read(const std::string& json) {
    try {
        return testing::describe_patch(deserialize_task_patch_arg(nlohmann::json::parse(json)));
    } catch (const quillmark::Error& error) {
        return std::string("error: ") + error.what();
    }
}

// Whole numbers must be written without a decimal point: 30.0 is refused although it has no
// fraction, while -30 passes. 9223372036854775807 is the largest value accepted, and one more is
// refused as a value rather than as a type. Unknown keys are ignored whatever they hold, and an
// empty string is a real value.
TEST(TaskPatchReader, ObjectForm) {
    const struct {
        const char* json;
        const char* expected;
    } cases[] = {
        {R"({})", ""},
        {R"({"title":"Call the bank"})", "title=Call the bank|"},
        {R"({"due_at":null})", "due_at=null|"},
        {R"({"title":null})", ""},
        {R"({"notes":""})", "notes=|"},
        {R"({"estimate_minutes":30})", "estimate_minutes=30|"},
        {R"({"estimate_minutes":-30})", "estimate_minutes=-30|"},
        {R"({"estimate_minutes":1.5})",
         "error: invalid type: floating point 1.5, expected a 64-bit whole number"},
        {R"({"estimate_minutes":30.0})",
         "error: invalid type: floating point 30.0, expected a 64-bit whole number"},
        {R"({"remind_at":9223372036854775807})", "remind_at=9223372036854775807|"},
        {R"({"remind_at":-9223372036854775808})", "remind_at=-9223372036854775808|"},
        {R"({"remind_at":9223372036854775808})",
         "error: invalid value: integer 9223372036854775808, expected a 64-bit whole number"},
        {R"({"due_at":"tomorrow"})",
         "error: invalid type: string \"tomorrow\", expected a 64-bit whole number"},
        {R"({"due_at":true})", "error: invalid type: boolean true, expected a 64-bit whole number"},
        {R"({"sort_order":2})", "sort_order=2|"},
        {R"({"sort_order":-0.5})", "sort_order=-0.5|"},
        {R"({"sort_order":null})", ""},
        {R"({"sort_order":"2"})", "error: invalid type: string \"2\", expected a number"},
        {R"({"status":5})", "error: invalid type: integer 5, expected a string"},
        {R"({"project":["a"]})", "error: invalid type: array, expected a string"},
        {R"({"Title":"x","due":5,"sort order":1,"extra":{"a":1}})", ""},
        // Members are read in key order, so the due_at refusal comes before the title one.
        {R"({"title":7,"due_at":"soon"})",
         "error: invalid type: string \"soon\", expected a 64-bit whole number"},
        {R"({"title":"T","notes":"N","status":"done","priority":"high","bucket":"backlog",)"
         R"("project":"P","estimate_minutes":null,"due_at":1,"remind_at":2,"sort_order":3.5})",
         "title=T|notes=N|status=done|priority=high|bucket=backlog|project=P|"
         "estimate_minutes=null|due_at=1|remind_at=2|sort_order=3.5|"},
        {R"("title")", "error: invalid type: string \"title\", expected struct TaskPatch"},
        {R"(null)", "error: invalid type: null, expected struct TaskPatch"},
        {R"(3)", "error: invalid type: integer 3, expected struct TaskPatch"},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.json), c.expected) << c.json;
}

// The length in a too-short error is the index of the first missing element that can't be left
// out. Six strings run out at index 6, but the three clearable numbers at 6 to 8 may be absent, so
// the refusal comes at index 9. A wrong type is reported first, even when the array is too short
// or too long.
TEST(TaskPatchReader, ArrayForm) {
    const struct {
        const char* json;
        const char* expected;
    } cases[] = {
        {R"(["T",null,"done",null,null,null,5,null,null,1])",
         "title=T|status=done|estimate_minutes=5|due_at=null|remind_at=null|sort_order=1|"},
        {R"([null,null,null,null,null,null,null,null,null,null])",
         "estimate_minutes=null|due_at=null|remind_at=null|"},
        {R"([])", "error: invalid length 0, expected struct TaskPatch with 10 elements"},
        {R"(["a","b"])", "error: invalid length 2, expected struct TaskPatch with 10 elements"},
        {R"(["a","b","c","d","e","f"])",
         "error: invalid length 9, expected struct TaskPatch with 10 elements"},
        {R"(["a","b","c","d","e","f",1])",
         "error: invalid length 9, expected struct TaskPatch with 10 elements"},
        {R"(["a",null,null,null,null,null,null,null,null,null,null])",
         "error: invalid length 11, expected fewer elements in array"},
        // Elements are read before the length is judged.
        {R"([1])", "error: invalid type: integer 1, expected a string"},
        {R"(["a",null,null,null,null,null,null,null,null,"x",null])",
         "error: invalid type: string \"x\", expected a number"},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.json), c.expected) << c.json;
}

// The result is the zero-based index of the field, the same as its place in the array form.
TEST(TaskPatchReader, FieldNamesMatchExactly) {
    EXPECT_EQ(match_task_patch_field("title"), 0);
    EXPECT_EQ(match_task_patch_field("sort_order"), 9);
    EXPECT_EQ(match_task_patch_field("due_at"), 7);
    EXPECT_EQ(match_task_patch_field("Title"), std::nullopt);
    EXPECT_EQ(match_task_patch_field("title "), std::nullopt);
}

}  // namespace
}  // namespace quillmark::plan

#include "mcp/listing.hpp"

#include "mcp/rows.hpp"
#include "plan/tasks.hpp"

namespace quillmark::mcp {

using nlohmann::json;

namespace {

char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// A filter that is absent or not a text lets everything through.
bool text_filter_passes(const json& args, const char* key, const std::string& value) {
    const auto it = args.find(key);
    return it == args.end() || !it->is_string() || it->get_ref<const std::string&>() == value;
}

// The answer up to its first row.
template <class Out>
void open_task_list(Out& out, uint64_t count) {
    out.begin_object();
    out.field("count", count);
    out.key("tasks");
    out.begin_array();
}

}  // namespace

bool project_matches(const json& args, const plan::Task& task) {
    const auto it = args.find("project");
    if (it == args.end() || !it->is_string()) return true;
    const auto& wanted = it->get_ref<const std::string&>();
    if (wanted.size() != task.project.size()) return false;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (ascii_lower(wanted[i]) != ascii_lower(task.project[i])) return false;
    }
    return true;
}

bool passes_filters(const json& args, const plan::Task& task) {
    return text_filter_passes(args, "bucket", task.bucket) &&
           text_filter_passes(args, "status", task.status) && project_matches(args, task);
}

WrittenAnswer write_task_list(plan::Connection& db, int64_t cutoff, const json& args,
                              const std::string& today) {
    // The answer opens with the number of rows, known only once they are written. So the rows go
    // first, after an opening whose text is dropped but which leaves both writers inside the list,
    // and the opening with the true count is put before them at the end.
    WrittenAnswer rows;
    JsonText indented(rows.indented_quoted, JsonText::Layout::Indented, true);
    JsonText compact(rows.compact, JsonText::Layout::Compact);
    JsonTextPair both(indented, compact);
    open_task_list(both, 0);
    rows.indented_quoted.clear();
    rows.compact.clear();
    uint64_t count = 0;
    plan::scan_tasks(db, cutoff, [&](const plan::Task& task) {
        if (!passes_filters(args, task)) return;
        write_list_row(both, task);
        ++count;
    });
    both.end_array();
    both.field("today", today);
    both.end_object();

    WrittenAnswer answer;
    JsonText indented_head(answer.indented_quoted, JsonText::Layout::Indented, true);
    JsonText compact_head(answer.compact, JsonText::Layout::Compact);
    JsonTextPair heads(indented_head, compact_head);
    open_task_list(heads, count);
    answer.indented_quoted.append(std::move(rows.indented_quoted));
    answer.compact.append(std::move(rows.compact));
    return answer;
}

}  // namespace quillmark::mcp

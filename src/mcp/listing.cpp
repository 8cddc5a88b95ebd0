#include "mcp/listing.hpp"

#include "mcp/rows.hpp"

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

std::optional<json> next_listed_task(ListingState& state) {
    while (state.position != state.end) {
        const plan::Task& task = *state.position++;
        if (text_filter_passes(state.args, "bucket", task.bucket) &&
            text_filter_passes(state.args, "status", task.status) &&
            project_matches(state.args, task)) {
            return task_to_json(task, false);
        }
    }
    return std::nullopt;
}

std::vector<json> collect_listed_tasks(const std::vector<plan::Task>& tasks, const json& args) {
    std::vector<json> rows;
    ListingState state{tasks.begin(), tasks.end(), args};
    while (auto row = next_listed_task(state)) rows.push_back(std::move(*row));
    return rows;
}

}  // namespace quillmark::mcp

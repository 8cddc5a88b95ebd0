#pragma once
// JSON text written as it is built, with no tree in between: compact, or indented by two spaces,
// and either plain or as the inside of a JSON string (the indented copy of a reply, which travels
// as a text). Its bytes are the ones the JSON library's own writer gives for the same value, with
// invalid UTF-8 replaced and nothing beyond ASCII escaped: only '"', '\' and U+0000..U+001F are
// escaped, and numbers are written as the library writes them.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace quillmark {

// Text held in blocks of bounded size: it grows without copying what it holds, so a long text is
// resident once, and blocks move from one text to another without a copy. With an unbounded block
// size it is one string.
class TextBlocks {
  public:
    static constexpr std::size_t DEFAULT_BLOCK = 64 * 1024;
    static constexpr std::size_t UNBOUNDED = std::numeric_limits<std::size_t>::max();

    explicit TextBlocks(std::size_t block_size = DEFAULT_BLOCK) : block_size_(block_size) {}

    void append(std::string_view text) {
        if (last_is_own_ && block_size_ - blocks_.back().size() >= text.size()) {
            blocks_.back().append(text);
        } else {
            append_across(text);
        }
    }
    // Moves the other text's blocks to the end of this one.
    void append(TextBlocks&& other);
    // Takes the string as a block of its own, without a copy.
    void adopt(std::string block);
    void clear() {
        blocks_.clear();
        last_is_own_ = false;
    }

    const std::vector<std::string>& blocks() const { return blocks_; }
    std::size_t size() const;
    // The whole text as one string; moved out when it is one block.
    std::string take_string() &&;

  private:
    void append_across(std::string_view text);  // into new blocks, as many as it takes

    std::size_t block_size_;
    std::vector<std::string> blocks_;
    bool last_is_own_ = false;  // whether the last block is one of ours, still open for writing
};

// Writes one JSON value into a text. Containers are opened and closed explicitly; a value inside an
// object follows its key, a value inside an array is an element.
class JsonText {
  public:
    enum class Layout { Compact, Indented };

    // `quoted`: the text is written as the inside of a JSON string, escaped once more.
    JsonText(TextBlocks& out, Layout layout, bool quoted = false)
        : out_(out), indented_(layout == Layout::Indented), quoted_(quoted) {}

    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    void key(std::string_view name);

    void value(std::string_view text);
    void value(const std::string& text) { value(std::string_view(text)); }
    void value(const char* text) { value(std::string_view(text)); }
    void value(int64_t number);
    void value(uint64_t number);
    void value(bool flag);
    void value(double number);  // a value that is not finite is written as null
    void value(std::nullptr_t);
    template <class T>
    void value(const std::optional<T>& maybe) {
        if (maybe) {
            value(*maybe);
        } else {
            value(nullptr);
        }
    }

    // A value already written as compact JSON text, moved in; for a compact, unquoted text.
    void written_value(TextBlocks&& json_text);
    // A string whose inside is already escaped, moved in; for a compact, unquoted text.
    void written_string(TextBlocks&& inside);

    template <class T>
    void field(std::string_view name, const T& v) {
        key(name);
        value(v);
    }
    // An array of objects under `name`, each written by `write(*this, item)`.
    template <class Items, class Write>
    void records(std::string_view name, const Items& items, Write&& write) {
        key(name);
        begin_array();
        for (const auto& item : items) {
            begin_object();
            write(*this, item);
            end_object();
        }
        end_array();
    }

  private:
    // Structural text and values; escaped once more in a quoted text.
    void put(std::string_view text);
    void put(char c) { put(std::string_view(&c, 1)); }
    // A string token: the text escaped and in quotation marks.
    void put_string(std::string_view text);
    void new_line();    // a line feed and the indentation of the current depth
    void next_entry();  // the separator and line before a key or an array element
    void begin_value();
    void close(char bracket);

    TextBlocks& out_;
    bool indented_;
    bool quoted_;
    bool after_key_ = false;
    std::vector<char> open_;  // per open container: whether it has an entry yet
    std::string scratch_;     // a string token of a quoted text, before it is escaped again
};

// Writes every call to two texts at once, so one pass over the rows gives a reply and its copy.
class JsonTextPair {
  public:
    JsonTextPair(JsonText& first, JsonText& second) : first_(first), second_(second) {}

    void begin_object() { first_.begin_object(), second_.begin_object(); }
    void end_object() { first_.end_object(), second_.end_object(); }
    void begin_array() { first_.begin_array(), second_.begin_array(); }
    void end_array() { first_.end_array(), second_.end_array(); }
    void key(std::string_view name) { first_.key(name), second_.key(name); }
    template <class T>
    void field(std::string_view name, const T& v) {
        first_.field(name, v), second_.field(name, v);
    }
    template <class Items, class Write>
    void records(std::string_view name, const Items& items, Write&& write) {
        first_.records(name, items, write), second_.records(name, items, write);
    }

  private:
    JsonText& first_;
    JsonText& second_;
};

// Builds the same fields into an object of a JSON tree, for callers that want the value itself. An
// ordered tree keeps the fields in the order written, a plain one sorts them.
template <class Json>
class JsonTree {
  public:
    explicit JsonTree(Json& object) : object_(object) { object_ = Json::object(); }

    template <class T>
    void field(std::string_view name, const T& v) {
        object_[std::string(name)] = tree_value(v);
    }
    template <class Items, class Write>
    void records(std::string_view name, const Items& items, Write&& write) {
        Json list = Json::array();
        for (const auto& item : items) {
            Json entry;
            JsonTree inner(entry);
            write(inner, item);
            list.push_back(std::move(entry));
        }
        object_[std::string(name)] = std::move(list);
    }

  private:
    template <class T>
    static Json tree_value(const T& v) {
        return Json(v);
    }
    template <class T>
    static Json tree_value(const std::optional<T>& maybe) {
        return maybe ? tree_value(*maybe) : Json(nullptr);
    }
    static Json tree_value(double number) {
        return std::isfinite(number) ? Json(number) : Json(nullptr);
    }

    Json& object_;
};

}  // namespace quillmark

#pragma once
// The order in which the embedded asset table holds a built page's files, and the order of its
// script hashes. Scripts are told apart by what they do: the main script is the one the HTML shell
// loads, and each on-demand script is known by the framework service whose commands it calls.
#include <functional>
#include <string>
#include <vector>

namespace quillmark::shell {

struct PageLayout {
    std::vector<std::string> entries;  // every key, in table order
    std::vector<std::string> scripts;  // the keys of the scripts, in the order of their hashes
};

// `keys` are the page's files ("/index.html", "/assets/index-1a2b.js"); `read` gives a file's
// text by key. The table holds the main script, "/index.html", the dialog script, "/favicon.svg",
// the style sheets, the updater script and the process script, then any other file by name; the
// hashes go main, updater, dialog, process, then any other script by name. A role the page does
// not fill is left out of the order.
PageLayout page_layout(std::vector<std::string> keys,
                       const std::function<std::string(const std::string&)>& read);

}  // namespace quillmark::shell

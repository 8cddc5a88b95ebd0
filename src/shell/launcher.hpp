#pragma once
// Hands files, folders and web addresses to the desktop's default applications, detached.
#include <string>
#include <vector>

namespace quillmark::shell {

// The file:// URI of a path (made absolute first); the launcher always receives this form, so a
// path can never be read as an option.
std::string file_uri(const std::string& path);

// Starts a program in its own session with no standard streams and does not wait for it.
// Throws quillmark::Error with the system's text when it cannot start.
void launch_detached(const std::vector<std::string>& argv);

// Opens a URI with its default application: xdg-open, then gio open.
void open_uri(const std::string& uri);

// Shows a path in the file manager (FileManager1.ShowItems over D-Bus); without a file manager
// service, opens the folder that holds it.
void reveal_path(const std::string& path);

}  // namespace quillmark::shell

#pragma once
// The signals that end the desktop session: a logout or shutdown (SIGTERM, SIGHUP), Ctrl+C
// (SIGINT). Once the window's event loop runs, the shell takes them and the page is told; before
// that nobody can be told, and they end the process at once.
#include <array>
#include <csignal>

namespace quillmark {

inline constexpr std::array<int, 3> kSessionEndSignals{SIGTERM, SIGINT, SIGHUP};

// From now until the shell takes them over, each of these ends the process at once with status 0,
// as the session's end does later. Nothing stored is harmed: each write is one transaction, and one
// cut off part-way is undone from its journal when the file is next opened. Called first thing, so
// that a signal in the first instant of the start is no kill.
void end_at_once_on_session_signals();

}  // namespace quillmark

#pragma once
// For test programs with a window system, called at the end of main.
//
// Mesa unloads its driver and its GLX library when the display closes, at
// exit. The leak checker runs after that: what they still held would be
// reported with no library to name it by, so no suppression could match
// it. And the thread checker ends the process when a library its
// suppressions ignore is unloaded. Keeping every loaded library in memory
// avoids both.

namespace tavin::test {

void keep_libraries_loaded();

} // namespace tavin::test

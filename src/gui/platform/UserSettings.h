#pragma once

#include <QString>

namespace quendrel::platform {

// The window's one choice that lasts between runs, whether its lines are in
// RouterOS v7 syntax, kept in an INI file in the user's configuration folder
// (on Linux ~/.config/Talmira/Quendrel.ini, or under $XDG_CONFIG_HOME).

// The saved choice; false (the early-RouterOS lines) when there is no file,
// when it cannot be read or is corrupt, or when it holds anything but
// "true" or "false".
bool ReadV7Syntax();

// Saves the choice; false when it could not be written.
bool WriteV7Syntax(bool v7);

// The file the choice is kept in, for messages.
QString SettingsFileName();

} // namespace quendrel::platform

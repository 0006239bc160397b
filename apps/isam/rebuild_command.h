// isam rebuild: see rebuild_command.cpp.
#pragma once

#include <string_view>

// Rebuilds an index as the command text (UTF-8) says; returns the exit code.
int RebuildCommand(std::string_view commandUtf8);

// isam locktest: see locktest_command.cpp.
#pragma once

#include <string_view>

// Runs one party of the lock test in the folder (a host path); returns the
// exit code.
int LockTestCommand(std::string_view folderUtf8, int waitSeconds);

// The parts the demo screens share: the log of results that the end-to-end
// tests read, the result line, the key bar of row 25, the word list, and the
// screens the main menu opens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/key_bar.h"

namespace demo {

// Results are appended to this file as lines ("menu F", "pick 17 alma", ...)
// when --log named one.
void OpenLog(const char* path);
void CloseLog();
void Log(const std::string& line);

// Shows text on the result row of the background and logs logLine.
void ShowResult(const std::string& text, const std::string& logLine);

// The key bar of row 25: F2 menu, the two prompts, F3 a counter (an action
// that runs wherever F3 is pressed or its item clicked), the end.
void MakeMainBar();
// Makes it the active bar again after a screen that showed a bar of its own.
void ReactivateMainBar();
void DestroyMainBar();

// 300 Hungarian words, in the order of their capitals.
const std::vector<std::string>& Words();
// How many entries the browse screen offers (--entries).
extern int32_t BrowseEntries;

// The main menu: opens the screens below until Esc.
void MainMenu();
void VerticalMenuDemo();
void HorizontalMenuDemo();
void PickListDemo();
void BrowseDemo();
void LineMenuDemo();
void AskDemo();
void LegendDemo();
// The settings form (settings_demo.cpp).
void SettingsDemo();
// The field editor form with the password prompt (edit_demo.cpp).
void EditDemo();

}  // namespace demo

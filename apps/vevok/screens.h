// The screens of the customer register: the desktop with its header line, the
// password at start, and the main menu with everything it offers.
#pragma once

namespace vevok {

// Runs the program over the register in the current folder, the start-up
// having been done: asks the password when one is set (three tries, each
// a wrong answer or Esc, end the program with code 1; so does a settings
// file that cannot be read), then offers the main menu until "Vége".
// Opening the register failing ends the program with a message, kept on
// standard error after the screen is put back.
void RunProgram();

}  // namespace vevok

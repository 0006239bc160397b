// JSON Lines: one JSON object a line, its members plain values (a string,
// a number, true, false or null).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tr4 {

struct JsonMember {
  std::string Name;   // UTF-8
  std::string Value;  // a string as it stands, a number as written, true and
                      // false as those words, null as the empty text
};

// Reads one line as an object. False with the reason when it is not valid
// JSON (bytes that are not UTF-8 among them), not an object, holds a member
// twice, or a member whose value is an object or an array.
bool ParseJsonLine(std::string_view line, std::vector<JsonMember>& members, std::string& error);

// A UTF-8 text as a JSON string, with its quotes.
std::string JsonString(std::string_view utf8);

}  // namespace tr4

/*
 * Parses one JSON Lines line into name/value texts by feeding nlohmann's SAX parser into
 * FlatObject. FlatObject adds a member at each value event and refuses nested objects, arrays,
 * binary values and repeated names, keeping the first reason it fails. JsonString goes the other
 * way for one text, quoting it and escaping the quote, the backslash and control bytes.
 */
#include "json_lines.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace tr4 {

namespace {

// Collects the members of one flat object from the parser's events.
class FlatObject : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit FlatObject(std::vector<JsonMember>& members) : members_(members) {}
  std::string Error;

  // A null is stored as the empty text, so afterwards it reads the same as the string "".
  bool null() override { return Value(""); }
  bool boolean(bool val) override { return Value(val ? "true" : "false"); }
  bool number_integer(number_integer_t val) override { return Value(std::to_string(val)); }
  bool number_unsigned(number_unsigned_t val) override { return Value(std::to_string(val)); }
  // The parser's own text is kept, so 1.50 stays "1.50" and is not written out again from the
  // double.
  bool number_float(number_float_t, const string_t& s) override { return Value(s); }
  bool string(string_t& val) override { return Value(val); }
  bool binary(binary_t&) override { return Fail("binary values are not JSON text"); }
  bool start_object(std::size_t) override {
    // The first object is the line itself; any later one is a member's value. In {"a":{}} the
    // second call sees depth 1 and fails naming "a".
    if (depth_++ > 0) return Fail("the value of \"" + key_ + "\" is an object");
    return true;
  }
  bool key(string_t& val) override {
    // A member's name is compared with those already collected.
    for (const JsonMember& m : members_)
      if (m.Name == val) return Fail("the member \"" + val + "\" is given twice");
    key_ = val;
    return true;
  }
  bool end_object() override {
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override {
    // At depth 0 the line's top value is the array itself.
    return Fail(depth_ == 0 ? "the line is an array, not an object"
                            : "the value of \"" + key_ + "\" is an array");
  }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    // Only the first reason is kept, also over a Fail already recorded.
    if (Error.empty()) {
      std::string what = ex.what();
      // "[json.exception.parse_error.101] parse error at line 1, column 5: ..."
      const size_t colon = what.find(": ");
      Error = "not valid JSON: " + (colon == std::string::npos ? what : what.substr(colon + 2));
    }
    return false;
  }

 private:
  bool Value(std::string v) {
    // A value at depth 0 means the whole line is a bare value, such as 42.
    if (depth_ == 0) return Fail("the line is not an object");
    members_.push_back({key_, std::move(v)});
    return true;
  }
  bool Fail(const std::string& why) {
    if (Error.empty()) Error = why;
    return false;
  }
  std::vector<JsonMember>& members_;
  std::string key_;
  int depth_ = 0;
};

}  // namespace

bool ParseJsonLine(std::string_view line, std::vector<JsonMember>& members, std::string& error) {
  // On failure the vector keeps the members read before the fault.
  members.clear();
  FlatObject sax(members);
  const bool ok = nlohmann::json::sax_parse(line.begin(), line.end(), &sax);
  if (ok) return true;
  // If the parse stopped with no reason recorded, a general one is given.
  error = sax.Error.empty() ? "not valid JSON" : sax.Error;
  return false;
}

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  return out + "\"";
}

}  // namespace tr4

// A small JSON reader for test data: parses a whole document into a tree
// of values. Numbers are kept as doubles (exact for integers below 2^53).
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct JsonValue {
    enum class Type { Null, Bool, Number, String, Array, Object };
    Type type = Type::Null;                                  // kind of value
    bool boolean = false;                                    // value of a Bool
    double number = 0;                                       // value of a Number
    std::string string;                                      // value of a String
    std::vector<JsonValue> items;                            // elements of an Array
    std::vector<std::pair<std::string, JsonValue>> members;  // members of an Object, in order

    // The member named `key` of an Object, or nullptr.
    const JsonValue* find(std::string_view key) const;
    // The member's number, or `fallback` when it is missing or not a number.
    double number_of(std::string_view key, double fallback = 0) const;
};

// Parses `text` into `out`. On failure returns false and describes the
// problem and its byte offset in `error`.
bool json_parse(std::string_view text, JsonValue& out, std::string& error);

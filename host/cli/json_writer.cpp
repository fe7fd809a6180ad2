/*
 * Builds a JSON document in one string, indented by two spaces per level. Each member goes through
 * key(), which writes the comma, the line break and the name, and the value follows directly.
 * depth_ and first_ are the only state, so the caller must close what it opens, in the right
 * order.
 */
#include "host/cli/json_writer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

std::string jsonQuoted(const std::string& text) {
    std::string out = "\"";
    // Read as unsigned so that the bytes of UTF-8 characters are not taken for control characters
    // below 0x20; they pass through unchanged.
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (c < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

void JsonWriter::key(const char* name) {
    if (!first_) out_ += ",";
    first_ = false;
    out_ += "\n" + std::string(static_cast<size_t>(depth_) * 2, ' ');
    if (name != nullptr) out_ += jsonQuoted(name) + ": ";
}

void JsonWriter::open(const char* name, char bracket) {
    // The outermost bracket has no name, comma or line break before it.
    if (depth_ > 0) key(name);
    out_ += bracket;
    ++depth_;
    first_ = true;
}

void JsonWriter::close(char bracket) {
    --depth_;
    // An empty object or array closes on the same line, as "{}" or "[]".
    if (!first_) out_ += "\n" + std::string(static_cast<size_t>(depth_) * 2, ' ');
    out_ += bracket;
    // What was just closed is itself a member of the level above, so the next one there needs a
    // comma.
    first_ = false;
    if (depth_ == 0) out_ += "\n";
}

void JsonWriter::number(const char* name, std::optional<double> value) {
    key(name);
    if (!value || !std::isfinite(*value)) {
        out_ += "null";
        return;
    }
    // The shortest of 15 to 17 digits that reads back as the same value.
    char text[32];
    // 0.1 reads back at 15 digits, while 1.0 / 3 needs 16. With 17, every finite double does.
    for (int digits = 15; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, *value);
        if (std::strtod(text, nullptr) == *value) break;
    }
    out_ += text;
}

void JsonWriter::integer(const char* name, long long value) {
    key(name);
    out_ += std::to_string(value);
}

void JsonWriter::text(const char* name, const std::string& value) {
    key(name);
    out_ += jsonQuoted(value);
}

void JsonWriter::boolean(const char* name, bool value) {
    key(name);
    out_ += value ? "true" : "false";
}

#pragma once

#include <optional>
#include <string>

// A small writer of one JSON document: objects and arrays opened and closed in order, members
// named inside objects. Numbers that are not finite, and absent values, are written as null.
class JsonWriter {
  public:
    void beginObject(const char* name = nullptr) { open(name, '{'); }
    void endObject() { close('}'); }
    void beginArray(const char* name = nullptr) { open(name, '['); }
    void endArray() { close(']'); }

    void number(const char* name, std::optional<double> value);
    void integer(const char* name, long long value);
    void text(const char* name, const std::string& value);
    void boolean(const char* name, bool value);

    const std::string& document() const { return out_; }

  private:
    void open(const char* name, char bracket);
    void close(char bracket);
    void key(const char* name);
    std::string out_;
    bool first_ = true;
    int depth_ = 0;
};

std::string jsonQuoted(const std::string& text);

#pragma once

#include <optional>
#include <functional>
#include <string>

// Rows of the message catalogue's arrivals as the query object reads them.

// One arrived message: when it arrived, its effective type, its number and
// the text to show (the formatted text when it carried parameters, else the
// catalogue text), already translated for the language it was read in.
struct tagArrivedMessage
{
    static constexpr std::size_t TextMaxRead = 399; // characters while reading
    static constexpr std::size_t TextMaxList = 300; // characters in the list the alert system gets

    int date = 0;   // UTC YYYYMMDD
    int timeMs = 0; // ms since UTC midnight
    int type = 0;
    int number = 0;
    std::string text;

    bool operator==(const tagArrivedMessage &other) const
    {
        return date == other.date && timeMs == other.timeMs && type == other.type && number == other.number
            && text == other.text;
    }
};

// A pop-up a user switched off.
struct tagDisabledPopup
{
    static constexpr std::size_t TextMax = 300;

    int userId = 0;
    int type = 0;
    int number = 0;
    std::string message;
};

// Reads an integer token for the message operations (the operator's language,
// the logging state); absent when the token cannot be read.
using MessageTokenReader = std::function<std::optional<int>(const std::string &name)>;

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Alerts as a person at the operator GUI sees them: each sentence 470 as a
// readable line, and the operator's answer (command 463 of sentence 450) and
// a processing unit's message (499) typed on the command line.
namespace sim {

// "alert level L \"TITLE\": TEXT [id ID]" for a sentence 470 ("answerable"
// after the id when the level waits for an answer), "alert answered
// [id ID, answer A]" for the notice of an answer; the 8-bit texts shown as
// UTF-8, control bytes escaped. Absent for any other datagram.
std::optional<std::string> readableAlert(std::string_view datagram);

// A 470's fields as they came: id, level, title and text (a text a comma cut
// into more fields joined again), and whether the level waits for an answer.
struct tagShownAlert
{
    std::string id;
    std::string level;
    std::string title;
    std::string text;
    bool answerable = false;
};
std::optional<tagShownAlert> alertOf(std::string_view datagram);

// The executive's notice that an alert was answered, wherever that was:
// "$ORHYX,463,ID,ANSWER\n\r". Absent for any other datagram or an empty id.
struct tagAnsweredAlert
{
    std::string id;
    std::string answer;
};
std::optional<tagAnsweredAlert> answeredAlertOf(std::string_view datagram);

// "$ORHYX,450,VESSEL,463,id=ID,answer=A,disable=D\n\r".
std::string alertAnswerSentence(const std::string &vessel, const std::string &id, int answer, bool disable);

// Sentence 499: positional "$ORHYX,499,TIME,LEVEL,TEXT,TITLE[,ID]\n\r", or
// with a sounder name the controller's tagged form
// "$ORHYX,499,SOUNDER,TIME=...,LEVEL=...,MSG=TEXT\n\r".
struct tagPuMessageOptions
{
    long long timeMs = 0;
    int level = 1;
    std::string text;
    std::string title;
    std::string id;      // positional only; empty: none (the receiver takes the digest)
    std::string sounder; // non-empty: the tagged form
};
std::string puMessageSentence(const tagPuMessageOptions &options);

// The sub-commands: "alert-answer" and "pu-message" (see --help).
int runAlertAnswer(const std::vector<std::string> &args);
int runPuMessage(const std::vector<std::string> &args);

// Prints the readable line of a 470 or an answer notice after its datagram line.
void printAlert(std::uint16_t port, std::string_view datagram);

} // namespace sim

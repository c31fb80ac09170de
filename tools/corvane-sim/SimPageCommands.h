#pragma once

#include <string>
#include <vector>

// The page sub-commands of corvane-sim: "page" sends page requests as the web
// server does, "gui" operator GUI commands (sentence 450), each from the
// command line or a file.
namespace sim {

int runPage(const std::vector<std::string> &args);
int runGui(const std::vector<std::string> &args);
// "json": a JSON settings GET or POST to port 4827; the reply is printed.
int runJson(const std::vector<std::string> &args);

} // namespace sim

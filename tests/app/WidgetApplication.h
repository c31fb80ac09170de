#pragma once

#include <QApplication>

// One QApplication for the widget tests of a program, on Qt's offscreen
// platform unless the environment chose one, made on first use.
QApplication &widgetApplication();

// Runs the event loop until the condition holds or a generous while passed.
bool processEventsUntil(const std::function<bool()> &condition);

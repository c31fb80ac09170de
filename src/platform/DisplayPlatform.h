#pragma once

// Without a display QApplication aborts, so the program picks Qt's offscreen
// platform itself; modal boxes then log their text instead of blocking.
namespace platform {

// Call before the application object exists. Sets QT_QPA_PLATFORM=offscreen
// when neither DISPLAY nor WAYLAND_DISPLAY is set and QT_QPA_PLATFORM is not
// set either. True when it chose offscreen.
bool chooseDisplayPlatform();

// True when nothing can be shown to an operator: Qt runs (or will run) on the
// offscreen or minimal platform, or has no display to use.
bool isHeadless();

} // namespace platform

#pragma once

#include <QString>

// The message of an error code returned by the page service, sounder control
// and the disk checks; "Unknown error" for a code without one. 0 is success
// and has no message.
QString pageErrorText(int code);

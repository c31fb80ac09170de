/*
 * Decides from the environment alone whether Qt must run offscreen and whether an operator can see
 * anything. chooseDisplayPlatform may set the variable that isHeadless reads later.
 */
#include "platform/DisplayPlatform.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

namespace platform {

namespace {

bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

bool chooseDisplayPlatform()
{
    // A platform already set in the environment is kept, even when no display exists.
    if (hasDisplay() || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return false;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
}

bool isHeadless()
{
    const QByteArray chosen = qgetenv("QT_QPA_PLATFORM");
    if (chosen.isEmpty())
        return !hasDisplay();
    // "offscreen:fontengine=..." and the like carry options after the name.
    const QByteArray name = chosen.split(':').first();
    return name == "offscreen" || name == "minimal";
}

} // namespace platform

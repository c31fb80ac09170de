// The INI reader of shared settings files (SurveyInfo.ini, gui.ini) and the
// writer that must give back what the reader read.
#include "FuzzSupport.h"

#include "platform/SettingsIniFormat.h"

#include <QByteArray>
#include <QSettings>
#include <QStringList>

namespace {

// Values compared by their type and content: QVariant's own == converts.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.userType() != b.userType() || a.isValid() != b.isValid())
        return false;
    if (!a.isValid())
        return true;
    switch (a.userType()) {
    case QMetaType::QString: return a.toString() == b.toString();
    case QMetaType::QStringList: return a.toStringList() == b.toStringList();
    case QMetaType::QByteArray: return a.toByteArray() == b.toByteArray();
    default: return false;
    }
}

void checkSame(const QSettings::SettingsMap &expected, const QSettings::SettingsMap &actual)
{
    FUZZ_CHECK(expected.keys() == actual.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        FUZZ_CHECK(sameValue(it.value(), actual.value(it.key())));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    quietLogging();
    const QByteArray text(reinterpret_cast<const char *>(data), static_cast<int>(size));
    const QSettings::SettingsMap read = platform::parseIniSettings(text);
    for (auto it = read.cbegin(); it != read.cend(); ++it) {
        FUZZ_CHECK(!it.key().isEmpty() && !it.key().endsWith(QLatin1Char('/')));
        const int type = it.value().userType();
        FUZZ_CHECK(!it.value().isValid() || type == QMetaType::QString || type == QMetaType::QStringList
                   || type == QMetaType::QByteArray);
    }
    // What was read, written and read again, is what was read.
    const QByteArray written = platform::formatIniSettings(read);
    checkSame(read, platform::parseIniSettings(written));
    return 0;
}

#pragma once

#include <QByteArray>
#include <QSettings>

// Settings files that other processes share go through QSettings with this
// format instead of QSettings::IniFormat. The text is Qt's INI syntax, so
// either format reads what the other writes. The difference is the write: Qt's
// own INI writer replaces the file through a temporary file and a rename, but
// takes a short write (disk full, file size limit) for success and renames
// the truncated text over the good file. This writer makes sure every byte
// reached the temporary file; otherwise QSettings keeps the old file, reports
// QSettings::AccessError and keeps the change for its next sync.
namespace platform {

QSettings::Format checkedIniFormat();

// Qt's INI text of a settings map: keys without a group go to [General], a
// group called "General" is written [%General]; texts are escaped and quoted
// as Qt does, non-ASCII characters as \x escapes; string lists are joined by
// ", " (an empty list is "@Invalid()"); other values are written as their text.
QByteArray formatIniSettings(const QSettings::SettingsMap &settings);

// Reads Qt's INI text: sections, ';' comments, quoting, escapes, continued
// lines and lists. A value with an unquoted ',' becomes a QStringList, every
// other value a QString ("@Invalid()" and other "@...()" values an invalid
// QVariant). Raw bytes are read as UTF-8, or as Latin-1 where they are not
// valid UTF-8. Lines that are neither a section nor key=value are skipped.
QSettings::SettingsMap parseIniSettings(const QByteArray &text);

} // namespace platform

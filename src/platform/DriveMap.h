#pragma once

#include <QChar>
#include <QList>
#include <QMap>
#include <QString>

// The suite names its data places by drive letter ("D:/hyxdata/raw/"). Those
// texts stay as they are wherever they are stored or compared; this map says
// which folder a letter stands for at the moment a file is really touched.
class CDriveMap
{
public:
    // Only "C:" is known, and it is the file system root.
    CDriveMap();

    // Entries "L=/folder" separated by ";" ("C=/;D=/mnt/data"). A letter may be
    // written "L:" too. Entries that are not a single letter with an absolute
    // folder are logged and skipped; later entries replace earlier ones.
    static CDriveMap fromText(const QString &text);

    // The map named by CORVANE_DRIVE_MAP over the default; the default alone
    // when the variable is unset.
    static CDriveMap fromEnvironment();

    bool hasDrive(QChar letter) const;
    // The folder of a letter (either case), without a trailing "/" unless it is
    // the root; empty when the letter is not mapped.
    QString folderFor(QChar letter) const;
    // The mapped letters in upper case, A to Z.
    QList<QChar> letters() const;

    // True for "X:", "X:/..." and "X:\\...".
    static bool isDrivePath(const QString &path);

    // "D:/hyxdata/raw/" -> "/mnt/data/hyxdata/raw/". Separators become "/".
    // Paths without a drive letter come back with their separators turned.
    // A drive that is not mapped gives an empty text (and a warning), so that
    // nothing is written to a folder named after the letter.
    QString map(const QString &path) const;

private:
    void setDrive(QChar letter, const QString &folder);

    QMap<QChar, QString> m_folders;
};

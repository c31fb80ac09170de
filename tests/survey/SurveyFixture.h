#pragma once

#include "survey/CSurveyData.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A folder of its own for every test, with SurveyInfo.ini to be made in it.
class SurveyFixture : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString settingsFile() const { return path(QStringLiteral("SurveyInfo.ini")); }

    // Writes the file the way another process would: a new file put in place.
    void writeSettingsText(const QByteArray &text) const
    {
        QSaveFile file(settingsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        ASSERT_TRUE(file.commit());
    }

    QByteArray settingsText() const { return readAll(settingsFile()); }

    static QByteArray readAll(const QString &filePath)
    {
        QFile file(filePath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
};

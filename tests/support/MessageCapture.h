#pragma once

#include <QStringList>
#include <QtGlobal>

// Collects the Qt debug, warning and critical messages written while it lives,
// so a test can see that a failure was reported. One at a time per process.
class CMessageCapture
{
public:
    CMessageCapture();
    ~CMessageCapture();

    CMessageCapture(const CMessageCapture &) = delete;
    CMessageCapture &operator=(const CMessageCapture &) = delete;

    QStringList messages() const;
    // True when some message contains the text.
    bool contains(const QString &text) const;

private:
    QtMessageHandler m_previous;
};

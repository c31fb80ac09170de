#pragma once

#include <QObject>

class CHtmlInterfForParam;

// The JSON settings interface: survey settings and projections as JSON over
// UDP (in on 4827, out to 14827). Until it is built it binds nothing.
class CHyxWebInterface : public QObject
{
    Q_OBJECT

public:
    explicit CHyxWebInterface(QObject *parent = nullptr);

    void setPageInterface(CHtmlInterfForParam *page) { m_page = page; }
    // Sentence 1: take a fresh copy of the active sounder's name, type and serial.
    void refreshActiveSounder();

private:
    CHtmlInterfForParam *m_page = nullptr;
};

/*
 * Builds the watchdog's comma-separated sentences, each led by the talker, and sends each as one
 * datagram to the local host. init comes first: it creates the socket and a repeating timer whose
 * timeout sends the join again, so the join doubles as the heartbeat, and wd_leave sends the leave
 * and stops that timer. startExecutiveWatchdog configures one instance and schedules its first
 * join.
 */
#include "watchdog/CWatchDogInterface.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QTimer>
#include <QUdpSocket>

#include <limits>
#include <random>

namespace {

// The talker of every watchdog sentence.
const QString WatchdogTalker = QStringLiteral("$OMWDG");

// Seeded afresh at each call, so each init gives the process a new id, between 0 and one below the
// largest int.
int drawInstanceId()
{
    std::random_device source;
    std::mt19937 generator(source());
    std::uniform_int_distribution<int> draw(0, std::numeric_limits<int>::max() - 1);
    return draw(generator);
}

} // namespace

CWatchDogInterface::CWatchDogInterface(QObject *parent)
    : QObject(parent)
{
}

CWatchDogInterface::~CWatchDogInterface()
{
    wd_leave();
    stopHeartbeat();
}

void CWatchDogInterface::init(const QString &name)
{
    if (!m_socket)
        m_socket = new QUdpSocket(this);
    // A repeated init replaces the heartbeat timer instead of adding a second one, and keeps the
    // socket.
    stopHeartbeat();
    m_timer = new QTimer(this);
    m_timer->setInterval(HeartbeatMs);
    connect(m_timer, &QTimer::timeout, this, &CWatchDogInterface::timerTimeout);
    m_timer->start();
    m_instanceId = drawInstanceId();
    m_name = name;
}

// Kind 1: instance id, the fixed field 20, name, command line and the joined value; it ends with a
// newline, which the reports lack.
void CWatchDogInterface::wd_join()
{
    // All placeholders at once: a "%1" in the name or the command line stays text.
    send(QStringLiteral("%1,1,%2,20,%3,%4,%5,Running*aa\n")
             .arg(WatchdogTalker, QString::number(m_instanceId), m_name, m_commandLine, QString::number(m_joined)));
}

void CWatchDogInterface::wd_leave()
{
    send(QStringLiteral("%1,2,%2\n").arg(WatchdogTalker, QString::number(m_instanceId)));
    stopHeartbeat();
}

void CWatchDogInterface::wd_info(const QString &text)
{
    sendReport(3, text);
}

void CWatchDogInterface::wd_warning(const QString &text)
{
    sendReport(4, text);
}

void CWatchDogInterface::wd_error(const QString &text)
{
    sendReport(5, text);
}

void CWatchDogInterface::wd_allSensors(const QString &text)
{
    sendReport(6, text);
}

void CWatchDogInterface::sendReport(int kind, const QString &text)
{
    send(QStringLiteral("%1,%2,%3,%4").arg(WatchdogTalker, QString::number(kind), QString::number(m_instanceId), text));
}

void CWatchDogInterface::timerTimeout()
{
    wd_join();
}

void CWatchDogInterface::send(const QString &sentence)
{
    // A slot called before initialisation makes the object known as
    // "Unknown" from then on; that sentence itself is dropped.
    if (!m_socket) {
        init(QStringLiteral("Unknown"));
        return;
    }
    const QByteArray bytes = sentence.toLocal8Bit();
    // Unchecked: a watchdog that is not there (or refuses) must not stop the
    // heartbeat or anything else.
    m_socket->writeDatagram(bytes, QHostAddress(QHostAddress::LocalHost), m_port);
    m_socket->flush();
    emit debugSignal(sentence);
}

void CWatchDogInterface::stopHeartbeat()
{
    if (!m_timer)
        return;
    m_timer->stop();
    delete m_timer;
    m_timer = nullptr;
}

QString watchdogCommandLine(const QStringList &arguments, const QString &programFolder)
{
    QStringList parts = arguments;
    // "bin/app" and "-x" with folder "/opt/suite" give "/opt/suite/app~-x": only the file name of
    // a relative program path is kept.
    if (!parts.isEmpty() && !parts.first().isEmpty() && QFileInfo(parts.first()).isRelative())
        parts.first() = QDir(programFolder).filePath(QFileInfo(parts.first()).fileName());
    return parts.join(QLatin1Char('~')).trimmed();
}

CWatchDogInterface *startExecutiveWatchdog(QObject *parent, const QStringList &arguments,
                                           const QString &programFolder, std::uint16_t port)
{
    auto *watchdog = new CWatchDogInterface(parent);
    watchdog->init(QStringLiteral("VUZovavurir"));
    watchdog->setGroupAddress(QStringLiteral("234.234.1.1"));
    watchdog->setPort(port);
    watchdog->setCommandLine(watchdogCommandLine(arguments, programFolder));
    watchdog->joined() = 0;
    // init started the timer with its full interval, so this single shot gives the first join well
    // before the first heartbeat; being tied to the watchdog, it is dropped if the object is
    // deleted first.
    QTimer::singleShot(FirstJoinDelayMs, watchdog, &CWatchDogInterface::wd_join);
    return watchdog;
}

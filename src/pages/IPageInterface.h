#pragma once

#include "sounders/status/SounderStatus.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>


// The four edge rate limits, in milliseconds (0 = off).
enum class EEdgeInterval
{
    General,     // types 3, 4, 6, 8, 12, 23, 24, 25, 26
    Type7,
    Type11,
    Types1And2
};

// What the executive's hub and start-up ask of the page interface: the
// parameter-page service and the sounder manager behind one face. Results are
// error codes (0 = success) where the operation reports one.
class IPageInterface
{
public:
    virtual ~IPageInterface() = default;

    // Relays
    virtual void sendQaMainappRT(const QString &text) = 0;
    virtual void fnRelayToPUSide(const QString &text) = 0;
    virtual void relayToEdge(const QString &name, const QByteArray &data, int edgeType) = 0;
    virtual void sendToExternalGui(const QByteArray &datagram, bool suppress, bool alternativePort) = 0;
    virtual void sendStatusItem(const QString &key, const QString &value, int number) = 0;

    // Page commands
    virtual int decodeDatagram(const QByteArray &datagram, int length) = 0;
    virtual int onProcessCmd() = 0;
    virtual QString getErrorText(int code) const = 0;

    // Sounders
    virtual void onDetectedSounders(const QByteArray &datagram, bool notEmpty) = 0;
    virtual int onStartedSounders(const QByteArray &datagram, int length) = 0;
    virtual int onPUStatus(const QByteArray &datagram, int length) = 0;
    virtual bool onSounderStarted(const QByteArray &datagram, int size) = 0;
    virtual int onPingSentence(const QByteArray &datagram, int length) = 0;
    virtual int onSounderAddressedCommand(const QByteArray &datagram, int length) = 0;
    virtual int generateNewLine() = 0;
    virtual bool updateMcastInfo(const QByteArray &datagram, bool force) = 0;
    virtual void reloadESStatusMap() = 0;
    // Clears every sounder's runtime status flags.
    virtual void resetRuntimeStates() = 0;
    virtual void saveESStausMap() = 0;
    virtual QString buildSounderListText() const = 0;

    // Sonar controller's numbered sentences
    virtual void onControllerR00(const QByteArray &datagram) = 0;
    virtual void onControllerR10(const QByteArray &datagram) = 0;
    virtual void onControllerR12(const QByteArray &datagram) = 0;
    virtual void onControllerR14(const QByteArray &datagram) = 0;
    virtual void onControllerR20(const QByteArray &datagram) = 0;

    // Active sounder and the status map as the hub sees them
    virtual tagSEchosounderId currentSounder() const = 0;
    virtual QString currentSounderName() const = 0;
    // True when the type and serial name the active sounder: serials equal and
    // types equal or of one family.
    virtual bool matchesActiveSounder(int soundertype, int serialnumber) const = 0;
    virtual std::optional<tagSEchosounderId> findSounderIdByName(const QString &name) const = 0;
    // The processing-unit address of every known sounder that has one.
    virtual QStringList puAddresses() const = 0;

    // Edge rate limits
    virtual int edgeInterval(EEdgeInterval which) const = 0;
    virtual void setEdgeInterval(EEdgeInterval which, int ms) = 0;

    // Process supervision. With the supervised flag the process is watched and
    // its failures reported by the page interface itself; the answer is then
    // always success.
    virtual int startCCU(bool supervised) = 0;
    virtual int startWebServer(bool supervised) = 0;
    virtual void startSsvProcess() = 0;
};

#include "pages/CHtmlInterfForParam.h"

// Operations whose owners are not built yet do nothing and report success, so
// that the executive around them already runs as it will with them.

CHtmlInterfForParam::CHtmlInterfForParam(QObject *parent, int remoteMode, CFxLogTrace *trace,
                                         std::uint8_t traceMask)
    : QObject(parent)
    , m_remoteMode(remoteMode)
    , m_trace(trace)
    , m_traceMask(traceMask)
{
}

CHtmlInterfForParam::~CHtmlInterfForParam() = default;

void CHtmlInterfForParam::sendQaMainappRT(const QString &) {}
void CHtmlInterfForParam::fnRelayToPUSide(const QString &) {}
void CHtmlInterfForParam::relayToEdge(const QString &, const QByteArray &, int) {}
void CHtmlInterfForParam::sendToExternalGui(const QByteArray &, bool, bool) {}
void CHtmlInterfForParam::sendStatusItem(const QString &, const QString &, int) {}

int CHtmlInterfForParam::decodeDatagram(const QByteArray &, int) { return 0; }
int CHtmlInterfForParam::onProcessCmd() { return 0; }
QString CHtmlInterfForParam::getErrorText(int code) const
{
    return QStringLiteral("Error %1").arg(code);
}

void CHtmlInterfForParam::onDetectedSounders(const QByteArray &, bool) {}
int CHtmlInterfForParam::onStartedSounders(const QByteArray &, int) { return 1; }
int CHtmlInterfForParam::onPUStatus(const QByteArray &, int) { return 0; }
bool CHtmlInterfForParam::onSounderStarted(const QByteArray &, int) { return false; }
int CHtmlInterfForParam::onPingSentence(const QByteArray &, int) { return 0; }
int CHtmlInterfForParam::onSounderAddressedCommand(const QByteArray &, int) { return 0; }
int CHtmlInterfForParam::generateNewLine() { return 0; }
bool CHtmlInterfForParam::updateMcastInfo(const QByteArray &, bool) { return false; }
void CHtmlInterfForParam::reloadESStatusMap() {}
void CHtmlInterfForParam::resetRuntimeStates() {}
void CHtmlInterfForParam::saveESStausMap() {}
QString CHtmlInterfForParam::buildSounderListText() const { return QStringLiteral(","); }

void CHtmlInterfForParam::onControllerR00(const QByteArray &) {}
void CHtmlInterfForParam::onControllerR10(const QByteArray &) {}
void CHtmlInterfForParam::onControllerR12(const QByteArray &) {}
void CHtmlInterfForParam::onControllerR14(const QByteArray &) {}
void CHtmlInterfForParam::onControllerR20(const QByteArray &) {}

tagSEchosounderId CHtmlInterfForParam::currentSounder() const { return {}; }
QString CHtmlInterfForParam::currentSounderName() const { return QString(); }
bool CHtmlInterfForParam::matchesActiveSounder(int, int) const { return false; }
std::optional<tagSEchosounderId> CHtmlInterfForParam::findSounderIdByName(const QString &) const
{
    return std::nullopt;
}
QStringList CHtmlInterfForParam::puAddresses() const { return {}; }

int CHtmlInterfForParam::edgeInterval(EEdgeInterval which) const
{
    return m_edgeIntervals[static_cast<int>(which)];
}

void CHtmlInterfForParam::setEdgeInterval(EEdgeInterval which, int ms)
{
    m_edgeIntervals[static_cast<int>(which)] = ms < 0 ? 0 : ms;
}

int CHtmlInterfForParam::startCCU(bool) { return 0; }
int CHtmlInterfForParam::startWebServer(bool) { return 0; }
void CHtmlInterfForParam::startSsvProcess() {}

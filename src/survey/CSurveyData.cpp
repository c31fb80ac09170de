/*
 * Keeps the survey settings in an ini file through one QSettings per object. Every getter first
 * syncs to take in other writers' changes, and every setter writes its key and syncs at once.
 * loadSounderSettings selects a sounder group and caches its keys in members. save writes those
 * members back; setCurrentSurvey and setSurveyLine maintain the previous-surveys list with its
 * line numbers. After a failed write, flush swaps in a fresh QSettings so that the next status
 * reflects that write alone.
 */
#include "survey/CSurveyData.h"

#include "platform/DataFolders.h"
#include "platform/SettingsIniFormat.h"
#include "survey/SurveyInfoKeys.h"
#include "survey/SurveyNames.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <atomic>

using namespace survey;

namespace {

// The first load in the life of the process writes the file once, so that
// every key the suite's other programs look for is there.
std::atomic<bool> firstLoadSaved{false};

// Always goes under the common group, whatever group is selected; groupKey is the one that uses
// m_group.
QString commonKey(QLatin1String key)
{
    return common::Group + QLatin1Char('/') + key;
}

std::unique_ptr<QSettings> openSettings(const QString &filePath)
{
    auto settings = std::make_unique<QSettings>(filePath, platform::checkedIniFormat());
    // Makes each sync replace the file as a whole, so a failed write leaves the old file intact.
    settings->setAtomicSyncRequired(true);
    return settings;
}

} // namespace

CSurveyData::CSurveyData()
    : CSurveyData(defaultFilePath())
{
}

// These members are initialised in declaration order, and m_projectionDirectory reads m_filePath.
// For example, "/data/x/../SurveyInfo.ini" is cleaned to "/data/SurveyInfo.ini", which gives
// "/data/proj4".
CSurveyData::CSurveyData(const QString &filePath)
    : m_filePath(QDir::cleanPath(filePath))
    , m_projectionDirectory(QFileInfo(m_filePath).absolutePath() + QStringLiteral("/proj4"))
    , m_settings(openSettings(m_filePath))
    , m_rawDataRoot(common::DefaultRawDataRoot)
    , m_projection(sounder::DefaultProjection)
    , m_numGridCells(common::DefaultNumGridCells)
{
}

// Writes anything an earlier failed write left pending. Values held only in members, such as the
// comment, are not written here.
CSurveyData::~CSurveyData()
{
    flush();
}

QString CSurveyData::defaultFilePath()
{
    return platform::suiteDataFolder() + QStringLiteral("SurveyInfo.ini");
}

QString CSurveyData::groupKey(QLatin1String key) const
{
    // With no group selected, keys are used bare, at the top level of the file.
    return m_group.isEmpty() ? QString(key) : m_group + QLatin1Char('/') + key;
}

void CSurveyData::refresh()
{
    // A sync re-reads the file when another process changed it, and writes
    // anything an earlier failed write left pending.
    flush();
}

bool CSurveyData::flush()
{
    if (!m_lastWriteOk) {
        // QSettings goes on reporting its first error for good. A fresh object
        // on the same file shares the changes still pending (it is opened
        // before the old one goes) and reports how writing them turns out.
        std::unique_ptr<QSettings> fresh = openSettings(m_filePath);
        m_settings.swap(fresh);
    }
    m_settings->sync();
    m_lastWriteOk = m_settings->status() == QSettings::NoError;
    if (!m_lastWriteOk) {
        qWarning().noquote() << "Survey settings could not be written to " + m_filePath
                                    + "; the file is unchanged and the change is kept for the next write";
    }
    return m_lastWriteOk;
}

QVariant CSurveyData::read(const QString &key) const
{
    return m_settings->value(key);
}

QString CSurveyData::readText(const QString &key, const QString &fallback) const
{
    const QVariant value = read(key);
    // An invalid value means the key is absent.
    if (!value.isValid())
        return fallback;
    // A hand-edited text with an unquoted ',' reads as a list.
    if (value.userType() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

int CSurveyData::readNumber(const QString &key, int fallback) const
{
    const QVariant value = read(key);
    return value.isValid() ? value.toInt() : fallback;
}

void CSurveyData::write(const QString &key, const QVariant &value)
{
    m_settings->setValue(key, value);
}

void CSurveyData::writeFileNameStructure()
{
    const QVariant append = read(commonKey(common::AppendName));
    // When AppendName is absent, the default decides whether the ship suffix is appended.
    const bool withShip = append.isValid() ? append.toBool() : common::DefaultAppendName;
    QString structure = common::FileNameStructure;
    if (withShip)
        structure += common::FileNameShipSuffix;
    write(commonKey(common::RawFileNameStructure), structure);
}

// ---- group "Common"

QString CSurveyData::getRawDataRoot()
{
    refresh();
    // The cached member is refreshed from the file on every call.
    m_rawDataRoot = readText(commonKey(common::RawDataRoot), common::DefaultRawDataRoot);
    return m_rawDataRoot;
}

QString CSurveyData::getRawDataPath()
{
    // Before any survey is set, m_currentSurvey is empty and the result ends in "/".
    return getRawDataRoot() + QLatin1Char('/') + m_currentSurvey;
}

void CSurveyData::setRawDataRoot(const QString &path)
{
    m_rawDataRoot = path;
    write(commonKey(common::RawDataRoot), path);
    flush();
}

QString CSurveyData::getGridDataRoot()
{
    refresh();
    return readText(commonKey(common::GridDataRoot), common::DefaultGridDataRoot);
}

QString CSurveyData::getGridPath()
{
    return getGridDataRoot() + QLatin1Char('/') + m_currentSurvey;
}

void CSurveyData::setGridDataRoot(const QString &path)
{
    write(commonKey(common::GridDataRoot), path);
    flush();
}

QString CSurveyData::getCommonDataPath()
{
    refresh();
    return readText(commonKey(common::CommonDataPath), common::DefaultCommonDataPath);
}

void CSurveyData::setCommonDataPath(const QString &path)
{
    write(commonKey(common::CommonDataPath), path);
    flush();
}

QString CSurveyData::getRawdataLocationStructure()
{
    refresh();
    return readText(commonKey(common::RawdataLocationStructure), common::DefaultRawdataLocationStructure);
}

// Actions append without checking for duplicates: "data_structure_year" sent twice gives
// ".../YEAR/YEAR". The stored structure is read fresh before it is changed.
QString CSurveyData::editRawdataLocationStructure(const QString &action)
{
    static const struct
    {
        const char *action;
        const char *element;
    } appended[] = {
        {"data_structure_year", "/YEAR"},
        {"data_structure_month", "/MONTH"},
        {"data_structure_day", "/DAY"},
        {"data_structure_ship", "/SHIP"},
        {"data_structure_soundertype", "/SOUNDERTYPE"},
        {"data_structure_serial", "/SERIALNUMBER"},
    };

    QString structure = getRawdataLocationStructure();
    if (action == QLatin1String("clear_data_structure")) {
        structure = common::DefaultRawdataLocationStructure;
    } else {
        for (const auto &row : appended) {
            if (action == QLatin1String(row.action))
                structure += QLatin1String(row.element);
        }
    }
    write(commonKey(common::RawdataLocationStructure), structure);
    flush();
    return structure;
}

QString CSurveyData::getVesselName()
{
    refresh();
    return readText(commonKey(common::VesselName), common::DefaultVesselName);
}

void CSurveyData::setVesselName(const QString &name)
{
    // Syncs before writing so that writeFileNameStructure reads the AppendName another process may
    // have stored.
    refresh();
    write(commonKey(common::VesselName), name);
    writeFileNameStructure();
    flush();
}

bool CSurveyData::getAppendName()
{
    refresh();
    const QVariant value = read(commonKey(common::AppendName));
    return value.isValid() ? value.toBool() : common::DefaultAppendName;
}

void CSurveyData::setAppendName(bool flag)
{
    write(commonKey(common::AppendName), flag);
    writeFileNameStructure();
    flush();
}

int CSurveyData::getNumGridCells()
{
    refresh();
    m_numGridCells = readNumber(commonKey(common::NumGridCells), common::DefaultNumGridCells);
    return m_numGridCells;
}

QString CSurveyData::getNumGridCellsText()
{
    return QString::number(getNumGridCells());
}

// ---- the selected sounder group

int CSurveyData::familyGridSize() const
{
    // The first family whose designation prefixes the group name wins. Its key is CellSizePrefix
    // followed by the designation without its first two characters, and the family default applies
    // when that key is absent.
    for (const tagGridCellFamily &family : GridCellFamilies) {
        const QLatin1String designation(family.designation);
        if (m_group.startsWith(designation))
            return readNumber(commonKey(common::CellSizePrefix) + designation.mid(2), family.defaultCellSize);
    }
    return sounder::OtherGridSize;
}

void CSurveyData::loadSounderSettings(const QString &groupName)
{
    refresh();
    m_selected = true;
    m_group = groupName;

    m_rawDataRoot = readText(commonKey(common::RawDataRoot), common::DefaultRawDataRoot);
    m_numGridCells = readNumber(commonKey(common::NumGridCells), common::DefaultNumGridCells);

    // With no stored survey, the survey name falls back to FallbackSurveyPrefix followed by the
    // group name.
    m_currentSurvey = readText(groupKey(sounder::CurrentSurvey), sounder::FallbackSurveyPrefix + groupName);
    m_projection = readText(groupKey(sounder::Projection), sounder::DefaultProjection);
    m_gridSize = readNumber(groupKey(sounder::GridSize), 0);
    m_comment = readText(groupKey(sounder::Comment), QString());
    // The list is deduplicated before it is normalised.
    QStringList previous = read(groupKey(sounder::PreviousSurveys)).toStringList();
    previous.removeDuplicates();
    m_previousSurveys = normalisedPreviousSurveys(previous);
    m_lineCounter = readNumber(groupKey(sounder::CurrLine), 0);

    // The line counter in the file is the newest line of the current survey.
    if (!groupName.isEmpty() && !m_previousSurveys.isEmpty())
        m_previousSurveys = withSurveyLine(m_previousSurveys, m_currentSurvey, m_lineCounter);

    // A missing grid size and a stored 0 both fall back to the family size.
    if (m_gridSize == 0)
        m_gridSize = familyGridSize();

    // exchange returns the old flag, so only the first load in the process saves, across all
    // objects.
    if (!firstLoadSaved.exchange(true))
        save();
}

void CSurveyData::save()
{
    refresh();
    // Every change of RawDataRoot is written the moment it is made, so the
    // object never holds a newer value than the file; writing the object's
    // copy back could only undo another writer's change. It is written as the
    // file has it, which puts the key in a file that lacks it.
    m_rawDataRoot = readText(commonKey(common::RawDataRoot), common::DefaultRawDataRoot);
    write(commonKey(common::RawDataRoot), m_rawDataRoot);
    writeFileNameStructure();

    // Here the current survey joins the list without a line number, whereas setCurrentSurvey adds
    // the old one as "name:line".
    if (!m_currentSurvey.isEmpty() && !isListedSurvey(m_previousSurveys, m_currentSurvey))
        m_previousSurveys.append(m_currentSurvey);
    m_previousSurveys.removeDuplicates();

    write(groupKey(sounder::CurrentSurvey), m_currentSurvey);
    write(groupKey(sounder::Projection), m_projection);
    write(groupKey(sounder::GridSize), m_gridSize);
    write(groupKey(sounder::Comment), m_comment);
    // An empty list is not written, so a list already in the file stays as it is.
    if (!m_previousSurveys.isEmpty())
        write(groupKey(sounder::PreviousSurveys), m_previousSurveys);
    write(groupKey(sounder::RawPath), m_currentSurvey);
    const QString gridRoot = readText(commonKey(common::GridDataRoot), common::DefaultGridDataRoot);
    // The two parts are joined with no slash: "C:/g/" and "S1" give "C:/g/S1", unlike getGridPath,
    // which inserts "/".
    write(groupKey(sounder::GridPath), gridRoot + m_currentSurvey);
    write(groupKey(sounder::CurrLine), m_lineCounter);
    flush();
}

void CSurveyData::setCurrentSurvey(const QString &name)
{
    const QString sanitized = sanitizedSurveyName(name);
    // The survey being left is kept as, for example, "S1:42", unless the list already names it.
    if (!m_currentSurvey.isEmpty() && !isListedSurvey(m_previousSurveys, m_currentSurvey))
        m_previousSurveys.append(m_currentSurvey + QLatin1Char(':') + QString::number(m_lineCounter));
    m_previousSurveys.removeDuplicates();

    m_currentSurvey = sanitized;
    write(groupKey(sounder::CurrentSurvey), m_currentSurvey);
    // The counter becomes the line that the list holds for the new survey, read after
    // m_currentSurvey has changed.
    m_lineCounter = getLineOfCurrentSurvey();
    write(groupKey(sounder::CurrLine), m_lineCounter);
    flush();
}

void CSurveyData::setProjection(const QString &name)
{
    m_projection = name;
    write(groupKey(sounder::Projection), name);
    flush();
}

QString CSurveyData::getGridSizeText() const
{
    // 250 gives "2.50".
    return QString::number(m_gridSize / 100.0, 'f', 2);
}

int CSurveyData::getLineOfCurrentSurvey() const
{
    return lineOfSurvey(m_previousSurveys, m_currentSurvey, m_lineCounter);
}

void CSurveyData::setCurrentLine(int line)
{
    // 10000 and above wrap to 0; negative values are kept as given.
    m_lineCounter = line >= 10000 ? 0 : line;
    write(groupKey(sounder::CurrLine), m_lineCounter);
    flush();
}

int CSurveyData::incrementLine()
{
    // With no group loaded, getCurrentLine gives 0, so the counter becomes 1; 9999 is followed by
    // 0.
    setCurrentLine(getCurrentLine() + 1);
    return m_lineCounter;
}

void CSurveyData::setSurveyLine(const QString &name, int line)
{
    // save writes every group member as well, not only the list.
    m_previousSurveys = withSurveyLine(m_previousSurveys, name, line);
    save();
}

void CSurveyData::setNumHeads(int heads)
{
    m_numHeads = heads;
    // Every main-window page stores its sounder's count: the file is written
    // only when the count it holds differs, not once per page reply.
    const QVariant stored = read(groupKey(sounder::NumHeads));
    // The comparison is made as text: a stored "4" and heads of 4 match, and nothing is written,
    // though m_numHeads is still updated.
    if (stored.isValid() && stored.toString() == QString::number(heads))
        return;
    write(groupKey(sounder::NumHeads), heads);
    flush();
}

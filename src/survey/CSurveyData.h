#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class QSettings;

// The survey settings of the workstation in "SurveyInfo.ini": where raw data,
// grids and common data go, how raw data folders and file names are built,
// and per echo sounder (a group named by the sounder's name) the current
// survey, the surveys used before with their last line numbers, the
// projection, the grid cell size, a comment and the line counter.
//
// Every page handler and interface keeps its own object, and other suite
// processes share the file: each change is written through at once, and every
// read first takes in what others wrote. The file is replaced atomically; a
// write that fails leaves the old file as it was, logs a warning and is
// retried with the next write.
//
// Paths with a drive letter ("C:/hyxdata/grids/") are kept and composed as
// text; only where a folder is really touched does the drive map say where.
class CSurveyData
{
public:
    // On the suite's SurveyInfo.ini.
    CSurveyData();
    // On the given file; the projection directory is "proj4" beside it.
    explicit CSurveyData(const QString &filePath);
    virtual ~CSurveyData();

    CSurveyData(const CSurveyData &) = delete;
    CSurveyData &operator=(const CSurveyData &) = delete;

    // SurveyInfo.ini in the suite data folder.
    static QString defaultFilePath();
    // Start-up: creates the folder, copies the built-in SurveyInfo.ini there
    // when the file is absent and makes it writable by the user, and installs
    // the shipped projection set-up files when the folder has no "proj4"
    // directory yet. An existing file is never touched. 0, or -1 (logged)
    // when a missing file could not be made.
    static int installDefaultFiles();
    static int installDefaultFiles(const QString &suiteFolder);

    QString filePath() const { return m_filePath; }
    QString projectionDirectory() const { return m_projectionDirectory; }
    // False when the last write of this object could not reach the file.
    bool lastWriteOk() const { return m_lastWriteOk; }

    // ---- group "Common"
    QString getRawDataRoot();
    // RawDataRoot + "/" + current survey.
    QString getRawDataPath();
    void setRawDataRoot(const QString &path);
    QString getGridDataRoot();
    // GridDataRoot + "/" + current survey.
    QString getGridPath();
    void setGridDataRoot(const QString &path);
    QString getCommonDataPath();
    void setCommonDataPath(const QString &path);
    QString getRawdataLocationStructure();
    // "data_structure_year", "_month", "_day", "_ship", "_soundertype" and
    // "_serial" append "/YEAR" ... "/SERIALNUMBER"; "clear_data_structure"
    // resets to "SURVEYNAME"; any other action leaves it. Stores and returns it.
    QString editRawdataLocationStructure(const QString &action);
    QString getVesselName();
    // Also rewrites RawFileNameStructure from the stored AppendName.
    void setVesselName(const QString &name);
    bool getAppendName();
    // Stores AppendName and the RawFileNameStructure that goes with it.
    void setAppendName(bool flag);
    int getNumGridCells();
    QString getNumGridCellsText();

    // ---- the selected sounder group
    // Selects the group and loads it; the first load in the life of the
    // process also saves, so that the file holds every key.
    void loadSounderSettings(const QString &groupName);
    // Writes the object back: RawDataRoot, the file name structure and the
    // group's keys; the current survey joins the previous surveys.
    void save();

    QString getCurrentSurvey() const { return m_currentSurvey; }
    // Sanitised to the survey name alphabet; the old survey is remembered
    // with its line number; the line counter becomes the new survey's.
    void setCurrentSurvey(const QString &name);
    QString getProjection() const { return m_projection; }
    // Stored at once.
    void setProjection(const QString &name);
    QString getComment() const { return m_comment; }
    // Only in the object; save() stores it.
    void setComment(const QString &text) { m_comment = text; }
    // In hundredths of a metre.
    int getGridSize() const { return m_gridSize; }
    // Grid size / 100 with two decimals: 100 gives "1.00".
    QString getGridSizeText() const;
    QStringList getPreviousSurveys() const { return m_previousSurveys; }
    // 0 until a group is loaded.
    int getCurrentLine() const { return m_selected ? m_lineCounter : 0; }
    // The line number the previous-surveys list holds for the current survey.
    int getLineOfCurrentSurvey() const;
    // 10000 or more becomes 0; stored as CurrLine.
    void setCurrentLine(int line);
    // Line counter + 1 through setCurrentLine (9999 is followed by 0).
    int incrementLine();
    // Every previous-surveys entry mentioning name gets line; then save().
    void setSurveyLine(const QString &name, int line);
    void setNumHeads(int heads);

    // ---- projection set-up (the inputs stay in the object, not in the file)
    // Names of the set-up files in the projection directory whose definition
    // is in centimetres (or that cannot be read), by file name.
    QStringList listProjections() const;
    // A UTM file for zone > 0 (an existing one is never overwritten) and a
    // user file when userDefined. The path of the last file written or
    // found; empty when neither applied.
    QString writeProjectionSetup(int zone, bool south, bool userDefined, const QString &userText,
                                 const QString &saveName) const;
    // Copies the current projection's set-up file to "hyx_projv6.txt" in
    // GridDataRoot + "/" + current survey (created when missing) unless that
    // file exists. Returns that path as the suite names it (drive letter kept).
    QString installProjectionFile();

    int projectionZone() const { return m_zone; }
    void setProjectionZone(int zone) { m_zone = zone; }
    QString projectionZoneText() const { return m_zoneText; }
    void setProjectionZoneText(const QString &text) { m_zoneText = text; }
    bool projectionSouth() const { return m_south; }
    void setProjectionSouth(bool south) { m_south = south; }
    bool userProjection() const { return m_userProjection; }
    void setUserProjection(bool userDefined) { m_userProjection = userDefined; }
    QString userProjectionText() const { return m_userProjectionText; }
    void setUserProjectionText(const QString &text) { m_userProjectionText = text; }
    QString userProjectionSaveName() const { return m_userProjectionSaveName; }
    void setUserProjectionSaveName(const QString &name) { m_userProjectionSaveName = name; }

private:
    QString groupKey(QLatin1String key) const;
    // Takes in what other objects and processes wrote since the last look.
    void refresh();
    // Writes pending changes; false (and a warning) when they did not reach
    // the file. They stay pending and go with the next write.
    bool flush();
    QVariant read(const QString &key) const;
    QString readText(const QString &key, const QString &fallback) const;
    int readNumber(const QString &key, int fallback) const;
    void write(const QString &key, const QVariant &value);
    void writeFileNameStructure();
    int familyGridSize() const;

    QString m_filePath;
    QString m_projectionDirectory;
    std::unique_ptr<QSettings> m_settings;
    bool m_lastWriteOk = true;

    bool m_selected = false;
    QString m_group;
    QString m_rawDataRoot;
    QString m_currentSurvey;
    QString m_projection;
    QString m_comment;
    int m_gridSize = 0;
    int m_numGridCells = 0;
    int m_numHeads = 0;
    QStringList m_previousSurveys;
    int m_lineCounter = 0;

    int m_zone = 0;
    QString m_zoneText;
    bool m_south = false;
    bool m_userProjection = false;
    QString m_userProjectionText;
    QString m_userProjectionSaveName;
};

#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <string>

class CDBoperations;
class CMainAppUpdate;
class CRelaySenders;
class CSounderStatusMap;
class CSurveyData;
struct tagSEchosounderId;

// The main window of the operator GUI as a page: seven elements (start, ping,
// logging, line number, new line, survey, water-column logging) whose labels,
// flags and status codes follow one sounder's record. The main-window update
// reads the same page back to tell the operator GUI what to show.
//
// Runs on the event-loop thread only.
class CMainWindowPage
{
public:
    // The map key that stands for "no sounder".
    static constexpr int NoSounder = -1;

    // Labels come from the token descriptions of db in its language.
    CMainWindowPage(CSounderStatusMap &map, CRelaySenders &relays, CSurveyData &survey, CMainAppUpdate &mainApp,
                    CDBoperations &db);

    CMainWindowPage(const CMainWindowPage &) = delete;
    CMainWindowPage &operator=(const CMainWindowPage &) = delete;

    // The element list for the sounder under key, every element followed by a
    // ",". For a sounder in the map this also names it in the GUI
    // configuration record, selects its group in the survey store, stores its
    // head count there and tells the operator GUI the water-column button's
    // status (sentence 451 kind 470). A key that is not in the map (NoSounder
    // among them) gives the page with every element disabled and touches
    // nothing else.
    QString buildMainWindowPage(int key);
    // The same for a sounder by its id; (0, 0) or an unknown sounder gives the
    // disabled page.
    QString buildMainWindowPage(const tagSEchosounderId &id);

private:
    // The description of a label token, read at its first use and kept.
    const std::string &label(const char *token);

    CSounderStatusMap &m_map;
    CRelaySenders &m_relays;
    CSurveyData &m_survey;
    CMainAppUpdate &m_mainApp;
    CDBoperations &m_db;
    std::map<std::string, std::string> m_labels;
};

// The value of the survey field: the current survey, ",", then the names of
// the earlier surveys (each entry up to its ":", duplicates and the current
// survey left out) joined by ":". "S1" with "S0:12" and "S1:3" gives "S1,S0".
QString mainWindowSurveyList(const QString &currentSurvey, const QStringList &previousSurveys);

#pragma once

#include "pages/ISurveyPageOperations.h"
#include "pages/survey/CSurveyBrowseDirectory.h"

#include <QString>

#include <functional>

class CCommandQueue;
class CSurveyData;

// What the survey pages work with; the page interface fills it in.
struct tagSurveyPageLinks
{
    CSurveyData *survey = nullptr;
    CCommandQueue *queue = nullptr;
    // Sentence 401 with the element list, addressed as the record.
    std::function<void(const tagCmdSpec &command, const QString &elements)> reply;
    // A sentence to the executive's own input, which relays sentence 5 to the CCU.
    std::function<void(const QString &sentence)> sendOwnInput;
    // An alert for the operator: level, title, text.
    std::function<void(int level, const QString &title, const QString &text)> alert;
    // The description of a token.
    std::function<QString(const char *token)> description;
    // The current echo sounder's name, the group of its survey settings.
    std::function<QString()> currentSounderName;
    std::function<CDriveMap()> drives;
    // The suite's record of the projection new surveys use, for its other processes.
    std::function<void(const QString &projection)> projectionToken;
};

// The survey pages: starting or continuing a survey, the survey template,
// the directory page and the projection definition. NEWVAL records of one
// request arrive as several records in a row; each handler answers all of
// them with one reply.
class CSurveyPages : public ISurveyPageOperations
{
public:
    // Longer survey names are refused: the name becomes a folder name.
    static constexpr int SurveyNameMax = 128;

    explicit CSurveyPages(tagSurveyPageLinks links);

    void NewvalNewSurvey(const tagCmdSpec &command) override;
    void NewvalSurveyTemplate(const tagCmdSpec &command) override;
    void NewvalSelectDirPage(const tagCmdSpec &command) override;
    void RequestNewSurvey(const tagCmdSpec &command) override;
    void RequestSurveyTemplate(const tagCmdSpec &command) override;
    void OKSurveyTemplate(const tagCmdSpec &command) override;
    void setNewSurveyProjection(const QString &projection) override;

    QString buildSurveyPage();
    QString buildSurveyTemplatePage();
    const QString &newSurveyName() const { return m_newSurveyName; }
    CSurveyBrowseDirectory &browseDirectory() { return m_browse; }

    // Why a survey name cannot be used (blank, or too long), empty when it can.
    static QString surveyNameRefusal(const QString &name);
    // Why a projection name cannot be used, empty when it can: it names a
    // set-up file inside the projection directory, never a path.
    static QString projectionNameRefusal(const QString &name);
    // Sentence 5: "$ORHYX,5,<type>_<serial>:<name>" and the line end; control
    // characters of the name are left out.
    static QString surveyDefinedSentence(int soundertype, int serialnumber, const QString &name);

private:
    using TokenHandler = QString (CSurveyPages::*)(const tagCmdSpec &command);

    // The record and every record behind it in the queue from the same
    // request, command and page, through handler; one reply with all their page texts.
    void runBatch(const tagCmdSpec &first, TokenHandler handler);
    QString newSurveyToken(const tagCmdSpec &command);
    QString templateToken(const tagCmdSpec &command);
    QString directoryToken(const tagCmdSpec &command);
    void onStartNewSurvey(const tagCmdSpec &command);
    void continueSurvey(const tagCmdSpec &command);
    // The drive check of a data root; a refused drive raises the alert.
    bool acceptDataRoot(const QString &path);
    void loadCurrentGroup();

    tagSurveyPageLinks m_links;
    CSurveyBrowseDirectory m_browse;
    bool m_loaded = false;
    QString m_newSurveyName;
    QString m_newSurveyComment;
};

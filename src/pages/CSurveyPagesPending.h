#pragma once

#include "pages/ISurveyPageOperations.h"

#include <functional>

// The survey pages' operations before the survey pages exist: every page
// action is answered with the main-window page of the current sounder, so
// the web server always gets a reply it can show, and the projection asked
// for is kept for the pages to take.
class CSurveyPagesPending : public ISurveyPageOperations
{
public:
    // Sends the main-window page as a page reply to the record.
    using MainWindowReply = std::function<void(const tagCmdSpec &command)>;

    explicit CSurveyPagesPending(MainWindowReply reply);

    void NewvalNewSurvey(const tagCmdSpec &command) override { m_reply(command); }
    void NewvalSurveyTemplate(const tagCmdSpec &command) override { m_reply(command); }
    void NewvalSelectDirPage(const tagCmdSpec &command) override { m_reply(command); }
    void RequestNewSurvey(const tagCmdSpec &command) override { m_reply(command); }
    void RequestSurveyTemplate(const tagCmdSpec &command) override { m_reply(command); }
    void OKSurveyTemplate(const tagCmdSpec &command) override { m_reply(command); }
    void setNewSurveyProjection(const QString &projection) override { m_projection = projection; }

    const QString &newSurveyProjection() const { return m_projection; }

private:
    MainWindowReply m_reply;
    QString m_projection;
};

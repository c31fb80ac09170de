/*
 * Builds the element lists of the survey, template and directory pages. Every piece of text passes
 * through field, which strips double quotes and converts to Latin-1, before a protocol encoder
 * frames it; the encoded result is read back as Latin-1. The page builders read their values from
 * CSurveyData, and every element they make has both flags set to "1".
 */
#include "pages/survey/SurveyPageElements.h"

#include "protocol/PageElements.h"
#include "survey/CSurveyData.h"

#include <QStringList>

#include <string>

namespace surveypage {

namespace {

// Elements carry 8-bit Latin-1 text, as the page reply that frames them.
std::string field(const QString &text)
{
    QString clean = text;
    clean.remove(QLatin1Char('"'));
    // toLatin1 replaces each character outside Latin-1 with '?'.
    return clean.toLatin1().toStdString();
}

QString fromStd(const std::string &text)
{
    return QString::fromLatin1(text.data(), int(text.size()));
}

QString caption(const QString &id, const QString &label)
{
    // A caption shows only its label; the survey page uses it for read-only values such as the
    // projection and cell size.
    return fromStd(protocol::encodeCaption(field(id), field(label), "1", "1", true));
}

QString select(const QString &id, const QString &label, const QString &options, const QString &value)
{
    return fromStd(protocol::encodeSelect(field(id), field(label), "1", "1", field(options), field(value), "", "", true));
}

} // namespace

QString textElement(const QString &id, const QString &label, const QString &value)
{
    return fromStd(protocol::encodeText(field(id), field(label), "1", "1", field(value), "", "", true));
}

QString surveyPage(CSurveyData &survey, const QString &existingLabel)
{
    const QString current = survey.getCurrentSurvey();
    // The continue selection offers just one option, the current survey, and already has it
    // selected.
    return select(QStringLiteral("SURVEY_CONTINUE_SURVEY"), existingLabel, current, current)
        + caption(QStringLiteral("SURVEY_TEMPLATE_PREVIEW_PROJECTION"), survey.getProjection())
        + caption(QStringLiteral("SURVEY_TEMPLATE_PREVIEW_CELLSIZE"), survey.getGridSizeText())
        + caption(QStringLiteral("SURVEY_START_NEW_SURVEY"), current)
        + select(QStringLiteral("SURVEY_NEW_SURVEY_EXISTING_TEMPLATES"), QStringLiteral("Projections"),
                 survey.listProjections().join(QLatin1Char(',')), survey.getProjection());
}

QString templatePage(CSurveyData &survey)
{
    const QString common = survey.getCommonDataPath();
    // The template name field always starts as "default", whatever template is stored.
    return textElement(QStringLiteral("SURVEY_TEMPLATE_NAME"), QStringLiteral("New Survey template"),
                       QStringLiteral("default"))
        + select(QStringLiteral("SURVEY_TEMPLATE_BACKGROUND_DATA"), QStringLiteral("Path to Background data"), common,
                 common)
        + textElement(QStringLiteral("SURVEY_TEMPLATE_RAW_DATA"), QStringLiteral("Raw data root location"),
                      survey.getRawDataRoot())
        + textElement(QStringLiteral("SURVEY_TEMPLATE_SURVEY_DATA"), QStringLiteral("Survey data storage location"),
                      survey.getGridDataRoot())
        + structureElement(survey.getRawdataLocationStructure())
        + textElement(QStringLiteral("SURVEY_TEMPLATE_SHIP_NAME"), QStringLiteral("Shipname"), survey.getVesselName())
        + fromStd(protocol::encodeCheckbox("SURVEY_TEMPLATE_APPEND_SHIP_NAME", "Use as postfix in filename", "1", "1",
                                           survey.getAppendName() ? "1" : "0", "", "", true));
}

QString structureElement(const QString &structure)
{
    // "raw\data" becomes "raw\\data" before field removes any quotes.
    QString doubled = structure;
    doubled.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return textElement(QStringLiteral("SURVEY_TEMPLATE_RAW_DATA_STRUCTURE"),
                       QStringLiteral("New rawdata storage structure"), doubled);
}

QString directoryElements(const QString &absolutePath, const QString &listing, bool button)
{
    QString options = listing;
    // The current path is put first when it is not among the entries, so the selected value is
    // always one of the options: path "E:/data" with listing "..,sub/" gives "E:/data,..,sub/",
    // and at a root such as "E:/" the listing already holds it.
    if (!listing.split(QLatin1Char(',')).contains(absolutePath))
        options = listing.isEmpty() ? absolutePath : absolutePath + QLatin1Char(',') + listing;
    QString page = caption(QStringLiteral("DIR_SELECT_PATH"), absolutePath)
        + select(QStringLiteral("DIR_SELECT_USE_DIRECTORY"), QStringLiteral("Path: "), options, absolutePath);
    if (button)
        page += fromStd(protocol::encodeButton("RUNT_PARAM_PU_BROWSE", "cd..", "1", "1", "", "", true));
    return page;
}

} // namespace surveypage

#pragma once

#include "api/report_request.h"
#include "models/customer.h"
#include "models/leak.h"
#include "models/project.h"
#include "models/project_energy.h"
#include "models/project_summary.h"
#include "models/service_company.h"
#include "pdf/block.h"
#include "pdf/document.h"
#include "pdf/picture.h"
#include "report/leak_statistics.h"
#include "report/survey_comparison.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

// What a report holds besides the sections every report has.
struct ReportOptions
{
    // The summary and repair priorities, right after the front page.
    bool summary = false;
    // The figures the summary turns air into electricity and CO2 with.
    ProjectEnergy energy;
    // The leaks already repaired or verified, by id, with their repair; the
    // repair priorities leave them out.
    QHash<QString, LeakRepair> repairs;
    // "Since the last survey", after the summary, when a comparison was chosen.
    std::optional<ReportComparison> comparison;
};

// The PDF leak report of one project: front page, (optionally) the summary and
// repair priorities and the comparison with an earlier survey, statistics by location, group and grade, one block per
// selected leak, and the project's notes.
class PdfVXRApi
{
public:
    // The JPEG quality of the photos in the report.
    static constexpr int kPhotoQuality = 85;

    // Leak id to where that leak's first or second picture comes from: its file
    // in the project storage folder, or the default picture.
    using PictureMap = QHash<QString, pdf::ImageSource>;

    // Where a report's files are: the application folder (the project storage
    // folders lie below it), the logo file, and the folder the report goes to.
    struct Folders
    {
        QString app;
        QString logo;
        QString output;
    };

    // One report: the records it is made of, what it holds besides the
    // sections every report has, and the file it goes to.
    struct Input
    {
        // The report's file name in `folders.output`.
        QString fileName;
        Project project;
        ProjectSummary summary;
        Customer customer;
        ServiceCompany company;
        // All the project's leaks (the statistics).
        std::vector<Leak> leaks;
        // The leaks listed one by one.
        std::vector<Leak> selectedLeaks;
        Folders folders;
        ReportOptions options;
    };

    // Builds the report and saves it as `input.fileName` in
    // `input.folders.output`; yields the saved file's path. Any failure (an
    // unreadable asset, a picture that is no picture, a refused file name, a
    // failed write) ends the task with an error naming its cause; nothing is
    // written then. Pictures are read from their files only while the pages are
    // written, each decoded at print size and dropped once drawn.
    static QCoro::Task<QString> generate(Input input);

    // What a report is made of besides the records.
    struct Resources
    {
        QByteArray regularFont;
        QByteArray boldFont;
        pdf::ImageSource logo;
        PictureMap firstPictures;
        PictureMap secondPictures;
    };
    // Reads the fonts, the logo (the default logo when the logo file is missing)
    // and finds each leak's pictures in the project storage folder under `appPath`
    // (the default picture for a missing file). Throws when an asset cannot be read.
    static Resources loadResources(const QString &appPath, const QString &logoPath, const QString &projectId,
                                   const std::vector<Leak> &leaks);

    // Adds the six sections: front page, statistics by location, by group and by
    // grade, the list of leakages (`input.selectedLeaks`) and the notes; the
    // summary and the comparison after the front page when `input.options` ask
    // for them. Prints the statistics' console lines.
    static void addSections(pdf::Document &document, const Resources &resources, const Input &input);

    // Layout pieces.
    static pdf::BlockPtr buildCustomHeader(const QString &title, double fontSize);
    static pdf::BlockPtr buildText(const QString &label, double labelWidth, const QString &value);
    static pdf::BlockPtr buildTitleValueUnitText(const QString &title, double titleWidth, const QString &unit,
                                                 const QString &value, double valueWidth);
    static pdf::BlockPtr buildServiceCompanyLogo(const pdf::ImageSource &logo);
    static pdf::BlockPtr buildPageHeader(const pdf::ImageSource &logo);
    static pdf::BlockPtr buildPageFooter(int page, int pageCount);

    // Front and notes sections.
    static pdf::BlockPtr buildProjectInfo2(const Project &project, const Customer &customer);
    static pdf::BlockPtr buildServiceCompanyInfo2(const ServiceCompany &company);
    static pdf::BlockPtr buildProjectSummary2(const Project &project, const ProjectSummary &summary);
    static pdf::BlockPtr buildProjectNote(const Project &project);

    // The summary section: totals per year of the selected leaks with their
    // formulas, and the repair priorities of those not yet repaired or
    // verified (by `repairOf`; an empty function: every leak open).
    static pdf::BlockPtr buildSummarySection(const Project &project, const std::vector<Leak> &selectedLeaks,
                                             const ProjectEnergy &energy, const report::RepairLookup &repairOf = {});
    // "Since the last survey": what became of the earlier survey's leaks, with
    // the totals per year and the lists of fixed, still leaking and new leaks.
    static pdf::BlockPtr buildComparisonSection(const ReportComparison &comparison);
    // "Level 0: 1, Level 1: 0, ..."
    static QString gradeCounts(const std::vector<std::pair<qint64, qint64>> &byGrade);

    // Statistics sections; an empty leak list gives an empty block.
    static pdf::BlockPtr buildLeakStatisticsPage(const std::vector<Leak> &leaks, const Project &project);
    static pdf::BlockPtr buildGroupStatisticsPage(const std::vector<Leak> &leaks, const Project &project);
    static pdf::BlockPtr buildLeakGradeStatisticsPage(const std::vector<Leak> &leaks, const Project &project);
    static pdf::BlockPtr buildTable(const std::vector<report::StatisticsRow> &rows, const QStringList &headers);

    // List of leakages: one block per leak, never split between pages.
    static pdf::BlockPtr buildLeakList(const std::vector<Leak> &leaks, const Project &project,
                                       const PictureMap &firstPictures, const PictureMap &secondPictures);
    static pdf::BlockPtr buildLeak2(const Leak &leak, const Project &project, const pdf::ImageSource &firstPicture,
                                    const pdf::ImageSource &secondPicture);

    // The Tag column's text: the last three characters of the tag, or the whole
    // tag when it is shorter.
    static QString shortTag(const QString &tag);
};
